// GTK's file chooser for the folder and save dialogs. The dialog gets no
// parent and is not modal, and runs its own main loop until answered, so the
// program's window stays usable while it is open.
#include <gtk/gtk.h>

#include "desktop/window.h"
#include "desktop/window_bridge.h"

namespace kestrum {
namespace {

struct Waiting {
  GMainLoop* loop;
  int response = GTK_RESPONSE_CANCEL;
};

void answered(GtkDialog*, int response, gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  waiting->response = response;
  g_main_loop_quit(waiting->loop);
}

Result<std::string> runChooser(GtkWidget* dialog) {
  Waiting waiting{g_main_loop_new(nullptr, FALSE)};
  g_signal_connect(dialog, "response", G_CALLBACK(answered), &waiting);
  gtk_widget_show_all(dialog);
  g_main_loop_run(waiting.loop);
  g_main_loop_unref(waiting.loop);

  Result<std::string> answer = fail(dialogCancelled());
  if (waiting.response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      answer = std::string(name);
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  return answer;
}

}  // namespace

Result<std::string> showFolderChooser(const std::string& title, const std::string& startFolder) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Отмена", GTK_RESPONSE_CANCEL,
      "Выбрать", GTK_RESPONSE_ACCEPT, nullptr);
  if (!startFolder.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), startFolder.c_str());
  }
  return runChooser(dialog);
}

Result<std::string> showSaveDialog(const std::string& title, const std::string& suggestedName,
                                   const std::string& typeName, const std::string& extension) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "Отмена", GTK_RESPONSE_CANCEL,
      "Сохранить", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggestedName.c_str());
  if (!extension.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, typeName.c_str());
    gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  }
  return runChooser(dialog);
}

}  // namespace kestrum
