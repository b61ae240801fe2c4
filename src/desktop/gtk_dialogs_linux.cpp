// The module's dialogs: GTK's file chooser for the folder and save dialogs,
// and the error box. A file chooser gets no parent and is not modal, and
// runs its own main loop until answered, so the program's window stays
// usable while it is open.
#include <gtk/gtk.h>

#include "desktop/gtk_module_linux.h"
#include "desktop/gtk_parts_linux.h"
#include "desktop/window_messages.h"

namespace kestrum::gtk {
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

Choice runChooser(GtkWidget* dialog, std::string& chosen) {
  Waiting waiting{g_main_loop_new(nullptr, FALSE)};
  g_signal_connect(dialog, "response", G_CALLBACK(answered), &waiting);
  gtk_widget_show_all(dialog);
  g_main_loop_run(waiting.loop);
  g_main_loop_unref(waiting.loop);

  Choice choice = Choice::cancelled;
  if (waiting.response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = name;
      choice = Choice::accepted;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  return choice;
}

}  // namespace

bool open() { return gtk_init_check(nullptr, nullptr); }

Choice chooseFolder(const ChooserWords& words, const std::string& startFolder, std::string& chosen) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      words.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, words.cancel.c_str(),
      GTK_RESPONSE_CANCEL, words.accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  if (!startFolder.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), startFolder.c_str());
  }
  return runChooser(dialog, chosen);
}

Choice chooseSaveFile(const ChooserWords& words, const std::string& suggestedName,
                      const std::string& typeName, const std::string& extension, std::string& chosen) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      words.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, words.cancel.c_str(),
      GTK_RESPONSE_CANCEL, words.accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggestedName.c_str());
  if (!extension.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, typeName.c_str());
    gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  }
  return runChooser(dialog, chosen);
}

void showErrorBox(const std::string& message) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                          "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), kWindowTitle);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace kestrum::gtk
