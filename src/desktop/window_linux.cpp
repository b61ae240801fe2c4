// The window on Linux: a GTK window holding a WebKitGTK web view. GTK runs
// on the thread that called launchWindow; posted operations reach it as idle
// callbacks of GLib's default main context.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>

#include "desktop/instance_lock_linux.h"
#include "desktop/window.h"
#include "desktop/window_bridge.h"
#include "desktop/window_messages.h"
#include "update/update_install.h"

namespace kestrum {
namespace {

// The web view's profile (storage and cache) lies in the data folder, so
// that -data moves it too.
constexpr char kProfileFolder[] = "WebKitGTK";

GtkWidget* openWindow = nullptr;  // only touched on the window's thread

gboolean runPosted(gpointer) {
  runPostedOperations();
  return G_SOURCE_REMOVE;
}

void closed(GtkWidget*, gpointer) {
  closeWindowBridge();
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

GtkWidget* makeWebView(const std::string& dataDir) {
  const std::string profile = (std::filesystem::path(dataDir) / kProfileFolder).string();
  const std::string cache = (std::filesystem::path(profile) / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", profile.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_object_unref(context);  // the view holds it
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), FALSE);
  g_signal_connect(view, "context-menu", G_CALLBACK(noContextMenu), nullptr);
  return view;
}

}  // namespace

Status launchWindow(const std::string& pageAddress, const std::string& dataDir,
                    const std::string& readyEvent, const std::string& cleanupDir) {
  InstanceLock lock;
  KESTRUM_TRY(lock.take());
  if (!gtk_init_check(nullptr, nullptr)) return fail(std::string(kNoDisplay));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), kInitialWidth, kInitialHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GdkGeometry minimum{};
  minimum.min_width = kMinimumWidth;
  minimum.min_height = kMinimumHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);

  GtkWidget* view = makeWebView(dataDir);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(focusPage), view);
  g_signal_connect(window, "destroy", G_CALLBACK(closed), nullptr);
  openWindow = window;
  openWindowBridge([] { g_idle_add(runPosted, nullptr); },
                   [] {
                     if (openWindow != nullptr) gtk_widget_destroy(openWindow);
                   });

  gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), pageAddress.c_str());
  finishInstalledUpdate(cleanupDir, readyEvent);

  gtk_main();
  // The window is gone (the destroy handler closed the bridge); let GTK
  // finish the events of its destruction before the lock is released.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return {};
}

}  // namespace kestrum
