#pragma once
// The back and forward side buttons never reach the web view: the page gets a
// synthetic mouse event for each press and release instead.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class SideButtons {
 public:
  // Takes the side buttons of the web view of `parts`, which must outlive
  // the result.
  static std::unique_ptr<SideButtons> attach(const WindowParts& parts);

 private:
  explicit SideButtons(WebKitWebView* view);
  gboolean on_button(GdkEventButton* event);
  int click_count_for_press(const GdkEventButton& event);
  enum class Edge { press, release };
  void dispatch(const GdkEventButton& event, Edge edge);

  WebKitWebView* view_;
  unsigned held_mask_ = 0;  // DOM `buttons` bits of the side buttons held now
  unsigned last_button_ = 0;
  guint32 last_press_time_ = 0;
  int click_count_ = 0;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
