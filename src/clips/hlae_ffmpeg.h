// Which FFmpeg HLAE records its video with. HLAE's folder is the one above
// the folder its hook module was loaded from ("<HLAE>\x64\AfxHookSource2.dll").
// There HLAE reads "ffmpeg\ffmpeg.ini": a value Path in the section
// [Ffmpeg] names the executable; without one (or with one longer than
// Windows' 260-unit paths) it runs "ffmpeg\bin\ffmpeg.exe". HLAE's own
// download ships no FFmpeg, so neither need exist.
#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// HLAE's folder for the hook module's full path, or "" for a bare name.
std::string hlaeFolderOf(std::string_view hookModulePath);

// The value of Path in [Ffmpeg] of an ffmpeg.ini text as Windows' profile
// reader gives it (names in any letter case, blanks around the value and
// one pair of enclosing quotes dropped), or "".
std::string ffmpegPathIn(std::string_view ini);

// The FFmpeg executable HLAE in `hlaeFolder` would start, as a path; it may
// not exist.
std::string hlaeFfmpeg(const std::string& hlaeFolder);

}  // namespace kestrum
