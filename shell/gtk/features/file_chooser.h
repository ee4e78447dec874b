#pragma once
// The file chooser of a file input, and the page-side hint that says whether
// the input asks for folders.
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class FileChooser {
 public:
  // Serves the file inputs of the web view of `parts`; the window must outlive
  // the result.
  static std::unique_ptr<FileChooser> attach(const WindowParts& parts);

 private:
  explicit FileChooser(const WindowParts& parts);
  gboolean on_run_file_chooser(WebKitFileChooserRequest* request);
  void on_file_input_hint(WebKitJavascriptResult* result);

  WindowParts parts_;
  bool folder_input_hint_ = false;  // whether the input opened last asks for folders
  SignalScope view_signals_;
  SignalScope content_signals_;
};

}  // namespace kavru::gtk
