#include "url/pattern/constructor.h"

#include "url/pattern/component.h"
#include "url/pattern/init.h"
#include "url/pattern/parser.h"
#include "url/url_text.h"

namespace kavru::url_pattern {
namespace {

enum class State {
  Init,
  Protocol,
  Authority,
  Username,
  Password,
  Hostname,
  Port,
  Pathname,
  Search,
  Hash,
  Done
};

class ConstructorStringParser {
 public:
  explicit ConstructorStringParser(std::string_view input)
      : input_(url::to_code_points(input)), tokens_(tokenize(input_, TokenizePolicy::Lenient)) {}

  UrlPatternInit run() {
    while (index_ < tokens_.size()) {
      increment_ = 1;
      if (tokens_[index_].type == TokenType::End) {
        if (state_ == State::Init) {
          rewind();
          if (is_hash_prefix())
            change_state(State::Hash, 1);
          else if (is_search_prefix())
            change_state(State::Search, 1);
          else
            change_state(State::Pathname, 0);
          index_ += increment_;
          continue;
        }
        if (state_ == State::Authority) {
          rewind_and_set(State::Hostname);
          index_ += increment_;
          continue;
        }
        change_state(State::Done, 0);
        break;
      }
      if (tokens_[index_].type == TokenType::Open) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::Close) {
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
      case State::Init:
        if (is_char(index_, ':')) rewind_and_set(State::Protocol);
        break;
      case State::Protocol:
        if (is_char(index_, ':')) {
          compute_special_scheme_flag();
          State next = State::Pathname;
          std::size_t skip = 1;
          if (is_char(index_ + 1, '/') && is_char(index_ + 2, '/')) {
            next = State::Authority;
            skip = 3;
          } else if (special_scheme_) {
            next = State::Authority;
          }
          change_state(next, skip);
        }
        break;
      case State::Authority:
        if (is_char(index_, '@'))
          rewind_and_set(State::Username);
        else if (is_char(index_, '/') || is_search_prefix() || is_hash_prefix())
          rewind_and_set(State::Hostname);
        break;
      case State::Username:
        if (is_char(index_, ':'))
          change_state(State::Password, 1);
        else if (is_char(index_, '@'))
          change_state(State::Hostname, 1);
        break;
      case State::Password:
        if (is_char(index_, '@')) change_state(State::Hostname, 1);
        break;
      case State::Hostname:
        if (is_char(index_, '['))
          ++ipv6_depth_;
        else if (is_char(index_, ']'))
          --ipv6_depth_;
        else if (is_char(index_, ':') && ipv6_depth_ == 0)
          change_state(State::Port, 1);
        else if (is_char(index_, '/'))
          change_state(State::Pathname, 0);
        else if (is_search_prefix())
          change_state(State::Search, 1);
        else if (is_hash_prefix())
          change_state(State::Hash, 1);
        break;
      case State::Port:
        if (is_char(index_, '/'))
          change_state(State::Pathname, 0);
        else if (is_search_prefix())
          change_state(State::Search, 1);
        else if (is_hash_prefix())
          change_state(State::Hash, 1);
        break;
      case State::Pathname:
        if (is_search_prefix())
          change_state(State::Search, 1);
        else if (is_hash_prefix())
          change_state(State::Hash, 1);
        break;
      case State::Search:
        if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
  }

  const Token& safe_token(std::size_t i) const {
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }

  // A literal delimiter: a plain, escaped or stray character, never syntax.
  bool is_char(std::size_t i, char32_t value) const {
    const Token& t = safe_token(i);
    if (t.value.size() != 1 || t.value[0] != value) return false;
    return t.type == TokenType::Char || t.type == TokenType::EscapedChar ||
           t.type == TokenType::InvalidChar;
  }
  bool is_hash_prefix() const { return is_char(index_, '#'); }
  bool is_search_prefix() const {
    if (is_char(index_, '?')) return true;
    if (tokens_[index_].value != U"?") return false;
    if (index_ == 0) return true;
    TokenType previous = safe_token(index_ - 1).type;
    return !(previous == TokenType::Name || previous == TokenType::Regexp ||
             previous == TokenType::Close || previous == TokenType::Asterisk);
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
      case State::Protocol:
        return &result_.protocol;
      case State::Username:
        return &result_.username;
      case State::Password:
        return &result_.password;
      case State::Hostname:
        return &result_.hostname;
      case State::Port:
        return &result_.port;
      case State::Pathname:
        return &result_.pathname;
      case State::Search:
        return &result_.search;
      case State::Hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  void change_state(State next, std::size_t skip) {
    if (auto* f = field(state_)) *f = component_string();
    auto in = [](State s, std::initializer_list<State> set) {
      for (State x : set)
        if (x == s) return true;
      return false;
    };
    if (state_ != State::Init && next != State::Done) {
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password}) &&
          in(next, {State::Port, State::Pathname, State::Search, State::Hash}) && !result_.hostname)
        result_.hostname = "";
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password,
                      State::Hostname, State::Port}) &&
          in(next, {State::Search, State::Hash}) && !result_.pathname)
        result_.pathname = special_scheme_ ? "/" : "";
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password,
                      State::Hostname, State::Port, State::Pathname}) &&
          next == State::Hash && !result_.search)
        result_.search = "";
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  std::string component_string() const {
    std::size_t begin = safe_token(component_start_).index;
    std::size_t end = tokens_[index_].index;
    return url::to_utf8(std::u32string_view(input_).substr(begin, end - begin));
  }

  void compute_special_scheme_flag() {
    Component protocol =
        compile_component(component_string(), canonicalize_protocol, default_options());
    special_scheme_ = matches_special_scheme(protocol);
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  int group_depth_ = 0;
  int ipv6_depth_ = 0;
  bool special_scheme_ = false;
  State state_ = State::Init;
};

}  // namespace

UrlPatternInit parse_constructor_string(std::string_view input) {
  return ConstructorStringParser(input).run();
}

}  // namespace kavru::url_pattern
