#include "storage/sessions_json.h"

namespace kestrum::json {

template Result<std::string> encode(const Session&);
template Result<std::string> encode(const sessionData&);
template Status decode(std::string_view, Session&);
template Status decode(std::string_view, sessionData&);

}  // namespace kestrum::json
