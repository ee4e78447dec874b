/*
 * Splits the text into tokens and lets their number decide which date form it is, then converts
 * each part and checks the whole as a calendar date. The helpers return nullopt on bad input, and
 * one failed part rejects the entire date. The weekday token is skipped unchecked, so a wrong
 * weekday still parses.
 */
#include "common/http_date.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace kavru {

namespace {

std::optional<long long> parse_digits(std::string_view text) {
  // Twelve digits fit a long long. A minus sign, which from_chars would accept, cannot arrive,
  // because date_tokens splits on it.
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<unsigned> month_number(std::string_view name) {
  constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto found = std::ranges::find(months, name);
  if (found == months.end()) return std::nullopt;
  return static_cast<unsigned>(found - months.begin()) + 1;
}

std::vector<std::string_view> date_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  // Runs one step past the end so that the last token is closed too. Neighbouring separators give
  // no empty token: "Nov  6" yields "Nov" and "6".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '-') {
      if (i > start) tokens.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return tokens;
}

// "08:49:37" as seconds into the day.
std::optional<std::chrono::seconds> time_of_day(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  auto hours = parse_digits(text.substr(0, 2));
  auto minutes = parse_digits(text.substr(3, 2));
  auto seconds = parse_digits(text.substr(6, 2));
  // Second 60 is let through for leap seconds and carries into the next minute.
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 60) {
    return std::nullopt;
  }
  // 08:49:37 gives 28800 + 2940 + 37 = 31777.
  return std::chrono::seconds(*hours * 3600 + *minutes * 60 + *seconds);
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text) {
  std::vector<std::string_view> tokens = date_tokens(text);
  std::string_view day_text, month_text, year_text, time_text;
  if (tokens.size() == 6 && tokens[5] == "GMT") {
    day_text = tokens[1], month_text = tokens[2], year_text = tokens[3], time_text = tokens[4];
  } else if (tokens.size() == 5) {
    month_text = tokens[1], day_text = tokens[2], time_text = tokens[3], year_text = tokens[4];
  } else {
    return std::nullopt;
  }
  auto day = parse_digits(day_text);
  auto month = month_number(month_text);
  auto year = parse_digits(year_text);
  auto clock = time_of_day(time_text);
  // The two-character limit keeps the day small enough for std::chrono::day, where a larger number
  // could wrap into a valid one.
  if (!day || !month || !year || !clock || day_text.size() > 2) return std::nullopt;
  // Two-digit years pivot at 70: "94" becomes 1994 and "69" becomes 2069.
  if (year_text.size() == 2) {
    *year += *year < 70 ? 2000 : 1900;
  } else if (year_text.size() != 4) {
    return std::nullopt;
  }
  std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                   std::chrono::month(*month),
                                   std::chrono::day(static_cast<unsigned>(*day))};
  // Catches what the separate parts cannot show, such as 31 February.
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date) + *clock;
}

}  // namespace kavru
