/*
 * Intercepts the back and forward mouse buttons and replays them to the page as JSON event details
 * passed to a script. `on_button()` filters the GTK events and `dispatch()` builds the detail from
 * the event and the state kept between events: held side buttons and the running click count. A
 * press must therefore be dispatched before its release.
 */
#include "shell/gtk/features/side_buttons.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "page_scripts/page_scripts.h"

namespace kavru::gtk {

namespace {

constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

// DOM `buttons` bits of the buttons GDK reports in a modifier state.
unsigned held_buttons(guint state) {
  // GDK numbers the middle button 2 and the right one 3, while the DOM gives right the bit 2 and
  // middle 4, so the masks cross over.
  unsigned buttons = 0;
  if (state & GDK_BUTTON1_MASK) buttons |= 1;
  if (state & GDK_BUTTON3_MASK) buttons |= 2;
  if (state & GDK_BUTTON2_MASK) buttons |= 4;
  return buttons;
}

}  // namespace

std::unique_ptr<SideButtons> SideButtons::attach(const WindowParts& parts) {
  return std::unique_ptr<SideButtons>(new SideButtons(parts.web_view));
}

SideButtons::SideButtons(WebKitWebView* view) : view_(view), view_signals_(view, this) {
  connect_signal<"button-press-event", &SideButtons::on_button>(view, this);
  connect_signal<"button-release-event", &SideButtons::on_button>(view, this);
}

int SideButtons::click_count_for_press(const GdkEventButton& event) {
  int double_click_time = 400;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &double_click_time, nullptr);
  // With a limit of 400 ms, presses of one button at 1000, 1300 and 1800 count 1, 2 and 1. The
  // unsigned subtraction stays right when the 32-bit time wraps.
  bool repeated = event.button == last_button_ &&
                  event.time - last_press_time_ <= static_cast<guint32>(double_click_time);
  click_count_ = repeated ? click_count_ + 1 : 1;
  last_button_ = event.button;
  last_press_time_ = event.time;
  return click_count_;
}

void SideButtons::dispatch(const GdkEventButton& event, Edge edge) {
  const bool press = edge == Edge::press;
  const unsigned bit = event.button == kBackButton ? 8 : 16;
  // A release repeats its press's count, or 1 if no press was seen.
  int click_count = press ? click_count_for_press(event) : std::max(click_count_, 1);
  // Updated before the detail is built: a press includes its own bit, a release no longer does.
  // Back pressed with left held gives 8 | 1 = 9.
  held_mask_ = press ? (held_mask_ | bit) : (held_mask_ & ~bit);

  double zoom = webkit_web_view_get_zoom_level(view_);
  if (zoom <= 0) zoom = 1;
  // Turns view coordinates into page ones: 200 at zoom 1.5 becomes 133. Negative positions become
  // 0.
  auto page_coordinate = [zoom](double value) {
    return std::max(0L, std::lround(std::floor(value / zoom)));
  };
  nlohmann::json detail = {
      {"type", press ? "mousedown" : "mouseup"},
      {"button", event.button == kBackButton ? 3 : 4},
      {"buttons", held_buttons(event.state) | held_mask_},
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
  webkit_web_view_call_async_javascript_function(
      view_, body.data(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments), nullptr,
      nullptr, nullptr, nullptr, nullptr);
}

gboolean SideButtons::on_button(GdkEventButton* event) {
  // FALSE lets the other buttons reach the web view as usual.
  if (event->button != kBackButton && event->button != kForwardButton) return FALSE;
  // GDK follows a second quick press with a double-press event of its own;
  // the press itself was already dispatched, so that one is only swallowed.
  if (event->type == GDK_BUTTON_PRESS) dispatch(*event, Edge::press);
  if (event->type == GDK_BUTTON_RELEASE) dispatch(*event, Edge::release);
  return TRUE;
}

}  // namespace kavru::gtk
