#pragma once
// What a page may send to the receipt printer itself: raw ESC/POS bytes, at
// most kRawJobLimit per call, and the cash drawer's pulse.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru::printing {

// A receipt of ESC/POS commands is a few KiB; a logo bitmap a few tens.
inline constexpr std::size_t kRawJobLimit = 64 * 1024;

// The drawer connector's pins that can fire a drawer: pin 2 (the usual
// one) or pin 5 (a second drawer).
enum class DrawerPin { pin2, pin5 };

// ESC p m t1 t2: a 50 ms pulse on the pin (m = 0 for pin 2, 1 for pin 5),
// then 500 ms off, within what drawer solenoids are made for. The printer
// runs it in turn with what it prints, so one stopped by its paper or its
// cover holds it back.
std::string drawer_pulse(DrawerPin pin);

// DLE DC4 1 m t: the real-time pulse, run as soon as it arrives, even by a
// printer that is offline for want of paper or with its cover open: 100 ms
// on the pin (t = 1, in units of 100 ms), then 100 ms off.
std::string realtime_drawer_pulse(DrawerPin pin);

// The pin named by the page's number (2 or 5).
Result<DrawerPin> drawer_pin(long long number);

// Empty or over kRawJobLimit is an error with the text the page sees.
Result<void> check_raw_job(std::string_view bytes);

}  // namespace kavru::printing
