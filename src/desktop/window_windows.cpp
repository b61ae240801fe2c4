// The window on Windows: a plain top-level window hosting a WebView2
// controller, all on the thread that called launchWindow. Posted operations
// reach that thread as a window message that runs the bridge's queue.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "desktop/webview2_windows.h"
#include "desktop/window.h"
#include "desktop/window_bridge.h"
#include "desktop/window_messages.h"
#include "desktop/window_windows.h"
#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

constexpr wchar_t kWindowClass[] = L"CS2KestrumWindow";
constexpr wchar_t kProfileFolder[] = L"WebView2";
constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT_PTR kDeadlineTimer = 1;

// How long the runtime may take to give us a web view. A runtime whose
// browser process is blocked (by security software, say) never answers; the
// user then gets the error box instead of an invisible process that holds
// the instance lock.
std::chrono::milliseconds webViewDeadline{30'000};

// The web view of the open window; only touched on the window's thread.
struct Page {
  HWND window = nullptr;
  webview2::Controller* controller = nullptr;
  webview2::WebView* webView = nullptr;
  bool settled = false;  // the runtime has answered, one way or the other
  int environmentTries = 0;
  bool closedWhileWaiting = false;  // the user closed the shown window early
  std::filesystem::path profile;
};
Page page;

void fitPage() {
  if (page.controller == nullptr) return;
  RECT client{};
  GetClientRect(page.window, &client);
  page.controller->put_Bounds(client);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(l);
      limits->ptMinTrackSize = {kMinimumWidth, kMinimumHeight};
      return 0;
    }
    case WM_SIZE:
      // A minimised window's page stops drawing and lets the runtime rest.
      if (page.controller != nullptr) page.controller->put_IsVisible(w != SIZE_MINIMIZED);
      fitPage();
      return 0;
    case WM_MOVE:
      if (page.controller != nullptr) page.controller->NotifyParentWindowPositionChanged();
      break;
    case WM_ACTIVATE:
      // The keyboard goes to the page whenever the window comes to the front.
      if (LOWORD(w) != WA_INACTIVE && page.controller != nullptr) {
        page.controller->MoveFocus(webview2::kMoveFocusProgrammatic);
      }
      return 0;
    case kRunPosted:
      runPostedOperations();
      return 0;
    case WM_DESTROY:
      closeWindowBridge();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// A COM object the runtime calls back once; counts its references like any.
template <class Interface, const IID& kId>
class Callback : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kId)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Callback() = default;

 private:
  ULONG references_ = 1;
};

class ControllerCreated final
    : public Callback<webview2::ControllerCompletedHandler, webview2::kControllerCompletedHandlerId> {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, webview2::Controller* controller) override {
    if (page.settled || page.window == nullptr) {  // the wait has given up
      if (SUCCEEDED(result) && controller != nullptr) controller->Close();
      return S_OK;
    }
    page.settled = true;
    if (FAILED(result) || controller == nullptr) return S_OK;
    controller->AddRef();
    page.controller = controller;
    // The user may have minimised the window while the runtime started.
    controller->put_IsVisible(!IsIconic(page.window));
    if (FAILED(controller->get_CoreWebView2(&page.webView)) || page.webView == nullptr) {
      page.webView = nullptr;
      return S_OK;
    }
    webview2::Settings* settings = nullptr;
    if (SUCCEEDED(page.webView->get_Settings(&settings)) && settings != nullptr) {
      settings->put_AreDevToolsEnabled(FALSE);
      settings->put_AreDefaultContextMenusEnabled(FALSE);
      settings->Release();
    }
    fitPage();
    return S_OK;
  }
};

bool startEnvironment();

class EnvironmentCreated final
    : public Callback<webview2::EnvironmentCompletedHandler, webview2::kEnvironmentCompletedHandlerId> {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, webview2::Environment* environment) override {
    if (page.settled || page.window == nullptr) return S_OK;  // the wait has given up
    if (FAILED(result) || environment == nullptr) {
      if (!startEnvironment()) page.settled = true;
      return S_OK;
    }
    auto* handler = new ControllerCreated;
    if (FAILED(environment->CreateCoreWebView2Controller(page.window, handler))) page.settled = true;
    handler->Release();
    return S_OK;
  }
};

