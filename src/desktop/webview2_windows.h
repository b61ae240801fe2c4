// The part of the WebView2 runtime's COM interface this program calls,
// declared from the runtime's published interface layout: each interface's
// methods in their vtable order, with unused slots kept as placeholders so
// that the used ones land at the right index. Nothing of Microsoft's SDK is
// included or shipped.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>
#include <vector>

namespace kestrum::webview2 {

struct Environment;
struct Controller;
struct WebView;
struct Settings;

// The handlers the runtime calls back (implemented by the window).
struct EnvironmentCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Environment* environment) = 0;
};
struct ControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Controller* controller) = 0;
};
inline constexpr IID kEnvironmentCompletedHandlerId = {
    0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
inline constexpr IID kControllerCompletedHandlerId = {
    0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};

struct Environment : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                                 ControllerCompletedHandler* handler) = 0;
};

// The focus given by MoveFocus.
inline constexpr int kMoveFocusProgrammatic = 0;

struct Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused7() = 0;   // get_ZoomFactor
  virtual HRESULT STDMETHODCALLTYPE unused8() = 0;   // put_ZoomFactor
  virtual HRESULT STDMETHODCALLTYPE unused9() = 0;   // add_ZoomFactorChanged
  virtual HRESULT STDMETHODCALLTYPE unused10() = 0;  // remove_ZoomFactorChanged
  virtual HRESULT STDMETHODCALLTYPE unused11() = 0;  // SetBoundsAndZoomFactor
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused13() = 0;  // add_MoveFocusRequested
  virtual HRESULT STDMETHODCALLTYPE unused14() = 0;  // remove_MoveFocusRequested
  virtual HRESULT STDMETHODCALLTYPE unused15() = 0;  // add_GotFocus
  virtual HRESULT STDMETHODCALLTYPE unused16() = 0;  // remove_GotFocus
  virtual HRESULT STDMETHODCALLTYPE unused17() = 0;  // add_LostFocus
  virtual HRESULT STDMETHODCALLTYPE unused18() = 0;  // remove_LostFocus
  virtual HRESULT STDMETHODCALLTYPE unused19() = 0;  // add_AcceleratorKeyPressed
  virtual HRESULT STDMETHODCALLTYPE unused20() = 0;  // remove_AcceleratorKeyPressed
  virtual HRESULT STDMETHODCALLTYPE unused21() = 0;  // get_ParentWindow
  virtual HRESULT STDMETHODCALLTYPE unused22() = 0;  // put_ParentWindow
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** webView) = 0;
};

struct WebView : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
};

struct Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
};

// One place a runtime may be: the DLL that creates the environment, and the
// kind of runtime the DLL is told it is (installed, or a folder given by
// policy or environment).
struct RuntimeCandidate {
  std::wstring dll;
  int runtimeType = 0;
  bool operator==(const RuntimeCandidate&) const = default;
};

// Where the runtime is looked for, in order, for the program whose
// executable's file name is `executableName` (the name the loader policies
// are keyed by); see webview2_loader_windows.cpp.
std::vector<RuntimeCandidate> runtimeCandidates(const std::wstring& executableName);

// Asks the first runtime of runtimeCandidates that loads for an environment
// whose profile lives in userDataFolder; the handler is called later, on
// this thread's message loop. A failed HRESULT when there is no runtime or
// it refuses. A DLL without the expected export is unloaded again.
HRESULT createEnvironment(const wchar_t* userDataFolder, EnvironmentCompletedHandler* handler);

}  // namespace kestrum::webview2
