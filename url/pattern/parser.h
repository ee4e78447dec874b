#pragma once
// The pattern syntax of URL patterns: tokens, parts, and the two things made
// from a part list (the regular expression that matches, and the normalized
// pattern text). Works on code points; a PatternError reports bad syntax.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kavru::url {

// Thrown inside the compiler only; the public interface turns it into an error value.
struct PatternError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class TokenType {
  open,
  close,
  regexp,
  name,
  character,
  escaped_char,
  other_modifier,
  asterisk,
  end,
  invalid_char
};
struct Token {
  TokenType type;
  std::size_t index;  // code point index of the token in the input
  std::u32string value;
};
// `strict` rejects malformed input; `lenient` keeps it as invalid-char tokens so
// that the constructor string parser can still find component boundaries.
enum class TokenizePolicy { strict, lenient };
std::vector<Token> tokenize(std::u32string_view input, TokenizePolicy policy);

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class Modifier { none, optional, zero_or_more, one_or_more };
struct Part {
  PartType type = PartType::fixed_text;
  std::u32string value;
  Modifier modifier = Modifier::none;
  std::u32string name;
  std::u32string prefix;
  std::u32string suffix;
};

struct PatternOptions {
  std::u32string delimiter;  // empty or one code point
  std::u32string prefix;     // empty or one code point
  bool ignore_case = false;
};
PatternOptions default_options();
PatternOptions hostname_options();
PatternOptions pathname_options();

// Canonicalizes a fixed piece of pattern text for its component; throws
// PatternError when the text can never be part of that component.
using EncodingCallback = std::function<std::u32string(std::u32string_view)>;

std::vector<Part> parse_pattern_string(std::u32string_view input, const PatternOptions& options,
                                       const EncodingCallback& encode);

struct RegexpAndNames {
  std::u32string regexp;  // in the standard's (JavaScript) regular expression syntax
  std::vector<std::u32string> names;
};
RegexpAndNames generate_regexp(const std::vector<Part>& parts, const PatternOptions& options);
std::u32string generate_pattern_string(const std::vector<Part>& parts,
                                       const PatternOptions& options);

std::u32string escape_pattern_string(std::u32string_view input);
bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace kavru::url
