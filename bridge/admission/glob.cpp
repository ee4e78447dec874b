#include "bridge/admission/glob.h"

#include <optional>

namespace kavru {

namespace {

// Matches `c` against the bracket expression starting at pattern[start] ('[').
// Returns the index just past the closing ']' and whether `c` matched, or
// nullopt when the bracket is not closed (then '[' is an ordinary character).
struct BracketResult {
  std::size_t end;
  bool matched;
};

std::optional<BracketResult> match_bracket(std::string_view pattern, std::size_t start, char c) {
  std::size_t i = start + 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  bool matched = false;
  bool first = true;
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    char low = pattern[i];
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      i += 3;
    } else {
      i += 1;
    }
    if (low <= c && c <= high) matched = true;
  }
  if (i >= pattern.size()) return std::nullopt;
  return BracketResult{i + 1, matched != negated};
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtracking point for the last `*`.
  std::size_t p = 0, t = 0;
  std::optional<std::size_t> star_p, star_t;
  while (t < text.size()) {
    if (p < pattern.size()) {
      char pc = pattern[p];
      if (pc == '*') {
        star_p = ++p;
        star_t = t;
        continue;
      }
      if (pc == '?') {
        ++p;
        ++t;
        continue;
      }
      if (pc == '[') {
        if (auto bracket = match_bracket(pattern, p, text[t])) {
          if (bracket->matched) {
            p = bracket->end;
            ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else if (pc == text[t]) {
        ++p;
        ++t;
        continue;
      }
    }
    if (!star_p) return false;
    p = *star_p;
    t = ++*star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kavru
