#include "sign_release.h"

#include <sodium.h>

#include <array>
#include <filesystem>

#include "base/hex.h"
#include "base/path_rules.h"
#include "json/json.h"
#include "platform/file_io.h"
#include "update/update_files.h"
#include "update/verify_binary.h"
#include "windows_executable.h"

namespace kestrum::release {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kManifestLimit = 4096;  // what the program reads of latest.json

Error fileError(std::string_view op, const fs::path& path, std::error_code code) {
  return Error::system(op, fromFsPath(path), code);
}

// The compact release text: member order and spelling are what the
// signature covers, and what the program compacts the served text back to.
std::string releaseText(const releases::Release& release) {
  std::string text = json::encode(release).value_or("");
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string sha256Hex(std::string_view data) {
  std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return encodeHex(digest);
}

// Writes `data` to a new file at `path` (a leftover of an interrupted run
// is replaced), flushed and readable by all: the server serves it. Nothing
// is left at `path` on failure.
Status writeReadable(const fs::path& path, std::string_view data) {
  fileio::removeFile(path);
  fileio::NativeFile file = 0;
  if (std::error_code ec = fileio::createExclusive(path, file)) return fail(fileError("create", path, ec));
  std::error_code ec = fileio::writeAll(file, data);
  const char* op = "write";
  if (!ec) {
    ec = fileio::flush(file);
    op = "flush";
  }
  if (std::error_code closed = fileio::close(file); closed && !ec) {
    ec = closed;
    op = "close";
  }
  if (!ec) {
    fs::permissions(path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    ec);
    op = "chmod";
  }
  if (ec) {
    fileio::removeFile(path);
    return fail(fileError(op, path, ec));
  }
  return {};
}

// Moves a written file into place; nothing is left at `from` on failure.
Status moveIntoPlace(const fs::path& from, const fs::path& to) {
  if (std::error_code ec = fileio::replaceDurably(from, to)) {
    fileio::removeFile(from);
    return fail(fileError("rename", to, ec));
  }
  return {};
}

// The folder's current release, if it has a latest.json: it must verify
// with the same key, or the folder is someone else's.
Result<std::optional<releases::Release>> publishedRelease(const fs::path& manifest,
                                                          const SigningKey& key) {
  std::string text;
  if (std::error_code ec = fileio::readAll(manifest, text, kManifestLimit)) {
    if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
    return fail(fileError("read", manifest, ec));
  }
  Result<releases::Release> release = releases::Verify(text, key.publicKey);
  if (!release) {
    return fail(Error::wrap(fromFsPath(manifest) + " не проверяется этим ключом: %w", release.error()));
  }
  return std::optional(*release);
}

// Reads the written manifest back as the program does and checks the
// executable's copy against it.
Status checkPublished(const fs::path& manifest, const fs::path& executable,
                      const releases::Release& expected, const SigningKey& key) {
  std::string text;
  if (std::error_code ec = fileio::readAll(manifest, text, kManifestLimit)) {
    return fail(fileError("read", manifest, ec));
  }
  KESTRUM_TRY_ASSIGN(const releases::Release release, releases::Verify(text, key.publicKey));
  if (release.Version != expected.Version || release.Size != expected.Size ||
      release.SHA256 != expected.SHA256) {
    return fail("описание релиза прочиталось иначе, чем было записано");
  }
  KESTRUM_TRY_ASSIGN(auto copy, OpenedFile::open(fromFsPath(executable)));
  DiscardWriter nowhere;
  const Status checked = verifyUpdateBinary(*copy, nowhere, release);
  const Status closed = copy->close();
  KESTRUM_TRY(checked);
  return closed;
}

}  // namespace

std::string signedManifest(const releases::Release& release, const SigningKey& key) {
  const std::string text = releaseText(release);
  return "{\"release\":" + text + ",\"signature\":\"" + signBase64(key, text) + "\"}\n";
}

Result<SignedRelease> signRelease(const SignRequest& request) {
  if (!releases::versionParts(request.version).valid) return fail(std::string(kNotAVersion));
  if (sodium_init() < 0) return fail("libsodium не запустился");

  const fs::path folder = toFsPath(request.folder);
  const fs::path manifest = folder / "latest.json";
  KESTRUM_TRY_ASSIGN(const std::optional<releases::Release> published,
                     publishedRelease(manifest, request.key));
  if (published && !releases::Newer(request.version, published->Version)) {
    return fail("версия " + request.version + " не новее опубликованной в " + fromFsPath(manifest) +
                " версии " + published->Version);
  }

  std::string program;
  const fs::path source = toFsPath(request.executable);
  if (std::error_code ec = fileio::readAll(source, program, releases::kMaxReleaseSize)) {
    if (ec == std::errc::file_too_large) {
      return fail(request.executable + ": программа больше " +
                  std::to_string(releases::kMaxReleaseSize) + " байт, такой релиз программа не примет");
    }
    return fail(fileError("read", source, ec));
  }
  if (program.empty()) return fail(request.executable + ": файл пуст");
  if (request.windowsExecutableOnly) {
    if (Status s = checkWindowsExecutable(program); !s) {
      return fail(Error::wrap(request.executable + " — не 64-битная программа Windows: %w", s.error()));
    }
  }

  SignedRelease signedRelease;
  signedRelease.release = {.Version = request.version,
                           .Size = static_cast<int64_t>(program.size()),
                           .SHA256 = sha256Hex(program)};
  const fs::path copy = folder / releases::Filename(signedRelease.release);
  signedRelease.manifestPath = fromFsPath(manifest);
  signedRelease.executablePath = fromFsPath(copy);

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(fileError("mkdir", folder, ec));
  // The executable goes first: the moment latest.json names it, a client may
  // ask for it.
  const fs::path pendingCopy = folder / toFsPath("." + fromFsPath(copy.filename()) + ".tmp");
  KESTRUM_TRY(writeReadable(pendingCopy, program));
  KESTRUM_TRY(moveIntoPlace(pendingCopy, copy));
  const fs::path pending = folder / ".latest.json.tmp";
  Status done = writeReadable(pending, signedManifest(signedRelease.release, request.key));
  if (done) {
    if (Status checked = checkPublished(pending, copy, signedRelease.release, request.key); !checked) {
      fileio::removeFile(pending);
      done = fail(Error::wrap("записанный релиз не прошёл проверку: %w", checked.error()));
    }
  }
  if (done) done = moveIntoPlace(pending, manifest);
  if (!done) {
    fileio::removeFile(copy);  // named by no manifest
    return fail(done.error());
  }
  return signedRelease;
}

}  // namespace kestrum::release
