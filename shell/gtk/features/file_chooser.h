#pragma once
// The file chooser of a file input, and the page-side hint that says whether
// the input asks for folders.
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class MainWindow;

class FileChooser {
 public:
  // Serves the file inputs of `window`'s web view; `window` must outlive
  // the result.
  static std::unique_ptr<FileChooser> attach(MainWindow& window);

 private:
  explicit FileChooser(MainWindow& window);
  gboolean on_run_file_chooser(WebKitFileChooserRequest* request);
  void on_file_input_hint(WebKitJavascriptResult* result);

  MainWindow& window_;
  bool folder_input_hint_ = false;  // whether the input opened last asks for folders
  SignalScope view_signals_;
  SignalScope content_signals_;
};

}  // namespace kavru::gtk
