/*
 * Splits URL pattern text into tokens, groups the tokens into parts, and writes a part list out
 * again as a regular expression or as normalized pattern text. The tokenizer and the parser are
 * private one-shot objects behind tokenize and parse_pattern_string, and the parser makes its own
 * strict token list. Both generators need the options the parts were parsed with, because a
 * segment wildcard part does not store its expression and it is rebuilt from the delimiter.
 */
#include "url/pattern/parser.h"

#include <unictype.h>

#include "url/url_text.h"

namespace kavru::url {
namespace {

constexpr std::u32string_view kFullWildcard = U".*";

bool is_ascii(char32_t c) { return c < 0x80; }

// The current token starts at index_, while next_index_ is the read cursor and may run ahead of
// it. Only add moves index_, so each pass of the loop in run has to add a token or throw, or the
// loop would not end.
class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  std::vector<Token> run() {
    const std::size_t n = input_.size();
    while (index_ < n) {
      next_index_ = index_;
      char32_t c = next();
      if (c == '*') {
        add_default(TokenType::asterisk);
      } else if (c == '+' || c == '?') {
        add_default(TokenType::other_modifier);
      } else if (c == '\\') {
        // A backslash at the very end has nothing to escape, and reading on would leave the view.
        // Under the lenient policy it becomes an invalid_char token and index_ reaches n, which
        // ends the loop.
        if (index_ == n - 1) {
          error(next_index_, index_);
          continue;
        }
        // The value leaves the backslash out: for "\?" at index 4 it is taken from index 5 with
        // length 1, and scanning goes on at 6.
        std::size_t escaped_index = next_index_;
        next();
        add(TokenType::escaped_char, next_index_, escaped_index, next_index_ - escaped_index);
      } else if (c == '{') {
        add_default(TokenType::open);
      } else if (c == '}') {
        add_default(TokenType::close);
      } else if (c == ':') {
        name();
      } else if (c == '(') {
        regexp();
      } else {
        add_default(TokenType::character);
      }
    }
    // Empty input gets this token too, so the list always has an end at which the parser can flush
    // its last text.
    add(TokenType::end, index_, index_, 0);
    return std::move(tokens_);
  }

 private:
  // There is no bounds check here; callers must make sure that next_index_ is below the input
  // size.
  char32_t next() { return input_[next_index_++]; }

  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t length) {
    tokens_.push_back({type, index_, std::u32string(input_.substr(value_position, length))});
    index_ = next_position;
  }
  void add_default(TokenType type) { add(type, next_index_, index_, next_index_ - index_); }

  void error(std::size_t next_position, std::size_t value_position) {
    if (policy_ == TokenizePolicy::strict) throw PatternError("invalid pattern syntax");
    add(TokenType::invalid_char, next_position, value_position, next_position - value_position);
  }

  // Here position marks the end of the accepted code points, while next_index_ is already one
  // further when a code point is refused. ":id-x" is cut at position 3, giving the name "id", and
  // "-" is read next as a character.
  void name() {
    const std::size_t start = next_index_;
    std::size_t position = start;
    while (position < input_.size()) {
      next_index_ = position;
      char32_t c = next();
      if (!is_valid_name_code_point(c, position == start)) break;
      position = next_index_;
    }
    if (position <= start) {
      error(start, index_);
      return;
    }
    add(TokenType::name, position, start, position - start);
  }

