/*
 * Turns a daily time span written as two clock times into minutes after midnight, and tells
 * whether a given minute falls inside it, the start counting as inside and the end as outside.
 */
#include "common/quiet_window.h"

namespace kavru {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "HH:MM" at the start of `text`; -1 when it is not one.
int minute_of(std::string_view text) {
  // The length test comes first because the indexing below relies on five characters.
  if (text.size() != 5 || text[2] != ':') return -1;
  for (std::size_t i : {0u, 1u, 3u, 4u}) {
    if (!is_digit(text[i])) return -1;
  }
  const int hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
  if (hours > 23 || minutes > 59) return -1;
  return hours * 60 + minutes;
}

}  // namespace

bool in_quiet_window(const QuietWindow& window, int minute_of_day) {
  if (window.start_minute == window.end_minute) return false;
  if (window.start_minute < window.end_minute) {
    return minute_of_day >= window.start_minute && minute_of_day < window.end_minute;
  }
  // For 23:00-05:00, held as 1380 and 300, minute 1410 passes the first test, 120 the second, and
  // 720 neither.
  return minute_of_day >= window.start_minute || minute_of_day < window.end_minute;
}

Result<QuietWindow> parse_quiet_window(std::string_view text) {
  const auto dash = text.find('-');
  const int start = dash == std::string_view::npos ? -1 : minute_of(text.substr(0, dash));
  const int end = dash == std::string_view::npos ? -1 : minute_of(text.substr(dash + 1));
  if (start < 0 || end < 0 || start == end) {
    return Error{"a time of day from and to, as 03:00-05:00, not \"" + std::string(text) + "\""};
  }
  return QuietWindow{start, end};
}

}  // namespace kavru
