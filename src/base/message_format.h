// Messages with one value in them ("…«%s»…"): the message tables keep the
// whole sentence, so its words stay in one place whatever is put in.
#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// `format` with its first "%s" replaced by `value`; `format` as it is when
// it holds none.
std::string formatMessage(std::string_view format, std::string_view value);

}  // namespace kestrum
