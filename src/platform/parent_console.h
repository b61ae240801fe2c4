// The console of the process that started this one, for the modes that write
// for a person at a prompt.
#pragma once

namespace kestrum {

// On Windows the program is windowed (GUI subsystem): the system gives it no
// console, and started from cmd.exe or PowerShell without redirection its
// standard output and error lead nowhere. This attaches the process to the
// console of its parent, when the parent has one, and points each of the two
// streams that was not redirected at that console; a stream redirected to a
// file, a pipe or NUL keeps the handle it was given. A process that has a
// console already uses that one. Without any (started from Explorer, or by a
// program that has none) nothing changes and writes to an unredirected stream
// are dropped (standard_output.h).
//
// Call it once, before the first write of the usage, the version, -parse or
// -serve. The window and the update installation never call it: attached,
// the window would be ended with the console it was started from.
//
// On Linux it does nothing: a process inherits its terminal.
void useParentConsole();

}  // namespace kestrum
