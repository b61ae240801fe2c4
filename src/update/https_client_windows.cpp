// The HTTPS client on WinHTTP, used synchronously on a worker thread per
// exchange. The caller waits for each call with an eye on the request's
// context and the exchange's time limit; when either ends first, it closes
// the request handle and answers at once. Closing does not always end a
// call under way (Wine lets it run until the server answers), so the worker
// owns everything the call touches and finishes on its own.
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wide_text_windows.h"
#include "update/https_client.h"
#include "update/https_session_windows.h"

namespace kestrum {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting caller looks at the request's context.
constexpr std::chrono::milliseconds kWatchInterval{50};
// The most one read asks WinHTTP for.
constexpr DWORD kMaxRead = 1u << 20;

// The first certificate of a PEM file in DER form; empty when there is none.
std::string readPemCertificate(const std::string& file) {
  std::ifstream in(std::filesystem::path(wideFromUtf8(file)), std::ios::binary);
  const std::string pem{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  DWORD size = 0;
  if (pem.empty() || !CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()),
                                           CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    return {};
  }
  std::string der(size, '\0');
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

// What the worker thread and the exchange share. The worker runs one call
// at a time; its results, and the buffer it reads into, live here so that
// a call which outlives its caller writes nowhere else.
struct Connection {
  ~Connection() {
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
  }

  // Set before the worker starts, never changed after; `request` is closed
  // early (and set to null) by an aborting caller, under the lock.
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;

  std::mutex mutex;
  std::condition_variable changed;
  std::function<bool(Connection&, HINTERNET request)> call;  // waiting for the worker
  bool busy = false;                      // a call is queued or running
  bool succeeded = false;
  DWORD error = 0;
  bool closing = false;  // the exchange is gone: the worker ends
  std::vector<char> buffer;
  DWORD got = 0;
  DWORD status = 0;
  std::string certificate;  // the server's, in DER form, when asked for
};

void work(std::shared_ptr<Connection> c) {
  std::unique_lock lock(c->mutex);
  for (;;) {
    c->changed.wait(lock, [&] { return c->closing || c->call; });
    if (!c->call) return;
    const std::function<bool(Connection&, HINTERNET)> call = std::move(c->call);
    c->call = nullptr;
    // The handle as it is now: an aborting caller may close it meanwhile,
    // and WinHTTP then fails the call.
    const HINTERNET request = c->request;
    lock.unlock();
    const bool ok = request != nullptr && call(*c, request);
    const DWORD error = ok ? 0 : GetLastError();
    lock.lock();
    c->succeeded = ok;
    c->error = error;
    c->busy = false;
    c->changed.notify_all();
  }
}

class WinHttpExchange final : public HttpBody {
 public:
  // `trusted`, when not empty, is the one certificate (DER) a test server
  // may present instead of one the system trusts.
  WinHttpExchange(const RequestContext& context, std::string url, Clock::time_point limit,
                  std::string trusted)
      : context_(context), url_(std::move(url)), limit_(limit), trusted_(std::move(trusted)),
        c_(std::make_shared<Connection>()) {}

  ~WinHttpExchange() override {
    if (!worker_.joinable()) return;
    bool inCall = false;
    {
      std::lock_guard lock(c_->mutex);
      c_->closing = true;
      inCall = c_->busy;
    }
    c_->changed.notify_all();
    // A call that ignored the closed handle still runs; the worker ends
    // after it and takes the connection with it.
    if (inCall) {
      worker_.detach();
    } else {
      worker_.join();
    }
  }

  Status start(const HttpHeaders& headers) {
    const std::wstring wide = wideFromUtf8(url_);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS) {
      return fail(describe("not an https address"));
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    Connection& c = *c_;
    c.session = openUpdateSession();
    if (!c.session) return fail(systemError(GetLastError()));
    c.connection = WinHttpConnect(c.session, host.c_str(), parts.nPort, 0);
    if (!c.connection) return fail(systemError(GetLastError()));
    c.request = WinHttpOpenRequest(c.connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                   WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (!c.request) return fail(systemError(GetLastError()));
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(c.request, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    if (!trusted_.empty()) {
      // Only a test's own certificate, which no authority signed and which
      // names the loopback address (Wine matches no address names): root
      // and name are not checked, the certificate itself is compared byte
      // for byte once the connection stands. Such a connection is never
      // kept for another request.
      DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
      DWORD noKeepAlive = WINHTTP_DISABLE_KEEP_ALIVE;
      if (!WinHttpSetOption(c.request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags) ||
          !WinHttpSetOption(c.request, WINHTTP_OPTION_DISABLE_FEATURE, &noKeepAlive, sizeof noKeepAlive)) {
        return fail(systemError(GetLastError()));
      }
    }
    const int left = static_cast<int>(std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(limit_ - Clock::now()).count()));
    WinHttpSetTimeouts(c.request, left, left, left, left);
    worker_ = std::thread(work, c_);

    std::wstring extra;
    for (const auto& [name, value] : headers) extra += wideFromUtf8(name + ": " + value + "\r\n");
    const bool checkCertificate = !trusted_.empty();
    KESTRUM_TRY(run([extra, checkCertificate](Connection& c, HINTERNET request) {
      if (!WinHttpSendRequest(request, extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                              extra.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                              0) ||
          !WinHttpReceiveResponse(request, nullptr)) {
        return false;
      }
      if (checkCertificate) {
        PCCERT_CONTEXT certificate = nullptr;
        DWORD size = sizeof certificate;
        if (WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) &&
            certificate != nullptr) {
          c.certificate.assign(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                               certificate->cbCertEncoded);
          CertFreeCertificateContext(certificate);
        }
      }
      DWORD size = sizeof c.status;
      return WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &c.status, &size,
                                 WINHTTP_NO_HEADER_INDEX) != FALSE;
    }));
    if (checkCertificate && c.certificate != trusted_) {
      return fail(describe("the server's certificate is not the trusted one"));
    }
    status_ = static_cast<int>(c.status);
    return {};
  }

  int status() const { return status_; }

  Result<size_t> read(std::span<char> buffer) override {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), kMaxRead));
    KESTRUM_TRY(run([want](Connection& c, HINTERNET request) {
      c.buffer.resize(want);
      c.got = 0;
      return WinHttpReadData(request, c.buffer.data(), want, &c.got) != FALSE;
    }));
    const size_t got = std::min<size_t>(c_->got, buffer.size());
    std::copy_n(c_->buffer.data(), got, buffer.data());
    return got;
  }

 private:
  // Hands `call` to the worker and waits until it is done, the request's
  // context ends or the time limit passes. Once an exchange was cut short,
  // every later call fails the same way.
  Status run(std::function<bool(Connection&, HINTERNET)> call) {
    if (aborted_) return fail(abortError());
    std::unique_lock lock(c_->mutex);
    c_->call = std::move(call);
    c_->busy = true;
    c_->changed.notify_all();
    while (c_->busy) {
      if (context_.done() || Clock::now() >= limit_) {
        aborted_ = true;
        // Ends the call under way where WinHTTP allows it.
        WinHttpCloseHandle(c_->request);
        c_->request = nullptr;
        return fail(abortError());
      }
      c_->changed.wait_for(lock, kWatchInterval);
    }
    if (!c_->succeeded) return fail(systemError(c_->error));
    return {};
  }

  Error describe(std::string_view what) const { return describe(Text(what)); }
  Error describe(const Text& what) const { return Error(Text("GET " + url_ + ": ") + what); }

  Error abortError() const {
    if (context_.done()) return Error::wrap("GET " + url_ + ": %w", context_.error());
    return describe(Message::TimeLimitReached);
  }

  Error systemError(DWORD code) const {
    if (code == ERROR_WINHTTP_TIMEOUT) return describe(Message::TimeLimitReached);
    return describe("WinHTTP error " + std::to_string(code));
  }

  RequestContext context_;
  std::string url_;
  Clock::time_point limit_;
  std::string trusted_;
  std::shared_ptr<Connection> c_;
  std::thread worker_;
  int status_ = 0;
  bool aborted_ = false;  // a call was cut short: the request is closed
};

