// The back and forward side buttons never reach the web view: the page gets a
// synthetic mouse event for each press and release instead.
#include <algorithm>
#include <cmath>

#include "common/callback_boundary.h"
#include "page_scripts/page_scripts.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

// GDK's numbers; the page is given 3 and 4 for the same buttons.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

// DOM `buttons` bits of the buttons GDK reports in a modifier state.
unsigned held_buttons(guint state) {
  // GDK counts the middle button as 2 and the right as 3, while the DOM gives right bit 2 and
  // middle bit 4, hence the crossed order. Left and right together give 3. The side buttons are
  // not covered here, so dispatch adds them from held_mask.
  unsigned buttons = 0;
  if (state & GDK_BUTTON1_MASK) buttons |= 1;
  if (state & GDK_BUTTON3_MASK) buttons |= 2;
  if (state & GDK_BUTTON2_MASK) buttons |= 4;
  return buttons;
}

int click_count_for_press(SideButtonState& state, const GdkEventButton& event) {
  // Stays at 400 ms if the setting cannot be read.
  int double_click_time = 400;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &double_click_time, nullptr);
  // The gap runs from the previous press, not the first. With 400 ms, presses of one button at
  // 1000, 1300 and 1900 count 1, 2 and 1; a press of the other button also starts again at 1.
  bool repeated = event.button == state.last_button &&
                  event.time - state.last_press_time <= static_cast<guint32>(double_click_time);
  state.click_count = repeated ? state.click_count + 1 : 1;
  state.last_button = event.button;
  state.last_press_time = event.time;
  return state.click_count;
}

void dispatch(MainWindow& window, const GdkEventButton& event, bool press) {
  SideButtonState& state = window.side_buttons();
  const unsigned bit = event.button == kBackButton ? 8 : 16;
  // A release repeats the count of the latest press, or 1 if no press was seen.
  int click_count = press ? click_count_for_press(state, event) : std::max(state.click_count, 1);
  // Updated before the event is built, so a press includes its own bit and a release does not:
  // back down gives 8, forward down as well 24, back up 16.
  state.held_mask = press ? (state.held_mask | bit) : (state.held_mask & ~bit);

  double zoom = webkit_web_view_get_zoom_level(window.web_view());
  // Guards the division below, which turns view coordinates into page pixels: 301 at zoom 1.5
  // becomes 200. Negative positions, as when a button is released outside the view, become 0.
  if (zoom <= 0) zoom = 1;
  auto page_coordinate = [zoom](double value) {
    return std::max(0L, std::lround(std::floor(value / zoom)));
  };
  nlohmann::json detail = {
      {"type", press ? "mousedown" : "mouseup"},
      {"button", event.button == kBackButton ? 3 : 4},
      {"buttons", held_buttons(event.state) | state.held_mask},
      {"x", page_coordinate(event.x)},
      {"y", page_coordinate(event.y)},
      {"clickCount", click_count},
      {"ctrlKey", (event.state & GDK_CONTROL_MASK) != 0},
      {"metaKey", (event.state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0},
      {"shiftKey", (event.state & GDK_SHIFT_MASK) != 0},
      {"altKey", (event.state & GDK_MOD1_MASK) != 0},
  };
  const std::string json = detail.dump();
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "detail", "s", json.c_str());
  const std::string_view body = side_button_event_script();
  // Runs in the page's own script world and with no callback, so a failure in the script goes
  // unnoticed here.
  webkit_web_view_call_async_javascript_function(
      window.web_view(), body.data(), static_cast<gssize>(body.size()),
      g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
  return at_boundary("button-press-event", [&]() -> gboolean {
    // FALSE lets other buttons go on to the web view; TRUE below stops the signal before WebKit's
    // own handler.
    if (event->button != kBackButton && event->button != kForwardButton) return FALSE;
    auto& window = *static_cast<MainWindow*>(self);
    // GDK follows a second quick press with a double-press event of its own;
    // the press itself was already dispatched, so that one is only swallowed.
    if (event->type == GDK_BUTTON_PRESS) dispatch(window, *event, true);
    if (event->type == GDK_BUTTON_RELEASE) dispatch(window, *event, false);
    return TRUE;
  });
}

}  // namespace

// One handler serves both signals and tells them apart by event type. It receives a bare pointer,
// so the window must outlive these connections.
void install_side_buttons(MainWindow& window) {
  g_signal_connect(window.web_view(), "button-press-event", G_CALLBACK(on_button), &window);
  g_signal_connect(window.web_view(), "button-release-event", G_CALLBACK(on_button), &window);
}

}  // namespace kavru::gtk
