// The update helper as the tests run it: the program's installation mode
// with an update source that trusts the tests' signing key.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "release_signing.h"
#include "update/update_install.h"

int main(int argc, char** argv) {
  std::string target, dataDir;
  std::uint64_t parent = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "-update-install") target = argv[i + 1];
    if (flag == "-update-parent") parent = std::strtoull(argv[i + 1], nullptr, 10);
    if (flag == "-data") dataDir = argv[i + 1];
  }
  const kestrum::testing::TestSigner signer;
  const auto source = kestrum::makeUpdateSource("https://updates.invalid/kestrum", signer.publicKeyHex());
  const kestrum::Status result = kestrum::installPreparedUpdateWith(source, target, parent, dataDir);
  if (!result) {
    std::fprintf(stderr, "%s", result.error().message().c_str());
    return 1;
  }
  return 0;
}
