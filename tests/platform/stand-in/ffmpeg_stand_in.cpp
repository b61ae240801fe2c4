// A stand-in FFmpeg that writes down how it was started: each argument on a
// line of its own (UTF-8), then whether it had a console window, into the
// file named by KESTRUM_FFMPEG_RECORD. The Windows build reads its
// arguments as the C runtime and CommandLineToArgvW would.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
    args.push_back(arg);
  }
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const char* record = std::getenv("KESTRUM_FFMPEG_RECORD");
  if (record == nullptr) return 3;
  std::FILE* out = std::fopen(record, "wb");
  if (out == nullptr) return 4;
  for (const std::string& arg : arguments(argc, argv)) std::fprintf(out, "%s\n", arg.c_str());
#ifdef _WIN32
  std::fprintf(out, "console: %s\n", GetConsoleWindow() != nullptr ? "yes" : "no");
#endif
  std::fclose(out);
  std::fprintf(stderr, "stand-in: last line of its report\n");
  return 1;
}
