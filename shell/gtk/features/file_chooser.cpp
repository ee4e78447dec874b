/*
 * Answers a page's file input with GTK's native dialog. A script added to the top frame pairs with
 * a message handler whose message on_file_input_hint keeps as a flag, and on_run_file_chooser
 * reads that flag to pick a folder or a file dialog. The dialog does not block: its response
 * handler hands the chosen paths to WebKit later. A hint must therefore arrive before the request
 * it belongs to.
 */
#include "shell/gtk/features/file_chooser.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/callback_boundary.h"
#include "page_scripts/bridge_names.h"
#include "page_scripts/page_scripts.h"
#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

namespace {

// Held by the chooser's response handler from the moment the chooser shows
// until it answers.
struct FileChoice {
  GObjectPtr<WebKitFileChooserRequest> request;
  GObjectPtr<GtkFileChooserNative> chooser;
};

void on_file_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  at_boundary("the file chooser", [&] {
    // Takes back the ownership released when the signal was connected, so both references are
    // dropped at the end whichever branch runs.
    std::unique_ptr<FileChoice> choice(static_cast<FileChoice*>(data));
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      std::vector<const char*> paths;
      for (GSList* it = files; it; it = it->next) paths.push_back(static_cast<char*>(it->data));
      // WebKit expects a null-terminated array: two files make three entries. The strings still
      // belong to the list, which is freed only after the call.
      paths.push_back(nullptr);
      webkit_file_chooser_request_select_files(choice->request.get(), paths.data());
      g_slist_free_full(files, g_free);
    } else {
      // Closing the dialog also ends here, so the request does not go unanswered.
      webkit_file_chooser_request_cancel(choice->request.get());
    }
  });
}

}  // namespace

std::unique_ptr<FileChooser> FileChooser::attach(const WindowParts& parts) {
  return std::unique_ptr<FileChooser>(new FileChooser(parts));
}

FileChooser::FileChooser(const WindowParts& parts)
    : parts_(parts),
      view_signals_(parts.web_view, this),
      content_signals_(webkit_web_view_get_user_content_manager(parts.web_view), this) {
  WebKitWebView* view = parts.web_view;
  connect_signal<"run-file-chooser", &FileChooser::on_run_file_chooser>(view, this);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const std::string handler(kFileInputHandler);
  // Connected before the registration below, so that no message arrives without a listener. The
  // handler's name is the signal's detail and keeps other handlers' messages out.
  connect_signal<"script-message-received", &FileChooser::on_file_input_hint>(content, this,
                                                                              handler.c_str());
  webkit_user_content_manager_register_script_message_handler(content, handler.c_str());
  const std::string hint(file_input_hint_script());
  WebKitUserScript* script =
      webkit_user_script_new(hint.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void FileChooser::on_file_input_hint(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* kind = jsc_value_to_string(value);
  // Another string clears the flag, while a message that is no string leaves it as it was.
  folder_input_hint_ = g_strcmp0(kind, "folders") == 0;
  g_free(kind);
}

// A folder chosen for a folder input is passed as it is: the view walks it
// and hands the page every file inside.
gboolean FileChooser::on_run_file_chooser(WebKitFileChooserRequest* request) {
  // Read and cleared in one step: a folder hint serves one dialog, and a following request without
  // a hint opens the file dialog.
  const bool folders = std::exchange(folder_input_hint_, false);
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, parts_.window,
      folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
  if (const auto& observe = parts_.test_observer) {
    observe("file-chooser", {{"folders", folders}, {"multiple", multiple}});
  }
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  }
  auto choice =
      std::make_unique<FileChoice>(FileChoice{GObjectPtr<WebKitFileChooserRequest>::retain(request),
                                              GObjectPtr<GtkFileChooserNative>::adopt(chooser)});
  // From here the response handler owns the choice, whose references keep the request and the
  // dialog alive after this method returns.
  g_signal_connect(chooser, "response", G_CALLBACK(on_file_chooser_response), choice.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  // TRUE tells WebKit that the request is taken care of; FALSE would bring up its own dialog.
  return TRUE;
}

}  // namespace kavru::gtk
