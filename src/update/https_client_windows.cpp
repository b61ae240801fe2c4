// The HTTPS client on WinHTTP, used synchronously. A watchdog thread per
// exchange closes the request handle when the request's context ends or the
// exchange's time limit passes; WinHTTP then fails the call under way.
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/wide_text_windows.h"
#include "update/https_client.h"

namespace kestrum {
namespace {

using Clock = std::chrono::steady_clock;

// How often the watchdog looks at the request's context.
constexpr std::chrono::milliseconds watchInterval{50};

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

class WinHttpExchange final : public HttpBody {
 public:
  // `trusted`, when not empty, is the one certificate (DER) a test server
  // may present instead of one the system trusts.
  WinHttpExchange(const RequestContext& context, std::string url, Clock::time_point limit,
                  std::string trusted)
      : context_(context), url_(std::move(url)), limit_(limit), trusted_(std::move(trusted)) {}

  ~WinHttpExchange() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    if (request_) WinHttpCloseHandle(request_);
    if (connection_) WinHttpCloseHandle(connection_);
    if (session_) WinHttpCloseHandle(session_);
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

    session_ = WinHttpOpen(L"CS2 Kestrum", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session_) return fail(lastError());
    connection_ = WinHttpConnect(session_, host.c_str(), parts.nPort, 0);
    if (!connection_) return fail(lastError());
    request_ = WinHttpOpenRequest(connection_, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (!request_) return fail(lastError());
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request_, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    if (!trusted_.empty()) {
      // Only a test's own certificate, which no authority signed: the
      // chain's root is not checked, and the certificate itself is compared
      // byte for byte once the connection stands.
      DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      if (!WinHttpSetOption(request_, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) {
        return fail(lastError());
      }
    }
    const int left = static_cast<int>(std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(limit_ - Clock::now()).count()));
    WinHttpSetTimeouts(request_, left, left, left, left);
    // From here on the watchdog may close the request: calls take the
    // handle under the lock and fail once it is gone.
    const HINTERNET request = request_;
    watchdog_ = std::thread([this] { watch(); });

    std::wstring extra;
    for (const auto& [name, value] : headers) extra += wideFromUtf8(name + ": " + value + "\r\n");
    if (!WinHttpSendRequest(request, extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                            extra.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                            0) ||
        current() == nullptr || !WinHttpReceiveResponse(request, nullptr)) {
      return fail(lastError());
    }
    if (!trusted_.empty() && !presentsTrustedCertificate(request)) {
      return fail(describe("the server's certificate is not the trusted one"));
    }
    DWORD code = 0;
    DWORD size = sizeof code;
    if (current() == nullptr ||
        !WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
      return fail(lastError());
    }
    status_ = static_cast<int>(code);
    return {};
  }

  int status() const { return status_; }

  Result<size_t> read(std::span<char> buffer) override {
    if (context_.done()) return fail(Error::wrap("GET " + url_ + ": %w", context_.error()));
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 20));
    const HINTERNET request = current();
    if (request == nullptr || !WinHttpReadData(request, buffer.data(), want, &got)) {
      return fail(lastError());
    }
    return static_cast<size_t>(got);
  }

 private:
  HINTERNET current() {
    std::lock_guard lock(mutex_);
    return request_;
  }

  void watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (context_.done() || Clock::now() >= limit_) {
        aborted_ = true;
        // Fails the call under way on the reading thread.
        WinHttpCloseHandle(request_);
        request_ = nullptr;
        return;
      }
      wake_.wait_for(lock, watchInterval);
    }
  }

  bool presentsTrustedCertificate(HINTERNET request) {
    PCCERT_CONTEXT certificate = nullptr;
    DWORD size = sizeof certificate;
    if (current() == nullptr ||
        !WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) ||
        certificate == nullptr) {
      return false;
    }
    const bool same = std::string_view(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                                       certificate->cbCertEncoded) == trusted_;
    CertFreeCertificateContext(certificate);
    return same;
  }

  Error describe(std::string_view what) const { return Error("GET " + url_ + ": " + std::string(what)); }

  Error lastError() {
    const DWORD code = GetLastError();
    {
      std::lock_guard lock(mutex_);
      if (aborted_) {
        if (context_.done()) return Error::wrap("GET " + url_ + ": %w", context_.error());
        return describe(timeLimitMessage);
      }
    }
    if (code == ERROR_WINHTTP_TIMEOUT) return describe(timeLimitMessage);
    return describe("WinHTTP error " + std::to_string(code));
  }

  RequestContext context_;
  std::string url_;
  Clock::time_point limit_;
  std::string trusted_;
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
  HINTERNET request_ = nullptr;
  int status_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;     // the exchange is being closed
  bool aborted_ = false;  // the watchdog closed the request
  std::thread watchdog_;
};

class WinHttpClient final : public HttpsClient {
 public:
  explicit WinHttpClient(HttpsClientOptions options) : options_(std::move(options)) {
    if (!options_.testTrustFile.empty()) {
      trusted_ = readPemCertificate(options_.testTrustFile);
      // An unreadable file trusts nothing more than the system does.
      if (trusted_.empty()) options_.testTrustFile.clear();
    }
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

std::shared_ptr<HttpsClient> makeHttpsClient(const HttpsClientOptions& options) {
  return std::make_shared<WinHttpClient>(options);
}

}  // namespace kestrum
