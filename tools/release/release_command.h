// The command line of cs2-kestrum-release, the maker's tool for publishing
// a release:
//   keygen <secret key file>       makes a key pair, writes the secret key to a
//                                  new owner-only file, prints the public key
//   public-key <secret key file>   prints the public key of a secret key file
//   sign --version X.Y.Z --exe <built exe> --key <secret key file> --out <folder>
//                                  writes <folder>/latest.json and
//                                  <folder>/CS2-Kestrum-X.Y.Z.exe
// The public key is printed as the 64 hex digits the program is built with
// (KESTRUM_UPDATE_PUBLIC_KEY). Exit codes as the program's: 0 success, 1 a
// failure, 2 a command, flag or value that does not fit (usage on standard
// error).
#pragma once

#include <span>
#include <string>

namespace kestrum::release {

// Runs one command; what it prints goes to `out` and `err`.
int runReleaseCommand(std::span<const std::string> args, std::string& out, std::string& err);

}  // namespace kestrum::release
