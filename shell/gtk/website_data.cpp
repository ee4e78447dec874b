#include "shell/gtk/website_data.h"

#include <string>

#include "common/callback_boundary.h"

namespace kavru::gtk {

namespace {

std::string user_folder(const char* base, const std::string& identifier) {
  char* path = g_build_filename(base, identifier.c_str(), nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

// The program never downloads: every download is cancelled before it has a
// destination, so nothing reaches the download folder.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  at_boundary("download-started", [&] {
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* refused, gchar*, gpointer) -> gboolean {
                       return at_boundary(
                           "decide-destination",
                           [&]() -> gboolean {
                             webkit_download_cancel(refused);
                             return TRUE;
                           },
                           [] { return TRUE; });
                     }),
                     nullptr);
    webkit_download_cancel(download);
  });
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(const std::string& identifier) {
  const std::string data = user_folder(g_get_user_data_dir(), identifier);
  const std::string cache = user_folder(g_get_user_cache_dir(), identifier);
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  // Cookies are kept only in memory unless given a store of their own.
  const std::string cookies = user_folder(data.c_str(), "cookies.sqlite");
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  auto context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  g_signal_connect(context.get(), "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

void apply_web_view_settings(WebKitWebView* web_view, const WindowConfig& config) {
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  g_object_set(settings, "enable-developer-extras", FALSE, "enable-javascript",
               !config.javascript_disabled, "enable-back-forward-navigation-gestures", FALSE,
               "enable-tabs-to-links", TRUE, "media-playback-requires-user-gesture", FALSE,
               "enable-fullscreen", TRUE, "enable-media-stream", TRUE, nullptr);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
}

void flush_website_data(WebKitWebContext* context) {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
  // The answer may come after the time-out, when this function has returned
  // and the loop is no longer run: the answer holds a reference of its own.
  struct Wait {
    GMainLoop* loop;
    guint timeout = 0;  // 0 once the time-out has fired: GLib removed it then
  } wait{g_main_loop_new(nullptr, FALSE)};
  webkit_website_data_manager_fetch(
      manager, WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer waiting) {
        at_boundary("the website data flush", [&] {
          GList* records = webkit_website_data_manager_fetch_finish(
              WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
          g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        });
        g_main_loop_quit(static_cast<GMainLoop*>(waiting));
        g_main_loop_unref(static_cast<GMainLoop*>(waiting));
      },
      g_main_loop_ref(wait.loop));
  wait.timeout = g_timeout_add_seconds(
      5,
      +[](gpointer data) -> gboolean {
        auto* waiting = static_cast<Wait*>(data);
        waiting->timeout = 0;
        at_boundary("the website data flush", [&] { g_main_loop_quit(waiting->loop); });
        return G_SOURCE_REMOVE;
      },
      &wait);
  g_main_loop_run(wait.loop);
  if (wait.timeout) g_source_remove(wait.timeout);
  g_main_loop_unref(wait.loop);
}

GObjectPtr<WebKitWebsitePolicies> make_website_policies() {
  // Autoplay of media with sound is a policy of the view, not a setting.
  return GObjectPtr<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

}  // namespace kavru::gtk
