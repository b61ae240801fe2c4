// Planned deletion of the demo files directly in the CS2 demo folder, in two
// steps: a plan lists the files and hands out a one-time token; a
// confirmation that brings the token back deletes exactly the listed files,
// and only when the folder and every listed file are unchanged since.
//
// Threading: one demoCleanup is shared by every request thread; `mu` is
// held for a whole planning or confirmation, deletions included.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cleanup/cleanup_facts.h"
#include "cleanup/cleanup_folder.h"

namespace kestrum {

// Errors, besides the folder's own: Message::CleanupTokenMissing (no plan
// pending, or another token), Message::CleanupFolderNotOpened,
// Message::CleanupFolderNotRead, Message::CleanupDemoNotChecked (with the
// demo's name) and Message::CleanupListChanged (the folder or a listed demo
// changed since the plan).

// The pending plan, in memory only. An empty token means none is pending.
struct cleanupPlan {
  std::string token;
  std::string folder;            // the path exactly as the plan was given it
  FileFacts info;                // the folder's own facts at planning time
  std::vector<FileFacts> files;  // every listed demo, in listing order
};

// The answer of a plan (folder, files, token) or of a confirmation
// (deleted, failed); `confirmation` tells which members apply.
struct CleanupAnswer {
  bool confirmation = false;
  std::string folder;
  std::vector<std::string> files;  // names in listing order
  std::string token;               // "" when nothing is listed
  int64_t deleted = 0;
  std::vector<std::string> failed;  // names in listing order
};

// The regular files directly in the folder whose extension is ".dem" in any
// letter case, by name in ascending byte order, each with facts queried
// again by name. Errors: Message::CleanupFolderNotRead,
// Message::CleanupDemoNotChecked.
Result<std::vector<FileFacts>> cleanupFiles(const CleanupFolder& folder);

// 26 characters of the RFC 4648 base32 alphabet, each from the low 5 bits of
// one byte of the system's cryptographic random source.
std::string newCleanupToken();

class demoCleanup {
 public:
  // Makes a new plan (confirm false; the token is ignored) or confirms the
  // plan whose token is given, for `folder`. "/api/demo-cleanup-preview" is
  // the page's name for the first.
  Result<CleanupAnswer> run(const std::string& folder, bool confirm, const std::string& token);

  // Tests only: called with each file's name after the whole list has been
  // found unchanged and before that file's own check and removal.
  void setBeforeRemoval(std::function<void(const std::string&)> hook) {
    beforeRemoval_ = std::move(hook);
  }

 private:
  std::mutex mu;
  cleanupPlan plan;  // guarded by mu
  std::function<void(const std::string&)> beforeRemoval_;
};

}  // namespace kestrum
