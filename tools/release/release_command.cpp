#include "release_command.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/hex.h"
#include "sign_release.h"
#include "secret_key_file.h"

namespace kestrum::release {
namespace {

constexpr const char* kUsage =
    "использование:\n"
    "  cs2-kestrum-release keygen <файл секретного ключа>\n"
    "  cs2-kestrum-release public-key <файл секретного ключа>\n"
    "  cs2-kestrum-release sign --version X.Y.Z --exe <собранный .exe> --key <файл секретного ключа> "
    "--out <папка>\n";

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

int usage(std::string& err, const std::string& complaint) {
  if (!complaint.empty()) err += complaint + "\n";
  err += kUsage;
  return kUsageError;
}

int failed(std::string& err, const Error& error) {
  err += error.message() + "\n";
  return kFailed;
}

// "--name value" or "--name=value" for each of the names sign takes, each
// once; nullopt with `complaint` set otherwise.
std::optional<std::map<std::string, std::string>> signFlags(std::span<const std::string> args,
                                                            std::string& complaint) {
  static constexpr std::string_view kNames[] = {"--version", "--exe", "--key", "--out"};
  std::map<std::string, std::string> flags;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    const size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      complaint = "нет значения у " + name;
      return std::nullopt;
    }
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) {
      complaint = "неизвестный флаг " + name;
      return std::nullopt;
    }
    if (!flags.emplace(name, value).second) {
      complaint = name + " указан дважды";
      return std::nullopt;
    }
  }
  for (std::string_view name : kNames) {
    if (!flags.contains(std::string(name))) {
      complaint = "не указан " + std::string(name);
      return std::nullopt;
    }
  }
  return flags;
}

int sign(std::span<const std::string> args, std::string& out, std::string& err) {
  std::string complaint;
  const auto flags = signFlags(args, complaint);
  if (!flags) return usage(err, complaint);
  const std::string& version = flags->at("--version");
  if (!releases::versionParts(version).valid) return usage(err, std::string(kNotAVersion) + ": " + version);

  Result<SigningKey> key = readSecretKeyFile(flags->at("--key"));
  if (!key) return failed(err, key.error());
  const Result<SignedRelease> done = signRelease(
      {.version = version, .executable = flags->at("--exe"), .folder = flags->at("--out"), .key = *key});
  if (!done) return failed(err, done.error());
  out += "подписана версия " + done->release.Version + " (" + std::to_string(done->release.Size) +
         " байт, SHA-256 " + done->release.SHA256 + ")\n  " + done->manifestPath + "\n  " +
         done->executablePath + "\n";
  return 0;
}

}  // namespace

int runReleaseCommand(std::span<const std::string> args, std::string& out, std::string& err) {
  if (args.empty()) return usage(err, "");
  const std::string& command = args[0];
  if (command == "-h" || command == "--help" || command == "help") {
    out += kUsage;
    return 0;
  }
  if (command == "keygen" || command == "public-key") {
    if (args.size() != 2) return usage(err, command + ": нужен один файл секретного ключа");
    Result<SigningKey> key = command == "keygen" ? newSigningKey() : readSecretKeyFile(args[1]);
    if (!key) return failed(err, key.error());
    if (command == "keygen") {
      if (Status written = writeSecretKeyFile(args[1], *key); !written) return failed(err, written.error());
    }
    out += encodeHex(key->publicKey) + "\n";
    return 0;
  }
  if (command == "sign") return sign(args.subspan(1), out, err);
  return usage(err, "неизвестная команда " + command);
}

}  // namespace kestrum::release