  // Counts parenthesis depth to find the closing one, and keeps the text without the outer pair.
  // For "(\d+)" start is 1 and position ends at 5, so the length 5 - 1 - 1 = 3 gives "\d+".
  void regexp() {
    const std::size_t n = input_.size();
    int depth = 1;
    const std::size_t start = next_index_;
    std::size_t position = start;
    bool failed = false;
    while (position < n) {
      next_index_ = position;
      char32_t c = next();
      // generate_regexp writes this text directly after a "(", so a leading "?" would change what
      // kind of group that is.
      if (!is_ascii(c) || (position == start && c == '?')) {
        failed = true;
        break;
      }
      // An escaped code point is skipped whole, so "\)" does not close the group. The end test
      // must come first because next reads unchecked.
      if (c == '\\') {
        if (position == n - 1 || !is_ascii(next())) {
          failed = true;
          break;
        }
        position = next_index_;
        continue;
      }
      if (c == ')') {
        if (--depth == 0) {
          position = next_index_;
          break;
        }
      } else if (c == '(') {
        // A nested "(" must be followed by "?". A plain one would capture and shift the numbering
        // by which names are paired with groups. The code point after it is only peeked at, then
        // given back through next_index_.
        ++depth;
        if (position == n - 1) {
          failed = true;
          break;
        }
        std::size_t temporary = next_index_;
        if (next() != '?') {
          failed = true;
          break;
        }
        next_index_ = temporary;
      }
      position = next_index_;
    }
    // Depth 0 implies that position has passed start, so the subtraction cannot wrap; "()" gives 2
    // - 1 - 1 = 0 and is refused. Under the lenient policy only the "(" becomes an invalid token
    // and the text after it is tokenized afresh.
    if (failed || depth != 0 || position - start - 1 == 0) {
      error(start, index_);
      return;
    }
    add(TokenType::regexp, position, start, position - start - 1);
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
};

std::u32string escape_regexp_string(std::u32string_view input) {
  std::u32string out;
  for (char32_t c : input) {
    if (std::u32string_view(U".+*?^${}()[]|/\\").find(c) != std::u32string_view::npos)
      out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::u32string modifier_string(Modifier m) {
  switch (m) {
    case Modifier::optional:
      return U"?";
    case Modifier::zero_or_more:
      return U"*";
    case Modifier::one_or_more:
      return U"+";
    case Modifier::none:
      break;
  }
  return {};
}

// The delimiter "/" gives "[^\/]+?", the shortest run that stays within one segment. An empty
// delimiter gives "[^]+?", which in JavaScript syntax accepts any code point.
std::u32string segment_wildcard_regexp(const PatternOptions& options) {
  return U"[^" + escape_regexp_string(options.delimiter) + U"]+?";
}

std::u32string number_name(int n) {
  std::u32string out;
  for (char ch : std::to_string(n)) out.push_back(static_cast<char32_t>(ch));
  return out;
}

// Literal text collects in pending_fixed_ and has to be flushed before another part is pushed, or
// the parts would lose the order of the text. The options and the callback are held by reference,
// so they must outlive the parser.
class PatternParser {
 public:
  PatternParser(std::u32string_view input, const PatternOptions& options,
                const EncodingCallback& encode)
      : tokens_(tokenize(input, TokenizePolicy::strict)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  std::vector<Part> run() {
    while (index_ < tokens_.size()) {
      // A character is taken first because it may be the prefix of a group that follows. When no
      // group follows, nothing more has been consumed and the character is treated as literal text
      // below.
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::u32string prefix = char_token ? char_token->value : U"";
        // Only the prefix named by the options stays with the group. With pathname options "/:id"
        // is one part with the prefix "/", while in "a:id" the "a" joins the pending text.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_fixed_ += prefix;
          prefix.clear();
        }
        flush_pending();
        const Token* modifier = try_consume_modifier();
        add_part(prefix, name_token, regexp_or_wildcard, U"", modifier);
        continue;
      }
      const Token* fixed = char_token ? char_token : try_consume(TokenType::escaped_char);
      if (fixed) {
        pending_fixed_ += fixed->value;
        continue;
      }
      if (try_consume(TokenType::open)) {
        // Inside braces the prefix may be any text. Without a group in between, this call takes
        // all of it and the suffix comes out empty, which is why add_part can ignore the suffix of
        // plain text.
        std::u32string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::u32string suffix = consume_text();
        if (!try_consume(TokenType::close)) throw PatternError("expected '}'");
        const Token* modifier = try_consume_modifier();
        add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier);
        continue;
      }
      // Only the end token is accepted at this point, so a stray "}" or a modifier with nothing to
      // act on, as in "a?", is an error.
      flush_pending();
      if (!try_consume(TokenType::end)) throw PatternError("unexpected token in pattern");
    }
    return std::move(parts_);
  }

 private:
  // Null means that nothing was consumed. The returned pointers stay valid because tokens_ does
  // not change during parsing.
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* try_consume_modifier() {
    const Token* t = try_consume(TokenType::other_modifier);
    return t ? t : try_consume(TokenType::asterisk);
  }
  // After a name the asterisk is left for try_consume_modifier: ":a*" is a repeated group, while
  // "*" alone is a wildcard and "**" a repeated wildcard.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* t = try_consume(TokenType::regexp);
    if (!name_token && !t) t = try_consume(TokenType::asterisk);
    return t;
  }
  std::u32string consume_text() {
    std::u32string result;
    for (;;) {
      const Token* t = try_consume(TokenType::character);
      if (!t) t = try_consume(TokenType::escaped_char);
      if (!t) return result;
      result += t->value;
    }
  }
  // The whole run is encoded in one call, so the callback sees neighbouring literals together and
  // not one code point at a time.
  void flush_pending() {
    if (pending_fixed_.empty()) return;
    Part part;
    part.value = encode_(pending_fixed_);
    pending_fixed_.clear();
    parts_.push_back(std::move(part));
  }

