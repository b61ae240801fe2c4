// A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, built
// from the interface this program declares (desktop/webview2_windows.h).
// The window tests point the loader at it with
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER. KESTRUM_STAND_IN_WEBVIEW2 says how it
// behaves:
//   "works"        answers with an environment and a controller
//   "refuse-once"  the first environment fails in its answer, the next works
//   "silent"       accepts the request and never answers (a blocked browser)
// Every call of note is appended as a line to KESTRUM_STAND_IN_WEBVIEW2_LOG:
// "environment", "controller", "navigate <address>", "visible 0|1".
// Answers come later on the caller's message loop, as the runtime's do.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "desktop/webview2_windows.h"

namespace {

using namespace kestrum::webview2;

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void note(const std::string& line) {
  const std::string log = setting("KESTRUM_STAND_IN_WEBVIEW2_LOG");
  if (log.empty()) return;
  if (FILE* file = std::fopen(log.c_str(), "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// Runs `work` soon on this thread's message loop.
std::function<void()> pending;
void CALLBACK runPending(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  std::function<void()> work = std::move(pending);
  pending = nullptr;
  if (work) work();
}
void later(std::function<void()> work) {
  pending = std::move(work);
  SetTimer(nullptr, 0, 50, runPending);
}

template <class Interface>
class Object : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  virtual ~Object() = default;

 private:
  ULONG references_ = 1;
};

class StandInSettings final : public Object<Settings> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override { return S_OK; }
};

class StandInWebView final : public Object<WebView> {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) override {
    *settings = new StandInSettings;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    char narrow[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, uri, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
    note(std::string("navigate ") + narrow);
    return S_OK;
  }
};

class StandInController final : public Object<Controller> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    note(visible ? "visible 1" : "visible 0");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE unused7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE unused13() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused14() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused22() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** webView) override {
    *webView = new StandInWebView;
    return S_OK;
  }
};

class StandInEnvironment final : public Object<Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND, ControllerCompletedHandler* handler) override {
    handler->AddRef();
    later([handler] {
      note("controller");
      auto* controller = new StandInController;
      handler->Invoke(S_OK, controller);
      controller->Release();
      handler->Release();
    });
    return S_OK;
  }
};

int environmentsAsked = 0;

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int, PCWSTR, IUnknown*, EnvironmentCompletedHandler* handler) {
  ++environmentsAsked;
  note("environment");
  const std::string mode = setting("KESTRUM_STAND_IN_WEBVIEW2");
  if (mode == "silent") return S_OK;
  const bool refuse = mode == "refuse-once" && environmentsAsked == 1;
  handler->AddRef();
  later([handler, refuse] {
    if (refuse) {
      handler->Invoke(E_FAIL, nullptr);
    } else {
      auto* environment = new StandInEnvironment;
      handler->Invoke(S_OK, environment);
      environment->Release();
    }
    handler->Release();
  });
  return S_OK;
}
