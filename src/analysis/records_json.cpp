#include "analysis/records_json.h"

namespace kestrum::json {

template Result<std::string> encode(const Source&);
template Result<std::string> encode(const DemoInfo&);
template Result<std::string> encode(const Moment&);
template Result<std::string> encode(const Demo&);
template Status decode(std::string_view, Source&);
template Status decode(std::string_view, DemoInfo&);
template Status decode(std::string_view, Moment&);
template Status decode(std::string_view, Demo&);

}  // namespace kestrum::json
