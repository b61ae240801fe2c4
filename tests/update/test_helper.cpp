// The update helper as the tests run it: the program's installation mode
// with an update source that trusts the tests' signing key. The waits come
// from KESTRUM_TEST_OLD_PROGRAM_MS and KESTRUM_TEST_READY_MS (milliseconds)
// when set; a failure's message goes to the file KESTRUM_TEST_HELPER_MESSAGE.
// KESTRUM_TEST_SWAP_IN names a file renamed over the staged executable
// between its check and its move.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "release_signing.h"
#include "base/path_rules.h"
#include "update/update_files.h"
#include "update/update_install.h"

namespace {

void setFromEnvironment(const char* name, std::chrono::milliseconds& limit) {
  if (const char* value = std::getenv(name)) limit = std::chrono::milliseconds(std::atoll(value));
}

}  // namespace

int main(int argc, char** argv) {
  std::string target, dataDir;
  std::uint64_t parent = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "-update-install") target = argv[i + 1];
    if (flag == "-update-parent") parent = std::strtoull(argv[i + 1], nullptr, 10);
    if (flag == "-data") dataDir = argv[i + 1];
  }
  kestrum::InstallLimits limits;
  setFromEnvironment("KESTRUM_TEST_OLD_PROGRAM_MS", limits.oldProgram);
  setFromEnvironment("KESTRUM_TEST_READY_MS", limits.ready);
  if (const char* swapIn = std::getenv("KESTRUM_TEST_SWAP_IN"); swapIn && *swapIn) {
    // Plays a process that puts its own file in place of the staged one.
    limits.afterCheck = [from = std::string(swapIn)] {
      const kestrum::Result<std::string> self = kestrum::ownExecutablePath();
      if (!self) return;
      std::error_code ignored;
      std::filesystem::rename(kestrum::toFsPath(from),
                              kestrum::toFsPath(kestrum::joinPath(kestrum::parentFolder(*self), "downloaded.exe")),
                              ignored);
    };
  }
  const kestrum::testing::TestSigner signer;
  const auto source = kestrum::makeUpdateSource("https://updates.invalid/kestrum", signer.publicKeyHex());
  const kestrum::Status result =
      kestrum::installPreparedUpdateWith(source, target, parent, dataDir, limits);
  if (!result) {
    if (const char* file = std::getenv("KESTRUM_TEST_HELPER_MESSAGE")) {
      std::ofstream(file, std::ios::binary) << result.error().message();
    } else {
      std::fprintf(stderr, "%s", result.error().message().c_str());
    }
    return 1;
  }
  return 0;
}
