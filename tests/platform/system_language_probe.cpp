// Exits with 0 when the system's language, as this process finds it, is the
// one named by its argument ("ru" or "en"), and 1 otherwise. Windows fixes
// a process's UI language when it starts, so each language needs a process
// of its own (tests/platform/CMakeLists.txt).
#include <string_view>

#include "platform/system_language.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return kestrum::languageTag(kestrum::systemLanguage()) == std::string_view(argv[1]) ? 0 : 1;
}
