// Errors as values. Every fallible operation returns Result<T>; nothing is
// thrown across units. An Error carries the message shown to the user, in
// every language the program speaks (the answer picks one), and,
// when it was made by wrapping another failure ("...: %w"), that cause, so a
// caller can still ask what went wrong underneath (for example "not found").
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "text/text.h"

namespace kestrum {

class Error {
 public:
  Error() = default;
  // Words every language writes alike (a path, the system's own message).
  explicit Error(std::string_view message) : message_(message) {}
  explicit Error(Text message) : message_(std::move(message)) {}
  // A system failure: the message is `message`, the code stays testable.
  Error(std::string_view message, std::error_code code) : message_(message), code_(code) {}
  Error(Text message, std::error_code code) : message_(std::move(message)), code_(code) {}

  // The message in Russian, the program's first language: what logs and
  // tests read. Answers to a reader use message(language).
  const std::string& message() const { return message_.in(Language::Russian); }
  const std::string& message(Language language) const { return message_.in(language); }
  const Text& text() const { return message_; }
  // The wrapped failure, or nullptr.
  const Error* cause() const { return cause_.get(); }
  // The system error code of this error or, failing that, of the nearest
  // cause that has one; empty when none does.
  std::error_code code() const;
  // True when this error or one of its causes has `code` == errc.
  bool is(std::errc errc) const;
  bool isNotFound() const { return is(std::errc::no_such_file_or_directory); }

  // Builds "format" with the first "%w" replaced by cause's message, in
  // each language; the cause is kept. A format without "%w" gets nothing
  // appended.
  static Error wrap(const Text& format, Error cause);
  static Error wrap(std::string_view format, Error cause) { return wrap(Text(format), std::move(cause)); }
  // The same with "%s" in `format` filled by `value`, both in one pass.
  static Error wrap(const Text& format, const Text& value, Error cause);
  // Two failures of one path (say writing and closing a file) as one: both
  // messages joined by a line break; the first stays the cause.
  static Error join(Error first, Error second);
  // A failure of the operating system, worded "<op> <path>: <reason>".
  static Error system(std::string_view op, std::string_view path, std::error_code code);

 private:
  Text message_;
  std::error_code code_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }
inline std::unexpected<Error> fail(std::string_view message) {
  return std::unexpected(Error(message));
}
inline std::unexpected<Error> fail(Text message) { return std::unexpected(Error(std::move(message))); }
inline std::unexpected<Error> fail(Message message) { return fail(Text(message)); }

}  // namespace kestrum

// Propagates a failed Status/Result in one line:  KESTRUM_TRY(file.close());
#define KESTRUM_TRY(expr)                                     \
  do {                                                        \
    if (auto kestrum_r_ = (expr); !kestrum_r_)                \
      return std::unexpected(std::move(kestrum_r_).error());  \
  } while (0)

#define KESTRUM_CONCAT_(a, b) a##b
#define KESTRUM_CONCAT(a, b) KESTRUM_CONCAT_(a, b)
// Declares `decl` from a Result's value or returns its error:
//   KESTRUM_TRY_ASSIGN(auto data, readAll(path));
#define KESTRUM_TRY_ASSIGN(decl, expr) \
  KESTRUM_TRY_ASSIGN_(KESTRUM_CONCAT(kestrum_r_, __LINE__), decl, expr)
#define KESTRUM_TRY_ASSIGN_(tmp, decl, expr)          \
  auto tmp = (expr);                                  \
  if (!tmp) return std::unexpected(std::move(tmp).error()); \
  decl = std::move(*tmp)
