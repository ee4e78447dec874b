// What the window allows the page: navigation stays in the window, nothing
// opens a second window or downloads, dialogs answer at once, and only the POS
// application may use the camera and microphone.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/app_config.h"
#include "local_content/allowed_origin.h"
#include "shell/callback_boundary.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"
#include "window_scripts.h"

namespace kavru::gtk {

namespace {

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return false;
  char* disposition = nullptr;
  GHashTable* params = nullptr;
  bool attachment = soup_message_headers_get_content_disposition(headers, &disposition, &params) &&
                    disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  if (params) g_hash_table_destroy(params);
  return attachment;
}

// A file dropped onto a view opens it through a navigation to file://. Drops
// never reach the view, but a file address is refused all the same unless it
// is where the window started.
bool is_refused_file_navigation(MainWindow& window, WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0) return false;
  const char* current = webkit_web_view_get_uri(window.web_view());
  return !(current && g_ascii_strncasecmp(current, "file:", 5) == 0);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer self) {
  return at_boundary("decide-policy", [&]() -> gboolean {
    auto& window = *static_cast<MainWindow*>(self);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        if (is_refused_file_navigation(window, WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
          webkit_policy_decision_ignore(decision);
        } else {
          webkit_policy_decision_use(decision);
        }
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        bool displayable =
            webkit_response_policy_decision_is_mime_type_supported(response_decision) &&
            !is_attachment(webkit_response_policy_decision_get_response(response_decision));
        if (displayable) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);  // the current page stays
        }
        return TRUE;
      }
    }
    return FALSE;
  });
}

// Answering "create" with no view means no window opens and window.open()
// yields null.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return at_boundary("create", []() -> GtkWidget* { return nullptr; });
}

// Handled in every case, also when answering failed: WebKit's own handler
// would open a dialog of its own.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  return at_boundary(
      "script-dialog",
      [&]() -> gboolean {
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
          case WEBKIT_SCRIPT_DIALOG_ALERT:
            break;
          case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
          case WEBKIT_SCRIPT_DIALOG_PROMPT:
            break;  // no text set: the prompt yields null
          case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
        }
        return TRUE;
      },
      [] { return TRUE; });
}

// Camera and microphone are granted without asking, but only to the POS
// application itself: any other page the window may have been navigated to is
// refused. Screen capture comes as a user-media request too and is refused to
// every page: a page that could read the screen could read other programs.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  return at_boundary(
      "permission-request",
      [&]() -> gboolean {
        bool granted = false;
        if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
            !webkit_user_media_permission_is_for_display_device(
                WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))) {
          const char* page_uri = webkit_web_view_get_uri(view);
          const std::string pos = allowed_origin(pos_url());
          granted = page_uri && pos != "null" && allowed_origin(page_uri) == pos;
        }
        if (granted) {
          webkit_permission_request_allow(request);
        } else {
          webkit_permission_request_deny(request);
        }
        return TRUE;
      },
      [&] {
        webkit_permission_request_deny(request);
        return TRUE;
      });
}

struct FileChoice {
  WebKitFileChooserRequest* request;
  GtkFileChooserNative* chooser;
};

void on_file_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  at_boundary("the file chooser", [&] {
    auto* choice = static_cast<FileChoice*>(data);
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      std::vector<const char*> paths;
      for (GSList* it = files; it; it = it->next) paths.push_back(static_cast<char*>(it->data));
      paths.push_back(nullptr);
      webkit_file_chooser_request_select_files(choice->request, paths.data());
      g_slist_free_full(files, g_free);
    } else {
      webkit_file_chooser_request_cancel(choice->request);
    }
    g_object_unref(choice->request);
    g_object_unref(choice->chooser);
    delete choice;
  });
}

void on_file_input_hint(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  at_boundary("the file input hint", [&] {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* kind = jsc_value_to_string(value);
    static_cast<MainWindow*>(self)->folder_input_hint() = g_strcmp0(kind, "folders") == 0;
    g_free(kind);
  });
}

// A folder chosen for a folder input is passed as it is: the view walks it
// and hands the page every file inside.
gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
  return at_boundary("run-file-chooser", [&]() -> gboolean {
    auto& window = *static_cast<MainWindow*>(self);
    const bool folders = std::exchange(window.folder_input_hint(), false);
    const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        nullptr, window.window(),
        folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
    if (const auto& observe = window.shell().start.test_observer) {
      observe("file-chooser", {{"folders", folders}, {"multiple", multiple}});
    }
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    }
    auto* choice = new FileChoice{WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), chooser};
    g_signal_connect(chooser, "response", G_CALLBACK(on_file_chooser_response), choice);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    return TRUE;
  });
}

}  // namespace

void install_page_policies(MainWindow& window) {
  WebKitWebView* view = window.web_view();
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &window);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &window);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), &window);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), &window);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-received::kavruFileInput",
                   G_CALLBACK(on_file_input_hint), &window);
  webkit_user_content_manager_register_script_message_handler(content, "kavruFileInput");
  const std::string hint(window_scripts::file_input_hint_script());
  WebKitUserScript* script = webkit_user_script_new(
      hint.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace kavru::gtk
