// The few URL rules the update source needs: taking the built-in base URL
// apart and joining a file name to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrum {

struct ParsedURL {
  std::string scheme;    // lower case
  std::string userInfo;  // the text before '@' in the authority, if any
  bool hasUserInfo = false;
  std::string host;      // as written, without the port
  std::string port;      // digits, or empty
  std::string path;      // from the first '/' after the authority, or empty
  bool hasQuery = false;
  bool hasFragment = false;
};

// Takes "scheme://[user@]host[:port][/path][?query][#fragment]" apart. None
// when the text is not of that form (no scheme, no "//", a port that is not
// digits, spaces or control characters anywhere).
std::optional<ParsedURL> parseURL(std::string_view text);

// The address of `name` under the base URL: the name joined to the base
// path as one more element, with repeated slashes and "." and ".."
// elements cleaned away.
std::string joinURL(const ParsedURL& base, std::string_view name);

}  // namespace kestrum
