#include "shell/gtk/performance_tuning.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace kavru::gtk {

namespace {

// Kernel drivers that expose a render node without a GPU behind it.
bool is_software_driver(const std::string& driver) {
  return driver == "vgem" || driver == "vkms" || driver.empty();
}

std::string render_node_driver(const std::filesystem::path& node) {
  std::error_code error;
  auto target = std::filesystem::read_symlink("/sys/class/drm" / node.filename() / "device/driver",
                                              error);
  return error ? std::string() : target.filename().string();
}

}  // namespace

Renderer detect_renderer() {
  const char* forced_software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced_software && std::strcmp(forced_software, "0") != 0 && *forced_software)
    return Renderer::software;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) != 0) continue;
    if (!is_software_driver(render_node_driver(entry.path()))) return Renderer::hardware;
  }
  return Renderer::software;
}

void apply_process_tuning(Renderer renderer) {
  // Overlay scrollbars fade in and out on timers: seconds of CPU after every
  // load when drawn in software, for a till that never needs them hidden.
  // The web processes inherit this, so their scrollbars follow. Values the
  // user set are kept.
  setenv("GTK_OVERLAY_SCROLLING", "0", 0);
  // GTK probes GL when it opens the display, which loads the software GL
  // driver (and its compiler) only to choose visuals; without a GPU the web
  // view paints without GL (see tune_web_view), so the probe buys nothing.
  // WebKit asks GTK for GL once more when the first view appears, unless
  // compositing is off for the whole process; with GL disabled that question
  // only ends in a warning on stderr at every start.
  if (renderer == Renderer::software) {
    setenv("GDK_GL", "disable", 0);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // WebKit also opens an EGL display here, only to ask for a render node
    // and GPU buffer sharing that a view painting without compositing never
    // uses (WEBKIT_DISABLE_DMABUF_RENDERER and WEBKIT_WEB_RENDER_DEVICE_FILE
    // would keep the driver out: 12 MiB less). It stays: without that delay
    // the page's first script runs before the theme follower's first
    // reading of the desktop's appearance arrives (bench/docs/FINDINGS.md).
  }
}

void tune_web_view(WebKitWebView* view, Renderer renderer) {
  // Without a GPU, compositing draws every frame through software GL (and a
  // cold shader cache holds the first frame back by seconds); painting
  // directly shows the page sooner and keeps the cores idle after load.
  if (renderer == Renderer::software) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace kavru::gtk
