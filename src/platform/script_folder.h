// The folder the in-game scripts are written to. HLAE runs them inside the
// game with the user's rights, so whoever can put a file in that folder
// between our write and the game's load runs code as the user.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum {

// Makes `folder` private before scripts are written into it, and checks it.
// Windows: gives the folder an explicit, protected access list with one
// entry, full control for the user running the program, inherited by all in
// it; then reads the list back and fails with Message::ScriptFolderOpen (naming the
// folder) when anyone
// else may still add, replace or remove files there (an entry of another
// account with such rights, no list at all, another user as the owner), as
// on a drive without access lists. A folder that cannot be examined (a
// missing one) fails with the system's error. Linux: nothing is checked: HLAE, which
// runs the scripts, exists only on Windows.
Status protectScriptFolder(const std::string& folder);

}  // namespace kestrum
