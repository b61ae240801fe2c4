#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "desktop/error_box.h"

namespace kestrum {
namespace {

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace

void showError(const std::string& message) {
  // Standard error always: a script or a terminal sees the message too.
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (!hasDisplay() || !gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                          "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), "CS2 Kestrum");
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace kestrum
