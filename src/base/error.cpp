#include "base/error.h"

namespace kestrum {

std::error_code Error::code() const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->code_) return e->code_;
  }
  return {};
}

bool Error::is(std::errc errc) const {
  const auto wanted = std::make_error_code(errc);
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->code_ && e->code_ == wanted) return true;
  }
  return false;
}

Error Error::wrap(const Text& format, Error cause) {
  Error e;
  e.message_ = format.with(cause.message_, "%w");
  e.cause_ = std::make_shared<const Error>(std::move(cause));
  return e;
}

Error Error::wrap(const Text& format, const Text& value, Error cause) {
  Error e;
  e.message_ = format.with(value, cause.message_);
  e.cause_ = std::make_shared<const Error>(std::move(cause));
  return e;
}

Error Error::join(Error first, Error second) {
  Error e;
  e.message_ = first.message_ + "\n" + second.message_;
  e.cause_ = std::make_shared<const Error>(std::move(first));
  if (!e.cause_->code()) e.code_ = second.code();
  return e;
}

Error Error::system(std::string_view op, std::string_view path, std::error_code code) {
  std::string m;
  m.append(op);
  if (!path.empty()) {
    m.push_back(' ');
    m.append(path);
  }
  m.append(": ");
  m.append(code.message());
  return Error(m, code);
}

}  // namespace kestrum
