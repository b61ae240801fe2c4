#include "report/save_report.h"

#include <utility>

#include "platform/owner_file.h"

namespace kestrum {

Result<std::string> saveReport(const std::string& fileName, std::string_view text,
                               const SaveDialog& dialog) {
  KESTRUM_TRY_ASSIGN(std::string path, dialog(std::string(kReportDialogTitle), fileName,
                                              std::string(kReportTypeName),
                                              std::string(kReportExtension)));
  if (path.empty()) return path;
  if (auto written = writeOwnerFile(path, text); !written) {
    return fail(Error::wrap(kReportNotSaved, std::move(written).error()));
  }
  return path;
}

}  // namespace kestrum
