#include "analysis/analysis.h"
#include "analysis/records_json.h"
#include "base/path_rules.h"
#include "main/parse_mode.h"

namespace kestrum {

Result<std::string> analyzeToJSON(const std::string& path) {
  const Source source{.ID = DemoID::unchecked(kStandaloneDemo),
                      .Name = std::string(lastPathElement(path)),
                      .Path = path};
  KESTRUM_TRY_ASSIGN(Demo demo, analyzeDemo(source));
  return json::encode(demo);
}

}  // namespace kestrum
