// Saving the editor report where the user chooses, through a save dialog
// the caller hands in (the program's window's, in the product).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum {

inline constexpr std::string_view kReportExtension = "txt";

// The save dialog: title, proposed file name, the file type's description
// and extension, and the language of its own words (its buttons); the
// chosen path, or an empty one when the user cancelled.
using SaveDialog = std::function<Result<std::string>(
    const std::string& title, const std::string& suggestedName, const std::string& typeName,
    const std::string& extension, Language language)>;

// Asks `dialog` for the place (its title and the file type's name in
// `language`), writes `text` there (created or replaced, 0600) and answers
// the path. Cancelling answers an empty path and no error; the dialog's own
// failure comes back unchanged; a failed write is ReportNotSaved with the
// cause.
Result<std::string> saveReport(const std::string& fileName, std::string_view text,
                               const SaveDialog& dialog, Language language = Language::Russian);

}  // namespace kestrum
