// Game control for CS2's native Linux client under X11: the game's window is
// found by the executable of the process that owns it (_NET_WM_PID), brought
// to the front through the window manager (or the input focus when there is
// none), and typed into with XTest. X has no "type this character" event, so
// the characters of a batch are put on free keycodes for the time of typing.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unicode_case.h"
#include "game/game_desktop.h"

// Last: Xlib defines Status as a macro, which our headers use as a type.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#undef Status

namespace kestrum {
namespace {

constexpr char kGameExecutable[] = "cs2";
constexpr std::string_view kHookModule = "AfxHookSource2.dll";
constexpr int kSearchDepth = 3;  // root, a window manager's frame, the client
// Time for the clients to take in a changed keyboard mapping before keys
// that use it arrive, and to read those keys before it is changed back (a
// client that looks a key up after that would see the key unmapped).
constexpr std::chrono::milliseconds kMappingSettle{50};
constexpr std::chrono::milliseconds kKeysSettle{250};

// A handle carries the game's process id beside the X window id: X soon
// gives a closed window's id to a new window, so a restarted game may get
// the id its predecessor had, and only the process tells the two apart.
WindowHandle handleOf(Window window, unsigned long pid) {
  return (static_cast<WindowHandle>(pid) << 32) | static_cast<WindowHandle>(window);
}
Window xWindow(WindowHandle handle) { return static_cast<Window>(handle & 0xffffffffu); }
unsigned long processOf(WindowHandle handle) { return static_cast<unsigned long>(handle >> 32); }

// Xlib's default error handler ends the process; a window that vanished
// between two calls is normal here. Errors of other connections (GTK's) go
// to the handler that was there before.
Display* quietDisplay = nullptr;
XErrorHandler previousHandler = nullptr;
int quietErrors(Display* display, XErrorEvent* error) {
  if (display == quietDisplay) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

class X11Desktop final : public GameDesktop {
 public:
  X11Desktop() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    quietDisplay = display_;
    previousHandler = XSetErrorHandler(quietErrors);
  }
  ~X11Desktop() override {
    if (display_ == nullptr) return;
    XCloseDisplay(display_);
    XSetErrorHandler(previousHandler);
    quietDisplay = nullptr;
  }
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  WindowHandle findGameWindow() override {
    if (display_ == nullptr) return 0;
    return search(DefaultRootWindow(display_), kSearchDepth);
  }

  // Still the window of the same game process.
  bool isGame(WindowHandle handle) {
    const auto pid = gameProcess(xWindow(handle));
    return pid && *pid == processOf(handle);
  }

  // HLAE exists for Windows only; a game process that maps a module of the
  // hook's name (a Windows build under a compatibility layer) counts.
  bool hasHLAE(WindowHandle handle) override { return !hlaeModulePath(handle).empty(); }

  std::string hlaeModulePath(WindowHandle handle) override {
    std::ifstream maps("/proc/" + std::to_string(processOf(handle)) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
      // The mapped file's path is the rest of the line from its first slash.
      const size_t slash = line.rfind('/');
      if (slash != std::string::npos && equalFold(std::string_view(line).substr(slash + 1), kHookModule)) {
        return line.substr(line.find('/'));
      }
    }
    return {};
  }

  bool isMinimised(WindowHandle handle) override {
    const auto state = cardinal(xWindow(handle), "WM_STATE", "WM_STATE");
    return state && *state == IconicState;
  }

  void restore(WindowHandle handle) override {
    if (display_ == nullptr) return;
    XMapRaised(display_, xWindow(handle));
    XSync(display_, False);
  }

  void askForeground(WindowHandle handle) override {
    if (display_ == nullptr) return;
    const Window window = xWindow(handle);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // asked for by the user through a tool
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Without a window manager nobody answers that message.
    XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  bool isForeground(WindowHandle handle) override {
    if (display_ == nullptr) return false;
    const Window window = xWindow(handle);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // The focus may sit on a child of the game's window.
    for (Window w = focus; w != 0 && w != PointerRoot;) {
      if (w == window) return true;
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, w, &root, &parent, &children, &count)) break;
      if (children != nullptr) XFree(children);
      if (parent == root) break;
      w = parent;
    }
    const auto active = cardinal(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", "WINDOW");
    return active && *active == window;
  }

  std::size_t insert(std::span<const keyboardInput> records) override {
    if (display_ == nullptr) return 0;
    std::size_t done = 0;
    while (done < records.size()) {
      const std::size_t played = playBatch(records.subspan(done));
      if (played == 0) break;
      done += played;
    }
    return done;
  }

  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds pause) override { std::this_thread::sleep_for(pause); }

 private:
  Atom atom(const char* name) { return XInternAtom(display_, name, False); }

