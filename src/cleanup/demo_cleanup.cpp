#include "cleanup/demo_cleanup.h"

#include <sodium.h>

#include <array>
#include <utility>

#include "base/path_rules.h"

namespace kestrum {
namespace {

Error demoNotChecked(const std::string& name, Error cause) {
  return Error::wrap(Message::CleanupDemoNotChecked, Text(name), std::move(cause));
}

// Whether the current folder and list are the ones the plan was made from.
bool unchangedSince(const cleanupPlan& earlier, const std::string& folder, const FileFacts& info,
                    const std::vector<FileFacts>& files) {
  if (folder != earlier.folder || info.identity != earlier.info.identity ||
      files.size() != earlier.files.size()) {
    return false;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].name != earlier.files[i].name || !sameCleanupFile(earlier.files[i], files[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

Result<std::vector<FileFacts>> cleanupFiles(const CleanupFolder& folder) {
  auto entries = folder.entries();
  if (!entries) return fail(Error::wrap(Message::CleanupFolderNotRead, std::move(entries).error()));
  std::vector<FileFacts> demos;
  for (const FolderEntry& entry : *entries) {
    if (entry.kind != FileKind::regular || !hasDemoExtension(entry.name)) continue;
    auto facts = folder.facts(entry.name);
    if (!facts) return fail(demoNotChecked(entry.name, std::move(facts).error()));
    if (facts->kind == FileKind::regular) demos.push_back(std::move(*facts));
  }
  return demos;
}

std::string newCleanupToken() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::array<unsigned char, 26> random{};
  // randombytes_buf draws from the system's source (getrandom, or
  // RtlGenRandom on Windows) and cannot fail.
  randombytes_buf(random.data(), random.size());
  std::string token;
  for (const unsigned char byte : random) token += kAlphabet[byte & 31];
  return token;
}

Result<CleanupAnswer> demoCleanup::run(const std::string& folder, bool confirm,
                                       const std::string& token) {
  std::lock_guard lock(mu);
  if (confirm && (token.empty() || token != plan.token)) {
    return fail(Message::CleanupTokenMissing);
  }
  // A token serves once: from here on no plan is pending unless a new plan
  // is stored, whatever happens.
  const cleanupPlan earlier = std::exchange(plan, cleanupPlan{});

  auto opened = CleanupFolder::open(folder);
  if (!opened) return fail(Error::wrap(Message::CleanupFolderNotOpened, std::move(opened).error()));
  const CleanupFolder& handle = *opened;
  KESTRUM_TRY_ASSIGN(const FileFacts info, handle.facts("."));
  KESTRUM_TRY_ASSIGN(std::vector<FileFacts> files, cleanupFiles(handle));

  CleanupAnswer answer;
  if (confirm) {
    if (!unchangedSince(earlier, folder, info, files)) {
      return fail(Message::CleanupListChanged);
    }
    answer.confirmation = true;
    for (const FileFacts& file : files) {
      if (beforeRemoval_) beforeRemoval_(file.name);
      if (handle.removeSame(file)) {
        ++answer.deleted;
      } else {
        answer.failed.push_back(file.name);
      }
    }
    return answer;
  }

  answer.folder = folder;
  for (const FileFacts& file : files) answer.files.push_back(file.name);
  if (!files.empty()) {
    answer.token = newCleanupToken();
    plan = cleanupPlan{answer.token, folder, info, std::move(files)};
  }
  return answer;
}

}  // namespace kestrum
