// The Windows side of script_folder.h, open to tests: the judgement of an
// access list.
#pragma once

#include <windows.h>

namespace kestrum {

// True when an account other than `user` may add, replace or remove files
// in a folder with this owner and access list: an allowing entry for
// another account with any right to write, delete, change the list or take
// ownership; no list at all (everyone may do anything); an owner other than
// `user`, who may rewrite the list. The system and the administrators count
// as the user's own: they can take any folder. An entry of a kind this does
// not know counts as open.
bool othersCanWrite(PSID owner, PACL dacl, PSID user);

}  // namespace kestrum