  // The first 32-bit value of a window's property.
  std::optional<unsigned long> cardinal(Window window, const char* name, const char* type = "CARDINAL") {
    if (display_ == nullptr) return std::nullopt;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, atom(name), 0, 1, False,
                           type == std::string_view("CARDINAL") ? XA_CARDINAL : atom(type), &actualType,
                           &format, &count, &after, &data) != Success) {
      return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (data != nullptr && format == 32 && count >= 1) value = reinterpret_cast<unsigned long*>(data)[0];
    if (data != nullptr) XFree(data);
    return value;
  }

  // The id of the game process owning the window; nothing for other windows.
  std::optional<unsigned long> gameProcess(Window window) {
    if (display_ == nullptr) return std::nullopt;
    const auto pid = cardinal(window, "_NET_WM_PID");
    if (!pid || *pid == 0) return std::nullopt;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(*pid) + "/exe", ec);
    if (ec || !equalFold(exe.filename().string(), kGameExecutable)) return std::nullopt;
    return pid;
  }

  // Front to back: XQueryTree lists children bottom to top.
  WindowHandle search(Window parent, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return 0;
    std::vector<Window> list(children, children + count);
    if (children != nullptr) XFree(children);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display_, *it, &attributes) || attributes.map_state != IsViewable) continue;
      if (const auto pid = gameProcess(*it)) return handleOf(*it, *pid);
      if (depth > 1) {
        if (WindowHandle found = search(*it, depth - 1)) return found;
      }
    }
    return 0;
  }

  std::vector<KeyCode> freeKeycodes() {
    int low = 0, high = 0;
    XDisplayKeycodes(display_, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &perCode);
    std::vector<KeyCode> free;
    for (int code = low; code <= high && map != nullptr; ++code) {
      const KeySym* syms = map + (code - low) * perCode;
      if (std::all_of(syms, syms + perCode, [](KeySym s) { return s == NoSymbol; })) {
        free.push_back(static_cast<KeyCode>(code));
      }
    }
    if (map != nullptr) XFree(map);
    return free;
  }

  static KeySym keysymOf(char32_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
    return 0x01000000 | c;
  }

  // Plays records from the front of `records` while the characters they use
  // fit on the free keycodes; answers how many were played.
  std::size_t playBatch(std::span<const keyboardInput> records) {
    const std::vector<KeyCode> free = freeKeycodes();
    std::map<char32_t, KeyCode> mapped;
    struct Press {
      KeyCode code;
      bool down;
    };
    std::vector<Press> presses;
    std::size_t used = 0;
    char16_t high = 0;  // a high surrogate waiting for its pair
    for (; used < records.size(); ++used) {
      const keyboardInput& r = records[used];
      const bool down = (r.Flags & kKeyUp) == 0;
      if (r.Flags & kKeyScanCode) {
        presses.push_back({static_cast<KeyCode>(r.Scan + 8), down});  // evdev code + 8
      } else if (r.Key == kVirtualKeyReturn) {
        presses.push_back({XKeysymToKeycode(display_, XK_Return), down});
      } else if (r.Flags & kKeyUnicode) {
        char32_t c = r.Scan;
        if (c >= 0xD800 && c <= 0xDBFF) {
          if (down) high = r.Scan;
          continue;  // typed with its low half
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
          if (high == 0) {
            c = 0xFFFD;
          } else {
            c = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (c - 0xDC00);
          }
          if (!down) high = 0;
        }
        auto found = mapped.find(c);
        if (found == mapped.end()) {
          if (mapped.size() == free.size()) break;  // the rest goes in the next batch
          found = mapped.emplace(c, free[mapped.size()]).first;
        }
        presses.push_back({found->second, down});
      }
    }
    // A pair is never split between two batches.
    if (used < records.size() && high != 0) {
      while (used > 0 && (records[used - 1].Flags & kKeyUnicode) && records[used - 1].Scan >= 0xD800 &&
             records[used - 1].Scan <= 0xDBFF) {
        --used;  // its records pressed nothing yet
      }
    }

    for (const auto& [c, code] : mapped) {
      KeySym syms[2] = {keysymOf(c), keysymOf(c)};  // the same with and without Shift
      XChangeKeyboardMapping(display_, code, 2, syms, 1);
    }
    if (!mapped.empty()) {
      XSync(display_, False);
      sleep(kMappingSettle);
    }
    bool ok = true;
    for (const Press& p : presses) {
      ok = XTestFakeKeyEvent(display_, p.code, p.down ? True : False, CurrentTime) && ok;
    }
    XSync(display_, False);
    if (!mapped.empty()) {
      sleep(kKeysSettle);
      for (const auto& [c, code] : mapped) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display_, code, 2, none, 1);
      }
      XSync(display_, False);
    }
    return ok ? used : 0;
  }

  Display* display_;
};

}  // namespace

std::unique_ptr<GameDesktop> systemGameDesktop() { return std::make_unique<X11Desktop>(); }

bool isGameWindow(WindowHandle window) { return X11Desktop().isGame(window); }

}  // namespace kestrum