  void add_part(const std::u32string& prefix, const Token* name_token,
                const Token* regexp_or_wildcard, const std::u32string& suffix,
                const Token* modifier_token) {
    Modifier modifier = Modifier::none;
    if (modifier_token) {
      modifier = modifier_token->value == U"?"   ? Modifier::optional
                 : modifier_token->value == U"*" ? Modifier::zero_or_more
                                                 : Modifier::one_or_more;
    }
    // Braces without a group or modifier are just text: "x{abc}y" ends up as one fixed part made
    // from "xabcy".
    if (!name_token && !regexp_or_wildcard && modifier == Modifier::none) {
      pending_fixed_ += prefix;
      return;
    }
    flush_pending();
    if (!name_token && !regexp_or_wildcard) {
      if (prefix.empty()) return;
      Part part;
      part.value = encode_(prefix);
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return;
    }
    std::u32string regexp_value;
    if (!regexp_or_wildcard)
      regexp_value = segment_wildcard_;
    else if (regexp_or_wildcard->type == TokenType::asterisk)
      regexp_value = kFullWildcard;
    else
      regexp_value = regexp_or_wildcard->value;
    Part part;
    part.type = PartType::regexp;
    // Expressions written by hand are recognized by their exact text, so "(.*)" becomes a full
    // wildcard. The value is cleared because the generators derive it from the part type.
    if (regexp_value == segment_wildcard_) {
      part.type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcard) {
      part.type = PartType::full_wildcard;
      regexp_value.clear();
    }
    part.value = regexp_value;
    if (name_token)
      part.name = name_token->value;
    else
      part.name = number_name(next_numeric_name_++);
    for (const auto& existing : parts_)
      if (existing.name == part.name) throw PatternError("duplicate group name");
    part.prefix = encode_(prefix);
    part.suffix = encode_(suffix);
    part.modifier = modifier;
    parts_.push_back(std::move(part));
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::u32string segment_wildcard_;
  std::vector<Part> parts_;
  std::u32string pending_fixed_;
  std::size_t index_ = 0;
  int next_numeric_name_ = 0;
};

}  // namespace

PatternOptions default_options() { return {}; }
PatternOptions hostname_options() { return {U".", U"", false}; }
// The slash is also the prefix, so in "/books/:id?" the second slash belongs to the optional group
// and "/books" matches as well.
PatternOptions pathname_options() { return {U"/", U"/", false}; }

bool is_valid_name_code_point(char32_t c, bool first) {
  // ECMAScript identifier characters: Unicode ID_Start and ID_Continue, with
  // "$" anywhere and the two joiners after the first character.
  if (c == '$') return true;
  // Unicode has the underscore only in ID_Continue, hence the explicit test. Digits are not
  // ID_Start either, which keeps them out of the first place.
  if (first) return c == '_' || uc_is_property_id_start(c);
  return c == 0x200C || c == 0x200D || uc_is_property_id_continue(c);
}

std::vector<Token> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

std::vector<Part> parse_pattern_string(std::u32string_view input, const PatternOptions& options,
                                       const EncodingCallback& encode) {
  return PatternParser(input, options, encode).run();
}

