#include "shell/gtk/window_icons.h"

#include <vector>

#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk {

namespace {

// Every size of the icon, so that docks and task switchers need not scale the
// smallest one up. The bytes are compiled in and live for the whole run, so
// the images share them instead of copying.
std::vector<GObjectPtr<GdkPixbuf>> window_icons(const AppContext& context) {
  std::vector<GObjectPtr<GdkPixbuf>> icons;
  for (const WindowIconImage& image : context.window_icons) {
    icons.push_back(GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, image.size,
                                 image.size, image.size * 4, nullptr, nullptr)));
  }
  return icons;
}

}  // namespace

void set_window_icons(GtkWindow* window, const AppContext& context) {
  auto icons = window_icons(context);
  GList* list = nullptr;
  for (const auto& icon : icons) list = g_list_append(list, icon.get());
  // The window takes its own references to every image in the list.
  gtk_window_set_icon_list(window, list);
  g_list_free(list);
}

}  // namespace kavru::gtk
