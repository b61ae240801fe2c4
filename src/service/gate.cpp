// The request gate: refuses what does not come from the program's own page,
// serves the page's files, reads the command body and writes the answer.
#include <chrono>
#include <thread>

#include "service/app.h"
#include "service/embedded_page.h"
#include "storage/sessions_json.h"

namespace kestrum {
namespace {

constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; object-src 'none'; frame-ancestors 'none'";
constexpr auto kUpdateExitDelay = std::chrono::milliseconds(250);

GateAnswer plainText(int status, std::string_view text) {
  GateAnswer answer;
  answer.status = status;
  answer.contentType = "text/plain; charset=utf-8";
  answer.body = std::string(text) + "\n";
  return answer;
}

void addSecurityHeaders(GateAnswer& answer) {
  answer.headers.emplace_back("Cache-Control", "no-store");
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  answer.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
}

// A static file server's answers: the file for GET and HEAD, 404 for a
// missing one, 405 for any other method.
GateAnswer pageFile(const GateRequest& request) {
  const EmbeddedFile* file = findPageFile(request.path);
  if (file == nullptr) return plainText(404, "not found");
  if (request.method != "GET" && request.method != "HEAD") {
    GateAnswer refused = plainText(405, "method not allowed");
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  GateAnswer answer;
  answer.contentType = std::string(contentTypeOf(file->name));
  answer.body = std::string(file->content);
  return answer;
}

GateAnswer jsonAnswer(int status, std::string body) {
  GateAnswer answer;
  answer.status = status;
  answer.contentType = "application/json; charset=utf-8";
  answer.body = std::move(body);
  return answer;
}

GateAnswer commandAnswer(ApiResult result, Language language) {
  if (!result.error) return jsonAnswer(200, result.answer.text());
  result.answer.set("error", result.error->message(language));
  return jsonAnswer(400, result.answer.text());
}

}  // namespace

GateAnswer App::handle(const GateRequest& request) {
  if (request.host != host) return plainText(403, "Local application only");

  GateAnswer answer = [&] {
    if (!request.path.starts_with("/api/")) return pageFile(request);

    const bool keyMatches = request.key && *request.key == key;
    const bool originMatches = request.origin.empty() || request.origin == "http://" + host;
    if (!keyMatches || !originMatches) return plainText(403, "Forbidden");

    if (request.method == "GET" && request.path == "/api/sessions") {
      auto text = json::encode(store->list());
      return jsonAnswer(200, text ? std::move(*text) : std::string());
    }

    // Only the first JSON value is read, and only from the first bytes up
    // to the path's limit: a value that is not complete within them fails
    // to read.
    std::optional<action> body;
    if (request.method == "POST") {
      const size_t limit = bodyLimitOf(request.path);
      if (auto read = readAction(std::string_view(request.body).substr(0, limit))) {
        body = std::move(*read);
      }
    }
    if (!body) {
      apiResponse unreadable;
      unreadable.set("error", std::string(messageText(Message::UnreadableRequest, request.language)));
      return jsonAnswer(400, unreadable.text());
    }

    const bool install = request.path == "/api/install-update";
    if (install || request.path == "/api/check-update") {
      ApiResult result = updateAction(request.context, install, body->Version);
      if (install) {
        // A copy: the timer thread may outlive the application object.
        return installUpdateAnswer(std::move(result), request.language, [close = shell.requestClose] {
          if (close) close();
        });
      }
      return commandAnswer(std::move(result), request.language);
    }
    body->ReplyLanguage = request.language;
    return commandAnswer(dispatch(request.path, *body), request.language);
  }();
  addSecurityHeaders(answer);
  return answer;
}

GateAnswer installUpdateAnswer(ApiResult result, Language language, std::function<void()> exit) {
  const bool installing = !result.error && result.answer.isTrue("installing");
  GateAnswer answer = commandAnswer(std::move(result), language);
  if (installing) {
    answer.afterAnswer = [exit = std::move(exit)] {
      std::thread([exit] {
        std::this_thread::sleep_for(kUpdateExitDelay);
        exit();
      }).detach();
    };
  }
  return answer;
}

}  // namespace kestrum
