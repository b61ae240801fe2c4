// Kept apart from catalog.cpp so that code using the catalog with its own
// analysis (tests, benchmarks) links without the demo parser.
#include "analysis/analysis.h"
#include "storage/catalog.h"

namespace kestrum {

Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder) {
  return newCatalog(dataFolder, &analyzeDemo);
}

}  // namespace kestrum
