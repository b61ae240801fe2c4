// The module's window: a GTK window holding a WebKitGTK web view. GTK runs
// on the thread that opened it; posted operations reach that thread as idle
// callbacks of GLib's default main context.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>

#include "desktop/gtk_module_linux.h"
#include "desktop/gtk_parts_linux.h"
#include "desktop/window_messages.h"

namespace kestrum::gtk {
namespace {

GtkWidget* openWindow = nullptr;           // only touched on the window's thread
const WindowHooks* openHooks = nullptr;    // the same

gboolean runPosted(gpointer) {
  if (openHooks != nullptr) openHooks->runPosted();
  return G_SOURCE_REMOVE;
}

void closed(GtkWidget*, gpointer) {
  openHooks->closing();
  openWindow = nullptr;
  gtk_main_quit();
}

gboolean focusPage(GtkWidget*, GdkEvent*, gpointer view) {
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return FALSE;
}

gboolean noContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

GtkWidget* makeWebView(const std::string& profileFolder) {
  const std::string cache = (std::filesystem::path(profileFolder) / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", profileFolder.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_object_unref(context);  // the view holds it
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), FALSE);
  g_signal_connect(view, "context-menu", G_CALLBACK(noContextMenu), nullptr);
  return view;
}

}  // namespace

void runWindow(const std::string& pageAddress, const std::string& profileFolder,
               const WindowHooks& hooks) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), kInitialWidth, kInitialHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GdkGeometry minimum{};
  minimum.min_width = kMinimumWidth;
  minimum.min_height = kMinimumHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);

  GtkWidget* view = makeWebView(profileFolder);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(focusPage), view);
  g_signal_connect(window, "destroy", G_CALLBACK(closed), nullptr);
  openWindow = window;
  openHooks = &hooks;
  hooks.opened([] { g_idle_add(runPosted, nullptr); },
               [] {
                 if (openWindow != nullptr) gtk_widget_destroy(openWindow);
               });

  gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), pageAddress.c_str());
  hooks.shown();

  gtk_main();
  // The window is gone (the destroy handler told the program); let GTK
  // finish the events of its destruction before the program goes on.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  openHooks = nullptr;
}

}  // namespace kestrum::gtk
