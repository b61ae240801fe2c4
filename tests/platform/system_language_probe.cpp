// Answers the system's language as this process finds it, in its exit code:
// kRussianExit or kEnglishExit (system_language_windows_test.cpp).
#include "platform/system_language.h"

int main() {
  return kestrum::systemLanguage() == kestrum::Language::Russian ? 11 : 12;
}