class WinHttpClient final : public HttpsClient {
 public:
  explicit WinHttpClient(HttpsClientOptions options) : options_(std::move(options)) {
    // An unreadable file trusts nothing more than the system does.
    if (!options_.testTrustFile.empty()) trusted_ = readPemCertificate(options_.testTrustFile);
  }

  Result<HttpAnswer> get(const RequestContext& context, const std::string& url,
                         const HttpHeaders& headers) override {
    Clock::time_point limit = Clock::now() + options_.exchangeLimit;
    if (context.deadline() && *context.deadline() < limit) limit = *context.deadline();
    auto exchange = std::make_unique<WinHttpExchange>(context, url, limit, trusted_);
    KESTRUM_TRY(exchange->start(headers));
    HttpAnswer answer;
    answer.status = exchange->status();
    answer.body = std::move(exchange);
    return answer;
  }

 private:
  HttpsClientOptions options_;
  std::string trusted_;
};

}  // namespace

HINTERNET openUpdateSession(OpenSession open) {
  HINTERNET session = open(L"CS2 Kestrum", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
  if (session != nullptr) return session;
  return open(L"CS2 Kestrum", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
              WINHTTP_NO_PROXY_BYPASS, 0);
}

std::shared_ptr<HttpsClient> makeHttpsClient(const HttpsClientOptions& options) {
  return std::make_shared<WinHttpClient>(options);
}

}  // namespace kestrum
