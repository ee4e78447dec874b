#pragma once
// Where the web view keeps website data, and the settings no window option
// decides.
#include <webkit2/webkit2.h>

#include <string>

#include "config/window_config.h"
#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

// A web context whose website data (cookies, local storage, caches) lives in
// the per-user data and cache folders of `identifier`, and which never lets a
// download start.
GObjectPtr<WebKitWebContext> make_web_context(const std::string& identifier);

// Waits until the network side has answered for the stored website data, so
// that what the page stored last is on disk before the process ends.
void flush_website_data(WebKitWebContext* context);

// Web view settings that no window option decides.
void apply_web_view_settings(WebKitWebView* web_view, const WindowConfig& config);
// Given to the view when it is made: media may play without a user gesture.
GObjectPtr<WebKitWebsitePolicies> make_website_policies();

}  // namespace kavru::gtk