// Each part that is not fixed text adds one name and one capturing group in the same order, so
// names[i] goes with capture i + 1. The anchors make the expression cover the whole value; an
// empty part list gives "^$".
RegexpAndNames generate_regexp(const std::vector<Part>& parts, const PatternOptions& options) {
  RegexpAndNames out;
  std::u32string& r = out.regexp;
  r = U"^";
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none)
        r += escape_regexp_string(part.value);
      else
        r += U"(?:" + escape_regexp_string(part.value) + U")" + modifier_string(part.modifier);
      continue;
    }
    out.names.push_back(part.name);
    std::u32string value = part.value;
    if (part.type == PartType::segment_wildcard)
      value = segment_wildcard_regexp(options);
    else if (part.type == PartType::full_wildcard)
      value = kFullWildcard;
    // A repeated group needs its capture around the repetition, as in "((?:v)*)"; a capture inside
    // it would keep only the last round.
    bool single = part.modifier == Modifier::none || part.modifier == Modifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single)
        r += U"(" + value + U")" + modifier_string(part.modifier);
      else
        r += U"((?:" + value + U")" + modifier_string(part.modifier) + U")";
      continue;
    }
    std::u32string prefix = escape_regexp_string(part.prefix);
    std::u32string suffix = escape_regexp_string(part.suffix);
    if (single) {
      r += U"(?:" + prefix + U"(" + value + U")" + suffix + U")" + modifier_string(part.modifier);
      continue;
    }
    // Further rounds are joined by suffix and prefix inside the capture, while the outermost
    // prefix and suffix stay outside. "/:p+" matches "/a/b" and captures "a/b".
    r += U"(?:" + prefix + U"((?:" + value + U")(?:" + suffix + prefix + U"(?:" + value + U"))*)" +
         suffix + U")";
    // The expression above demands at least one round, so zero_or_more only has to make the whole
    // of it optional.
    if (part.modifier == Modifier::zero_or_more) r += U"?";
  }
  r += U"$";
  return out;
}

std::u32string escape_pattern_string(std::u32string_view input) {
  std::u32string out;
  for (char32_t c : input) {
    if (std::u32string_view(U"+*?:{}()\\").find(c) != std::u32string_view::npos)
      out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::u32string generate_pattern_string(const std::vector<Part>& parts,
                                       const PatternOptions& options) {
  std::u32string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none) {
        result += escape_pattern_string(part.value);
      } else {
        result += U"{" + escape_pattern_string(part.value) + U"}" + modifier_string(part.modifier);
      }
      continue;
    }
    // Fixed text was handled above, and parsed groups have a name, so the first code point exists.
    // A digit there marks a name the parser numbered itself.
    bool custom_name = !url::is_ascii_digit(part.name[0]);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // Without braces, "{:a}b" would turn into the name "ab", and "{:a}(x)" would make "x" the
    // expression of the group "a".
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == Modifier::none && next && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping = !next->value.empty() && is_valid_name_code_point(next->value[0], false);
      } else {
        needs_grouping = url::is_ascii_digit(next->name[0]);
      }
    }
    // With pathname options, "/{:id}" has the slash as separate text; written without braces, the
    // slash would be taken as the prefix of the group.
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::fixed_text && !previous->value.empty() &&
        !options.prefix.empty() && previous->value.back() == options.prefix[0]) {
      needs_grouping = true;
    }
    if (needs_grouping) result += U"{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += U":" + part.name;
    if (part.type == PartType::regexp) {
      result += U"(" + part.value + U")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += U"(" + segment_wildcard_regexp(options) + U")";
    } else if (part.type == PartType::full_wildcard) {
      // Straight after a group without a modifier, a bare "*" would be read as that group's
      // modifier, so "(.*)" is written there. A named wildcard needs the long form as well, as in
      // ":a(.*)".
      if (!custom_name &&
          (!previous || previous->type == PartType::fixed_text ||
           previous->modifier != Modifier::none || needs_grouping || !part.prefix.empty())) {
        result += U"*";
      } else {
        result += U"(" + std::u32string(kFullWildcard) + U")";
      }
    }
    // The backslash ends the name: the name "id" with the suffix "s" is written "{:id\s}", since
    // "{:ids}" would be a different name.
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(part.suffix[0], false)) {
      result += U"\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += U"}";
    result += modifier_string(part.modifier);
  }
  return result;
}

}  // namespace kavru::url
