// How the update client opens its WinHTTP session.
#pragma once

#include <windows.h>
#include <winhttp.h>

namespace kestrum {

// WinHttpOpen's shape, so that tests can stand in for an older Windows.
using OpenSession = HINTERNET(WINAPI*)(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR bypass,
                                       DWORD flags);

// A session that finds the proxy as the system does, its automatic
// configuration (WPAD, a script) included: the automatic access type, which
// Windows 8.1 and later know; where it is refused (older Windows answer
// ERROR_INVALID_PARAMETER), the default: the settings stored with netsh
// winhttp. Null when neither opens; the last error is then open's.
HINTERNET openUpdateSession(OpenSession open = WinHttpOpen);

}  // namespace kestrum
