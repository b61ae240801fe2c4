// The HTTPS client on libcurl. One multi handle per exchange drives a single
// easy handle from the caller's thread, so reading the body is pulled by the
// reader and the context is looked at between short waits.
#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "update/https_client.h"

namespace kestrum {
namespace {

// How long one wait for network activity lasts before the context is
// checked again.
constexpr int kPollMilliseconds = 50;
// Data kept ahead of the reader before the transfer pauses.
constexpr size_t kMaxBuffered = 1 << 20;

class CurlExchange final : public HttpBody {
 public:
  CurlExchange(const RequestContext& context, std::string url) : context_(context), url_(std::move(url)) {}

  ~CurlExchange() override {
    if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    if (headers_) curl_slist_free_all(headers_);
  }

  Status start(const HttpHeaders& headers, const HttpsClientOptions& options) {
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (!multi_ || !easy_) return fail(describe("cannot start the request"));
    for (const auto& [name, value] : headers) {
      curl_slist* more = curl_slist_append(headers_, (name + ": " + value).c_str());
      if (!more) return fail(describe("cannot start the request"));
      headers_ = more;
    }
    errorText_[0] = '\0';
    long limit = static_cast<long>(options.exchangeLimit.count());
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, limit);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlExchange::onData);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    if (!options.testTrustFile.empty()) {
      curl_easy_setopt(easy_, CURLOPT_CAINFO, options.testTrustFile.c_str());
      curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    }
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
      return fail(describe("cannot start the request"));
    }
    while (!headersDone_ && !finished_) KESTRUM_TRY(step());
    if (!headersDone_) return fail(transferError());
    return {};
  }

  int status() const { return status_; }

  Result<size_t> read(std::span<char> buffer) override {
    while (offset_ == buffered_.size()) {
      buffered_.clear();
      offset_ = 0;
      if (finished_) {
        if (result_ != CURLE_OK) return fail(transferError());
        return size_t{0};
      }
      if (paused_) {
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);
        continue;
      }
      KESTRUM_TRY(step());
    }
    const size_t n = std::min(buffer.size(), buffered_.size() - offset_);
    std::memcpy(buffer.data(), buffered_.data() + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  static size_t onData(char* data, size_t, size_t size, void* self) {
    auto* exchange = static_cast<CurlExchange*>(self);
    if (exchange->buffered_.size() - exchange->offset_ >= kMaxBuffered) {
      exchange->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    exchange->buffered_.append(data, size);
    return size;
  }

  static size_t onHeader(char* data, size_t, size_t size, void* self) {
    auto* exchange = static_cast<CurlExchange*>(self);
    const std::string_view line(data, size);
    if (line == "\r\n" || line == "\n") {
      long code = 0;
      curl_easy_getinfo(exchange->easy_, CURLINFO_RESPONSE_CODE, &code);
      // An interim answer (100 Continue) is followed by the real one.
      if (code >= 200) {
        exchange->status_ = static_cast<int>(code);
        exchange->headersDone_ = true;
      }
    }
    return size;
  }

  // One round of the transfer: moves what the network has, or waits a
  // little for it.
  Status step() {
    if (context_.done()) return fail(Error::wrap(describeText() + ": %w", context_.error()));
    int running = 0;
    const size_t before = buffered_.size();
    const bool headersBefore = headersDone_;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      return fail(describe("transfer failed"));
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
        finished_ = true;
        result_ = message->data.result;
      }
    }
    const bool progressed = buffered_.size() != before || headersDone_ != headersBefore;
    if (!finished_ && !paused_ && !progressed) {
      curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
    return {};
  }

  std::string describeText() const { return "GET " + url_; }
  Error describe(std::string_view what) const { return describe(Text(what)); }
  Error describe(const Text& what) const { return Error(Text(describeText() + ": ") + what); }
  Error transferError() const {
    if (result_ == CURLE_OPERATION_TIMEDOUT) return describe(Message::TimeLimitReached);
    return describe(errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(result_));
  }

  RequestContext context_;
  std::string url_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  char errorText_[CURL_ERROR_SIZE] = {};
  std::string buffered_;
  size_t offset_ = 0;
  bool paused_ = false;
  bool headersDone_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  int status_ = 0;
};

class CurlClient final : public HttpsClient {
 public:
  explicit CurlClient(HttpsClientOptions options) : options_(std::move(options)) {}

  Result<HttpAnswer> get(const RequestContext& context, const std::string& url,
                         const HttpHeaders& headers) override {
    auto exchange = std::make_unique<CurlExchange>(context, url);
    KESTRUM_TRY(exchange->start(headers, options_));
    HttpAnswer answer;
    answer.status = exchange->status();
    answer.body = std::move(exchange);
    return answer;
  }

 private:
  HttpsClientOptions options_;
};

}  // namespace

std::shared_ptr<HttpsClient> makeHttpsClient(const HttpsClientOptions& options) {
  static std::once_flag once;
  std::call_once(once, [] {
    // OpenSSL's own clean-up at exit frees what a check still running on
    // another thread uses, and the closing program crashes in it; the
    // process's end frees everything anyway. Only the first initialisation
    // decides whether the clean-up is registered, so this comes before
    // curl's.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
  return std::make_shared<CurlClient>(options);
}

}  // namespace kestrum
