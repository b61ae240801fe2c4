// analyzeDemo on the real parser, apart from analyzeWith so that code driving
// the analysis with another event source does not link the parser.
#include "analysis/analysis.h"

namespace kestrum {

Result<Demo> analyzeDemo(const std::string& id, const std::string& name, const std::string& path) {
  return analyzeWith(id, name, path, dem::parseFile);
}

}  // namespace kestrum
