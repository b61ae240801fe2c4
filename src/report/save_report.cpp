#include "report/save_report.h"

#include <utility>

#include "platform/owner_file.h"

namespace kestrum {

Result<std::string> saveReport(const std::string& fileName, std::string_view text,
                               const SaveDialog& dialog, Language language) {
  KESTRUM_TRY_ASSIGN(std::string path, dialog(Text(Message::ReportDialogTitle).in(language), fileName,
                                              Text(Message::ReportTypeName).in(language),
                                              std::string(kReportExtension), language));
  if (path.empty()) return path;
  if (auto written = writeOwnerFile(path, text); !written) {
    return fail(Error::wrap(Message::ReportNotSaved, std::move(written).error()));
  }
  return path;
}

}  // namespace kestrum
