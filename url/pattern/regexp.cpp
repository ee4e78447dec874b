/*
 * Checks a JavaScript group expression written under the 'v' flag and rewrites it into text that
 * std::regex reads. The checker and the depth counter scan the text and leave it alone, while the
 * rewriter copies it and changes three things: "[^]", named groups, and classes that hold classes
 * or set operations. For the last it hands over to a translator that walks the same text with a
 * shared index. The three entry points share no state and don't call one another, so a caller that
 * wants the syntax checked has to ask for it.
 */
#include "url/pattern/regexp.h"

#include <algorithm>
#include <vector>

#include "url/pattern/parser.h"
#include "url/pattern/pattern.h"
#include "url/url_text.h"

namespace kavru::url {
namespace {

// Length of the escape starting at js[i] == '\\'.
std::size_t escape_length(std::u32string_view js, std::size_t i) {
  if (i + 1 >= js.size()) return 1;
  switch (js[i + 1]) {
    case 'x':
      return 4;
    case 'u':
      return 6;
    case 'c':
      return 3;
    default:
      return 2;
  }
}

// Such an escape already stands for a set of characters, so operand() passes it on bare instead of
// wrapping it in a class or reading it as the start of a range.
bool is_class_escape(std::u32string_view escape) {
  return escape.size() == 2 &&
         std::u32string_view(U"dDwWsS").find(escape[1]) != std::u32string_view::npos;
}

// One character of a class, written so that a std::regex class reads it as
// itself.
std::u32string class_member(std::u32string_view text) {
  // Bare, these characters could close, negate or span the class being built, so "-" is written
  // "\-". Longer text is an escape already and goes through unchanged.
  if (text.size() == 1 && std::u32string_view(U"]\\^-[").find(text[0]) != std::u32string_view::npos)
    return U"\\" + std::u32string(text);
  return std::u32string(text);
}

// Classes that hold classes or set operations ("[[a-z]--a]", "[\d&&[01]]")
// become alternations and lookaheads over plain classes, each matching one
// character as the set does.
class ClassTranslator {
 public:
  explicit ClassTranslator(std::u32string_view js) : js_(js) {}

  // js_[i] is '['; on return i is just past the matching ']'.
  std::u32string translate(std::size_t& i, std::size_t depth) {
    // translate() and operand() call each other once per nested class, so this limit also bounds
    // the call stack. The outermost class has depth 1.
    if (depth > kUrlPatternNestingLimit)
      throw PatternError("regular expression classes nest too deep");
    ++i;
    const bool negated = i < js_.size() && js_[i] == '^';
    if (negated) ++i;
    std::vector<std::u32string> operands;
    std::u32string op;  // "--", "&&" or empty for a union
    while (true) {
      if (i >= js_.size()) throw PatternError("unterminated class in regular expression");
      if (js_[i] == ']') {
        ++i;
        break;
      }
      // Looked for before an operand is read, or "--" would pass as plain dashes. The left side
      // must be one operand and later operators must repeat the first: "[a-z--b]" is accepted
      // because "a-z" is a single range, while "[ab--c]" throws.
      if (js_.substr(i, 2) == U"--" || js_.substr(i, 2) == U"&&") {
        std::u32string this_op(js_.substr(i, 2));
        if (operands.empty() || (!op.empty() && op != this_op) ||
            (op.empty() && operands.size() > 1))
          throw PatternError("mixed set operations in a regular expression class");
        op = this_op;
        i += 2;
        continue;
      }
      operands.push_back(operand(i, depth, op.empty()));
    }
    std::u32string set = combine(operands, op);
    // The lookahead consumes nothing, so "[\s\S]" then takes exactly the one character that is not
    // in the set, line breaks included.
    if (negated) return U"(?:(?!" + set + U")[\\s\\S])";
    return set;
  }

 private:
  std::u32string operand(std::size_t& i, std::size_t depth, bool ranges_allowed) {
    if (js_[i] == '[') return translate(i, depth + 1);
    std::u32string_view first = single(i);
    if (is_class_escape(first)) return std::u32string(first);
    // A dash makes a range only when something can end it: in "a--b" it begins an operator, and in
    // "a-]" it is a plain character.
    if (ranges_allowed && i + 1 < js_.size() && js_[i] == '-' && js_[i + 1] != '-' &&
        js_[i + 1] != ']') {
      ++i;
      std::u32string_view last = single(i);
      return U"[" + class_member(first) + U"-" + class_member(last) + U"]";
    }
    return U"[" + class_member(first) + U"]";
  }

  std::u32string_view single(std::size_t& i) {
    std::size_t length = js_[i] == '\\' ? escape_length(js_, i) : 1;
    if (i + length > js_.size())
      throw PatternError("unterminated escape in regular expression class");
    std::u32string_view text = js_.substr(i, length);
    i += length;
    return text;
  }

