// A stand-in for CS2's Linux client, built as an executable named "cs2": one
// hidden and one visible X window, both marked with the process id as the
// game's are, and a log of the keys the visible one receives, one line each:
// "window <id>" once it is shown, then "console" for the console key,
// "enter", or "U+XXXX" for a character. A second argument names a file the
// process maps, as a game with HLAE maps the hook module.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  if (argc == 3) {
    const int module = open(argv[2], O_RDONLY);
    if (module < 0 || mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, module, 0) == MAP_FAILED) return 4;
  }
  FILE* log = std::fopen(argv[1], "w");
  Display* display = XOpenDisplay(nullptr);
  if (log == nullptr || display == nullptr) return 3;
  const Window root = DefaultRootWindow(display);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  const long pid = getpid();
  Window windows[2];
  for (Window& w : windows) {
    w = XCreateSimpleWindow(display, root, 20, 20, 640, 400, 0, 0, 0);
    XChangeProperty(display, w, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  const Window shown = windows[0];  // windows[1] stays hidden, above it in the stack
  XStoreName(display, shown, "Counter-Strike 2 stand-in");
  XSelectInput(display, shown, KeyPressMask | StructureNotifyMask);
  XMapWindow(display, shown);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      std::fprintf(log, "window %lu\n", shown);
    } else if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
    } else if (event.type == KeyPress) {
      const KeySym sym = XLookupKeysym(&event.xkey, 0);
      if (event.xkey.keycode == 49) {
        std::fprintf(log, "console\n");
      } else if (sym == XK_Return) {
        std::fprintf(log, "enter\n");
      } else {
        std::fprintf(log, "U+%04lX\n", sym >= 0x01000000 ? sym & 0xFFFFFF : sym);
      }
    }
    std::fflush(log);
  }
}
