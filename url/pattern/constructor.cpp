/*
 * Cuts a pattern string into component texts with a state machine over its tokens. A state that
 * meets its delimiter stores the text since the component's start and hands over to the next
 * state. Where the meaning depends on a later character, the machine scans ahead, then goes back
 * and reads the same tokens again under the state it settled on. Delimiters inside braces split
 * nothing. The stored texts stay raw pattern source; the protocol alone is compiled early, to
 * learn whether it can match a special scheme.
 */
#include "url/pattern/constructor.h"

#include <algorithm>

#include "url/pattern/component.h"
#include "url/pattern/init.h"
#include "url/pattern/parser.h"
#include "url/url_text.h"

namespace kavru::url {
namespace {

// init and authority own no component: they look ahead for the ":" or "@" that decides how the
// text already passed is to be read.
enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done
};

class ConstructorStringParser {
 public:
  explicit ConstructorStringParser(std::string_view input)
      : input_(url::to_code_points(input)), tokens_(tokenize(input_, TokenizePolicy::lenient)) {}

  UrlPatternInit run() {
    while (index_ < tokens_.size()) {
      // One token per turn by default. rewind and change_state place index_ themselves and set
      // this to 0, so that the token they chose is not skipped.
      increment_ = 1;
      if (tokens_[index_].type == TokenType::end) {
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix())
            change_state(State::hash, 1);
          else if (is_search_prefix())
            change_state(State::search, 1);
          else
            change_state(State::pathname, 0);
          index_ += increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set(State::hostname);
          index_ += increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      if (tokens_[index_].type == TokenType::open) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::close) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      step();
      index_ += increment_;
    }
    if (result_.hostname && !result_.port) result_.port = "";
    return result_;
  }

 private:
  void step() {
    switch (state_) {
      case State::init:
        if (is_char(index_, ':')) rewind_and_set(State::protocol);
        break;
      case State::protocol:
        if (is_char(index_, ':')) {
          compute_special_scheme_flag();
          State next = State::pathname;
          std::size_t skip = 1;
          if (is_char(index_ + 1, '/') && is_char(index_ + 2, '/')) {
            next = State::authority;
            skip = 3;
          } else if (special_scheme_) {
            next = State::authority;
          }
          change_state(next, skip);
        }
        break;
      case State::authority:
        if (is_char(index_, '@'))
          rewind_and_set(State::username);
        else if (is_char(index_, '/') || is_search_prefix() || is_hash_prefix())
          rewind_and_set(State::hostname);
        break;
      case State::username:
        if (is_char(index_, ':'))
          change_state(State::password, 1);
        else if (is_char(index_, '@'))
          change_state(State::hostname, 1);
        break;
      case State::password:
        if (is_char(index_, '@')) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Colons inside brackets belong to the address: in "[::1]:80" it is the last one that
        // opens the port.
        if (is_char(index_, '['))
          ++ipv6_depth_;
        else if (is_char(index_, ']'))
          --ipv6_depth_;
        else if (is_char(index_, ':') && ipv6_depth_ == 0)
          change_state(State::port, 1);
        else if (is_char(index_, '/'))
          change_state(State::pathname, 0);
        else if (is_search_prefix())
          change_state(State::search, 1);
        else if (is_hash_prefix())
          change_state(State::hash, 1);
        break;
      case State::port:
        if (is_char(index_, '/'))
          change_state(State::pathname, 0);
        else if (is_search_prefix())
          change_state(State::search, 1);
        else if (is_hash_prefix())
          change_state(State::hash, 1);
        break;
      case State::pathname:
        if (is_search_prefix())
          change_state(State::search, 1);
        else if (is_hash_prefix())
          change_state(State::hash, 1);
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
  }

  // Lookahead such as index_ + 2 may run past the list; it then reads the last token instead.
  const Token& safe_token(std::size_t i) const {
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }

  // A literal delimiter: a plain, escaped or stray character, never syntax.
  bool is_char(std::size_t i, char32_t value) const {
    const Token& t = safe_token(i);
    if (t.value.size() != 1 || t.value[0] != value) return false;
    return t.type == TokenType::character || t.type == TokenType::escaped_char ||
           t.type == TokenType::invalid_char;
  }
  bool is_hash_prefix() const { return is_char(index_, '#'); }
  bool is_search_prefix() const {
    if (is_char(index_, '?')) return true;
    // A "?" can also be a modifier. After a name, a group, a regexp or "*" it makes that part
    // optional, as in "/:id?"; in "/a?b" it follows plain text and opens the search.
    if (tokens_[index_].value != U"?") return false;
    if (index_ == 0) return true;
    TokenType previous = safe_token(index_ - 1).type;
    return !(previous == TokenType::name || previous == TokenType::regexp ||
             previous == TokenType::close || previous == TokenType::asterisk);
  }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set(State s) {
    rewind();
    state_ = s;
  }

  std::optional<std::string>* field(State s) {
    switch (s) {
      case State::protocol:
        return &result_.protocol;
      case State::username:
        return &result_.username;
      case State::password:
        return &result_.password;
      case State::hostname:
        return &result_.hostname;
      case State::port:
        return &result_.port;
      case State::pathname:
        return &result_.pathname;
      case State::search:
        return &result_.search;
      case State::hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  // `skip` counts the delimiter tokens to leave out of the next component: 0 keeps the "/" in the
  // pathname, 1 drops a "?" or "#".
  void change_state(State next, std::size_t skip) {
    // Must come before index_ moves, since the text ends at the current token.
    if (auto* f = field(state_)) *f = component_string();
    auto in = [](State s, std::initializer_list<State> set) {
      return std::find(set.begin(), set.end(), s) != set.end();
    };
    if (state_ != State::init && next != State::done) {
      if (in(state_, {State::protocol, State::authority, State::username, State::password}) &&
          in(next, {State::port, State::pathname, State::search, State::hash}) && !result_.hostname)
        result_.hostname = "";
      if (in(state_, {State::protocol, State::authority, State::username, State::password,
                      State::hostname, State::port}) &&
          in(next, {State::search, State::hash}) && !result_.pathname)
        result_.pathname = special_scheme_ ? "/" : "";
      if (in(state_, {State::protocol, State::authority, State::username, State::password,
                      State::hostname, State::port, State::pathname}) &&
          next == State::hash && !result_.search)
        result_.search = "";
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  // Maps token indexes to offsets in input_, so escapes and groups come out as written.
  std::string component_string() const {
    std::size_t begin = safe_token(component_start_).index;
    std::size_t end = tokens_[index_].index;
    return url::to_utf8(std::u32string_view(input_).substr(begin, end - begin));
  }

  // Needs index_ still on the ":". Compiling the text lets patterns count too: "http{s}?" matches
  // "http" and so is special.
  void compute_special_scheme_flag() {
    Component protocol =
        compile_component(component_string(), canonicalize_protocol, default_options());
    special_scheme_ = matches_special_scheme(protocol);
  }

  // Declared before tokens_, whose initializer reads it.
  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // This and index_ count tokens, not characters of input_.
  std::size_t component_start_ = 0;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  int group_depth_ = 0;
  int ipv6_depth_ = 0;
  bool special_scheme_ = false;
  State state_ = State::init;
};

}  // namespace

UrlPatternInit parse_constructor_string(std::string_view input) {
  return ConstructorStringParser(input).run();
}

}  // namespace kavru::url