// Asks the runtime for an environment, twice at most in all: a runtime that
// is being updated or still starting may refuse once, at once or in its
// answer. False when no try is left.
bool startEnvironment() {
  while (page.environmentTries < 2) {
    ++page.environmentTries;
    auto* handler = new EnvironmentCreated;
    const HRESULT started = webview2::createEnvironment(page.profile.c_str(), handler);
    handler->Release();
    if (SUCCEEDED(started)) return true;
  }
  return false;
}

// Creates the web view in page.window, running the thread's messages until
// the runtime has answered or the deadline has passed; false when it could
// not.
bool createWebView(const std::filesystem::path& profile) {
  page.profile = profile;
  if (!startEnvironment()) return false;
  SetTimer(page.window, kDeadlineTimer, static_cast<UINT>(webViewDeadline.count()), nullptr);
  MSG message;
  while (!page.settled) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
      page.closedWhileWaiting = true;
      break;
    }
    if (message.message == WM_TIMER && message.hwnd == page.window && message.wParam == kDeadlineTimer) {
      page.settled = true;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  KillTimer(page.window, kDeadlineTimer);
  return page.webView != nullptr;
}

void destroyWebView() {
  if (page.webView != nullptr) page.webView->Release();
  if (page.controller != nullptr) {
    page.controller->Close();
    page.controller->Release();
  }
  page = Page{};
}

Status runWindow(const std::string& pageAddress, const std::string& dataDir,
                 const std::function<void()>& shown) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);

  const int x = (std::max)(0, (GetSystemMetrics(SM_CXSCREEN) - kInitialWidth) / 2);
  const int y = (std::max)(0, (GetSystemMetrics(SM_CYSCREEN) - kInitialHeight) / 2);
  page.window = CreateWindowExW(0, kWindowClass, wideFromUtf8(kWindowTitle).c_str(), WS_OVERLAPPEDWINDOW, x,
                                y, kInitialWidth, kInitialHeight, nullptr, nullptr, instance, nullptr);
  // Shown at once, plain, while the runtime starts: a start that takes long
  // is then visibly under way.
  if (page.window != nullptr) ShowWindow(page.window, SW_SHOWMAXIMIZED);  // 3
  if (page.window == nullptr || !createWebView(std::filesystem::path(wideFromUtf8(dataDir)) / kProfileFolder)) {
    // Gone before the error box shows; destroyWebView forgets the handle.
    const HWND shown = page.window;
    const bool closedByUser = page.closedWhileWaiting;
    destroyWebView();
    if (shown != nullptr && IsWindow(shown)) DestroyWindow(shown);
    MSG message;  // the quit posted by that destruction is not this loop's
    PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    UnregisterClassW(kWindowClass, instance);
    if (closedByUser) return {};
    return fail(windowUnavailable(Text(Message::NoWebView)));
  }
  const HWND window = page.window;
  openWindowBridge([window] { PostMessageW(window, kRunPosted, 0, 0); },
                   [window] { DestroyWindow(window); });

  page.webView->Navigate(wideFromUtf8(pageAddress).c_str());
  if (shown) shown();

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  closeWindowBridge();
  destroyWebView();
  if (IsWindow(window)) DestroyWindow(window);
  UnregisterClassW(kWindowClass, instance);
  return {};
}

}  // namespace

void setWebViewDeadline(std::chrono::milliseconds limit) { webViewDeadline = limit; }

Status openInDefaultBrowser(const std::string& address) {
  // The shell may hand the address to a handler that lives in COM.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wideFromUtf8(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  if (result <= 32) {
    return fail(Error::system("open", address, std::error_code(static_cast<int>(result), std::system_category())));
  }
  return {};
}

Status launchWindow(const std::string& pageAddress, const std::string& dataDir,
                    const std::function<void()>& shown) {
  // The web view and the shell's dialogs want a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Status status = runWindow(pageAddress, dataDir, shown);
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}

}  // namespace kestrum