  // In a set operation the first operand alone consumes the character, and the others become
  // lookaheads in front of it. "[[a-z]--a]" arrives as "(?:[a-z])" and "[a]" and gives
  // "(?:(?![a])(?:[a-z]))".
  static std::u32string combine(const std::vector<std::u32string>& operands,
                                std::u32string_view op) {
    // A class without members matches no character, and this spelling says so in a form std::regex
    // takes.
    if (operands.empty()) return U"[^\\s\\S]";
    if (op.empty()) {
      std::u32string out = U"(?:";
      for (std::size_t k = 0; k < operands.size(); ++k) out += (k ? U"|" : U"") + operands[k];
      return out + U")";
    }
    if (operands.size() < 2) throw PatternError("set operation without a second operand");
    const std::u32string look = op == U"&&" ? U"(?=" : U"(?!";
    std::u32string out = U"(?:";
    for (std::size_t k = 1; k < operands.size(); ++k) out += look + operands[k] + U")";
    return out + operands[0] + U")";
  }

  std::u32string_view js_;
};

bool needs_set_translation(std::u32string_view js, std::size_t open) {
  for (std::size_t i = open + 1; i < js.size(); ++i) {
    if (js[i] == '\\')
      ++i;
    else if (js[i] == ']')
      return false;
    else if (js[i] == '[' || js.substr(i, 2) == U"--" || js.substr(i, 2) == U"&&")
      return true;
  }
  return false;
}

}  // namespace

void check_unicode_sets_syntax(std::u32string_view js) {
  constexpr std::u32string_view known_escapes = U"dDwWsSbBfnrtv0cxupPk123456789^$\\.*+?()[]{}|/";
  constexpr std::u32string_view class_syntax = U"(){}/|";
  std::size_t class_depth = 0;
  for (std::size_t i = 0; i < js.size(); ++i) {
    char32_t c = js[i];
    if (c == '\\') {
      // A backslash at the end of the text gives 0, which is not in the list, so it throws as
      // well.
      char32_t next = i + 1 < js.size() ? js[i + 1] : 0;
      if (known_escapes.find(next) == std::u32string_view::npos &&
          !(class_depth > 0 && next == '-'))
        throw PatternError("invalid escape in regular expression");
      ++i;
    } else if (c == '[') {
      ++class_depth;
      if (i + 1 < js.size() && js[i + 1] == '^') ++i;
    } else if (class_depth > 0 && c == ']') {
      --class_depth;
    } else if (class_depth > 0 && class_syntax.find(c) != std::u32string_view::npos) {
      throw PatternError("unescaped syntax character in a regular expression class");
    }
  }
}

std::string to_std_regex(std::u32string_view js) {
  std::u32string out;
  bool in_class = false;
  for (std::size_t i = 0; i < js.size(); ++i) {
    char32_t c = js[i];
    if (c == '\\' && i + 1 < js.size()) {
      // The pair is copied together, so an escaped "[" or "(" never reaches the tests below.
      out.push_back(c);
      out.push_back(js[++i]);
      continue;
    }
    if (!in_class && c == '[') {
      if (js.substr(i, 3) == U"[^]") {
        out += U"[\\s\\S]";
        i += 2;
        continue;
      }
      if (needs_set_translation(js, i)) {
        out += ClassTranslator(js).translate(i, 1);
        // translate() stops just past the "]", and the loop's own increment would otherwise skip
        // the character there.
        --i;
        continue;
      }
      in_class = true;
    } else if (in_class && c == ']') {
      in_class = false;
    } else if (!in_class && js.substr(i, 3) == U"(?<" && i + 3 < js.size() && js[i + 3] != '=' &&
               js[i + 3] != '!') {
      // A named group inside a group expression captures nothing the
      // pattern reports; only the pattern's own groups are numbered.
      const std::size_t close = js.find('>', i + 3);
      if (close == std::u32string_view::npos)
        throw PatternError("unterminated group name in regular expression");
      // Going on from the ">" drops the name: "(?<year>\d+)" becomes "(?:\d+)". Lookbehinds,
      // "(?<=" and "(?<!", don't come here.
      out += U"(?:";
      i = close;
      continue;
    }
    out.push_back(c);
  }
  return url::to_utf8(out);
}

// Capturing or not, each "(" counts: "(a(?:b))(c)" gives 2. An unmatched ")" is ignored, so the
// unsigned depth can't wrap below zero.
std::size_t group_depth(std::u32string_view js) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  std::size_t class_depth = 0;
  for (std::size_t i = 0; i < js.size(); ++i) {
    char32_t c = js[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      ++class_depth;
    } else if (class_depth > 0) {
      if (c == ']') --class_depth;
    } else if (c == '(') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace kavru::url
