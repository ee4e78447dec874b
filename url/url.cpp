/*
 * Turns the text of an address into a Url, edits single components of one, and writes one back as
 * text. Whole addresses and component edits run through the same state machine, which reads the
 * prepared text from left to right and collects the scheme, userinfo, host, port or path segment
 * in one buffer until a delimiter ends it. A base supplies what a relative address leaves out, and
 * an override starts the machine at one component. A state hands an unread character to the next
 * by stepping the position back, and the end of input passes through as a character of its own, so
 * the last component is finished too.
 */
#include "url/url.h"

#include "common/text_decoding.h"
#include "url/url_host.h"
#include "url/url_text.h"

namespace kavru::url {
namespace {

// The position of the parser within an address. `host` and `hostname` share their code, but
// `hostname` is entered only through an override, which is how a ":" can be refused there.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment
};

// Input is read as bytes from 0 to 255, so no input can be mistaken for this end marker.
constexpr char32_t kEof = 0xFFFFFFFF;

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}
// The stricter form for paths already stored, where the path state has turned a leading "C|" into
// "C:".
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}
// The letter pair must stand alone as a segment: "C:" and "C:/x" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(static_cast<unsigned char>(a[i])) !=
        ascii_lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
// Dots may come percent-encoded in either case, and the path buffer keeps such text as written, so
// "%2E" has to be recognised here.
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// The first segment of a path that is no opaque path.
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  // Without a second "/" find() gives npos, and npos - 1 is still large enough for substr to take
  // the rest. For "/C:/x" the slash is at 3, so two characters are taken: "C:".
  return path.substr(1, path.find('/', 1) - 1);
}

// Drops the last segment, "/a/b" to "/a" and "/a" to "". A file path that consists of just a drive
// letter stays, so ".." can't climb above "/C:". It needs a path made of segments, since it relies
// on finding a "/".
void shorten_path(Url& url) {
  if (url.scheme == "file" && !url.path.empty() && url.path.find('/', 1) == std::string::npos &&
      is_normalized_windows_drive_letter(first_segment(url.path)))
    return;
  if (!url.path.empty()) url.path.erase(url.path.rfind('/'));
}

void append_segment(Url& url, std::string_view segment) {
  url.path += '/';
  url.path += segment;
}

// What the parser reads: valid UTF-8 (each invalid sequence read as U+FFFD,
// before anything else, as a browser decodes the text first), without the
// leading and trailing C0 controls and spaces unless a setter parses it, and
// without tabs and newlines. `storage` holds it only when it differs from
// `utf8`. Every character the parser looks for is ASCII, and no byte of a
// longer UTF-8 sequence is ASCII, so it then reads byte by byte.
std::string_view prepared_input(std::string_view utf8, bool trim, std::string& storage) {
  std::string_view input = valid_utf8(utf8, storage);
  if (trim) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20)
      input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20)
      input.remove_suffix(1);
  }
  constexpr auto npos = std::string_view::npos;
  if (input.find('\t') == npos && input.find('\n') == npos && input.find('\r') == npos)
    return input;
  // `input` may be a view of `storage`, so the filtered text is built apart and moved in only
  // after the last read.
  std::string kept;
  kept.reserve(input.size());
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') kept.push_back(c);
  storage = std::move(kept);
  return storage;
}

// A scheme edit begins at scheme_start, so its first character has to be a letter as in a whole
// address.
State to_state(StartState s) {
  switch (s) {
    case StartState::scheme:
      return State::scheme_start;
    case StartState::hostname:
      return State::hostname;
    case StartState::port:
      return State::port;
    case StartState::path_start:
      return State::path_start;
    case StartState::opaque_path:
      return State::opaque_path;
    case StartState::query:
      return State::query;
    case StartState::fragment:
      return State::fragment;
  }
  return State::scheme_start;
}

// The basic URL parser. With an override it edits `url` in place and stops at
// the end of the component, as the setters require.
bool basic_parse(std::string_view utf8, Url& url, const Url* base, std::optional<State> override) {
  // The limit applies to the raw bytes, before trimming, and comes before any work that grows with
  // the input.
  if (utf8.size() > kUrlLengthLimit) return false;
  std::string storage;
  const std::string_view input = prepared_input(utf8, !override, storage);
  State state = override.value_or(State::scheme_start);
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  auto special = [&] { return is_special_scheme(url.scheme); };
  // Signed, because states step `p` back and one of them sets it to -1 to begin again.
  const long n = static_cast<long>(input.size());
  for (long p = 0;; ++p) {
    // The cast keeps bytes from 0x80 up positive. A plain char may be signed, and widening it
    // would give a huge value.
    const char32_t c = p < n ? static_cast<unsigned char>(input[p]) : kEof;
    auto take = [&] { buffer.push_back(static_cast<char>(c)); };
    auto rest = [&](long stop) {
      return input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(stop - p));
    };
    auto remaining_starts_with = [&](char x) { return p + 1 < n && input[p + 1] == x; };
    switch (state) {
      case State::scheme_start:
        if (is_ascii_alpha(c)) {
          buffer.push_back(static_cast<char>(ascii_lower(c)));
          state = State::scheme;
        } else if (!override) {
          state = State::no_scheme;
          --p;
        } else {
          return false;
        }
        break;
      case State::scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(static_cast<char>(ascii_lower(c)));
        } else if (c == ':') {
          std::string scheme = buffer;
          if (override) {
            // Moving between special and other schemes is refused quietly: true is returned and
            // `url` stays as it was. The next two tests do the same for a switch to "file" with
            // credentials or a port, and for leaving "file" with an empty host.
            if (is_special_scheme(url.scheme) != is_special_scheme(scheme)) return true;
            if ((!url.username.empty() || !url.password.empty() || url.port) && scheme == "file")
              return true;
            if (url.scheme == "file" && url.host && url.host->empty()) return true;
          }
          url.scheme = scheme;
          if (override) {
            // A port can become the default through the new scheme: "https" with port 80 changed
            // to "http" loses the port.
            if (url.port && url.port == default_port(url.scheme)) url.port.reset();
            return true;
          }
          buffer.clear();
          if (url.scheme == "file") {
            state = State::file;
          } else if (special() && base && base->scheme == url.scheme) {
            state = State::special_relative_or_authority;
          } else if (special()) {
            state = State::special_authority_slashes;
          } else if (remaining_starts_with('/')) {
            state = State::path_or_authority;
            ++p;
          } else {
            url.has_opaque_path = true;
            url.path.clear();
            state = State::opaque_path;
          }
        } else if (!override) {
          buffer.clear();
          state = State::no_scheme;
          // What looked like a scheme was none, as in "dir/page", so reading starts again. The
          // loop's increment brings `p` to 0.
          p = -1;
        } else {
          return false;
        }
        break;
      case State::no_scheme:
        // Without a base there is nothing to complete a relative address from, and an opaque base
        // can take only a new fragment.
        if (!base || (base->has_opaque_path && c != '#')) return false;
        if (base->has_opaque_path && c == '#') {
          url.scheme = base->scheme;
          url.path = base->path;
          url.has_opaque_path = true;
          url.query = base->query;
          url.fragment = "";
          state = State::fragment;
        } else {
          state = base->scheme != "file" ? State::relative : State::file;
          --p;
        }
        break;
      case State::special_relative_or_authority:
        if (c == '/' && remaining_starts_with('/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          // With a base of the same scheme, "http:page" is read as the relative address "page".
          state = State::relative;
          --p;
        }
        break;
      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;
      case State::relative:
        // Has to come first, because special() reads url.scheme and decides whether a backslash
        // counts as a slash.
        url.scheme = base->scheme;
        if (c == '/' || (special() && c == '\\')) {
          state = State::relative_slash;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          // When nothing is left to read, none of the branches applies and the result is the base
          // without its fragment.
          if (c == '?') {
            url.query = "";
            state = State::query;
          } else if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          } else if (c != kEof) {
            url.query.reset();
            // The last segment of the base gives way to the new text: base path "/a/b" with "c"
            // becomes "/a", then "/a/c".
            shorten_path(url);
            state = State::path;
            --p;
          }
        }
        break;
      case State::relative_slash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::path;
          --p;
        }
        break;
      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        if (c == '/' && remaining_starts_with('/'))
          ++p;
        else
          --p;
        break;
      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;
      case State::authority:
        if (c == '@') {
          // An earlier "@" turned out to belong to the userinfo and is put back encoded. In
          // "a@b@host" the username is first "a", then grows by "%40b", and "host" is left for the
          // host.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          std::string_view userinfo = buffer;
          if (!password_token_seen) {
            // The first ":" ends the username; any later one is the password's.
            const std::size_t colon = userinfo.find(':');
            append_percent_encoded(url.username, userinfo.substr(0, colon), EncodeSet::userinfo);
            password_token_seen = colon != std::string_view::npos;
            // Without a colon the text was all username, so nothing goes to the password. Once a
            // colon has been seen, later pieces skip this block and go to the password whole.
            userinfo = password_token_seen ? userinfo.substr(colon + 1) : std::string_view();
          }
          append_percent_encoded(url.password, userinfo, EncodeSet::userinfo);
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return false;
          p -= static_cast<long>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          take();
        }
        break;
      case State::host:
      case State::hostname:
        // File hosts have rules of their own, such as "localhost" becoming empty, so the setter is
        // sent to that state with the character unread.
        if (override && url.scheme == "file") {
          --p;
          state = State::file_host;
        } else if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return false;
          // A hostname edit takes no port, so "host:80" is rejected and leaves `url` unchanged.
          if (override == State::hostname) return false;
          auto host = parse_host(buffer, !special());
          if (!host) return false;
          url.host = *host;
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p;
          if (special() && buffer.empty()) return false;
          // Credentials and a port mean nothing without a host, so the edit that would empty it is
          // dropped, and true is still returned.
          if (override && buffer.empty() &&
              (!url.username.empty() || !url.password.empty() || url.port))
            return true;
          auto host = parse_host(buffer, !special());
          if (!host) return false;
          url.host = *host;
          buffer.clear();
          state = State::path_start;
          if (override) return true;
        } else {
          // Colons inside "[::1]" are part of the address, and the port's colon is the one after
          // the bracket closes.
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          take();
        }
        break;
      case State::port:
        if (is_ascii_digit(c)) {
          // With an override any other character ends the number, so setting the port to "8080abc"
          // stores 8080.
          take();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\') ||
                   override) {
          if (!buffer.empty()) {
            unsigned long value = 0;
            for (char d : buffer) {
              value = value * 10 + static_cast<unsigned long>(d - '0');
              // Checked after each digit, so a long run of digits fails early and `value` can't
              // overflow.
              if (value > 65535) return false;
            }
            auto port = static_cast<std::uint16_t>(value);
            if (default_port(url.scheme) == port)
              url.port.reset();
            else
              url.port = port;
            buffer.clear();
            if (override) return true;
          }
          if (override) return false;
          state = State::path_start;
          --p;
        } else {
          return false;
        }
        break;
      case State::file:
        url.scheme = "file";
        url.host = "";
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = "";
            state = State::query;
          } else if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          } else if (c != kEof) {
            url.query.reset();
            // A drive letter in the input replaces the whole base path. Otherwise only the last
            // segment of the base is dropped.
            if (!starts_with_windows_drive_letter(input.substr(static_cast<std::size_t>(p))))
              shorten_path(url);
            else
              url.path.clear();
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;
      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(input.substr(static_cast<std::size_t>(p))) &&
                is_normalized_windows_drive_letter(first_segment(base->path)))
              append_segment(url, first_segment(base->path));
          }
          state = State::path;
          --p;
        }
        break;
      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (!override && is_windows_drive_letter(buffer)) {
            state = State::path;  // the drive letter stays in the buffer for the path
          } else if (buffer.empty()) {
            url.host = "";
            if (override) return true;
            state = State::path_start;
          } else {
            auto host = parse_host(buffer, !special());
            if (!host) return false;
            url.host = *host == "localhost" ? "" : *host;
            if (override) return true;
            buffer.clear();
            state = State::path_start;
          }
        } else {
          take();
        }
        break;
      case State::path_start:
        if (special()) {
          state = State::path;
          if (c != '/' && c != '\\') --p;
        } else if (!override && c == '?') {
          url.query = "";
          state = State::query;
        } else if (!override && c == '#') {
          url.fragment = "";
          state = State::fragment;
        } else if (c != kEof) {
          state = State::path;
          if (c != '/') --p;
        } else if (override && !url.host) {
          url.path += '/';
        }
        break;
      case State::path:
        // With an override "?" and "#" don't end the path, so a path setter takes them as part of
        // a segment.
        if (c == kEof || c == '/' || (c == '\\' && special()) ||
            (!override && (c == '?' || c == '#'))) {
          bool slash = c == '/' || (special() && c == '\\');
          // For "/a/b/../c" the path grows to "/a/b", falls back to "/a" at the "..", and ends as
          // "/a/c". A dot segment at the very end leaves a trailing slash: "/a/b/.." gives "/a/"
          // and "/a/." gives "/a/".
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path += '/';
          } else if (is_single_dot(buffer) && !slash) {
            url.path += '/';
          } else if (!is_single_dot(buffer)) {
            // Tested while the path is still empty, so only a first segment such as "C|" is
            // rewritten. The later drive letter tests on stored paths rely on the ":".
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer))
              buffer[1] = ':';
            append_segment(url, buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query = "";
            state = State::query;
          } else if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          }
        } else if (!in_encode_set(c, EncodeSet::path)) {
          // The run of plain characters this one starts, in one step.
          long stop = p + 1;
          while (stop < n && input[stop] != '/' && input[stop] != '\\' &&
                 !in_encode_set(static_cast<unsigned char>(input[stop]), EncodeSet::path))
            ++stop;
          buffer += rest(stop);
          // The loop's increment then lands on the first character after the run.
          p = stop - 1;
        } else {
          // The whole character, however many bytes it takes.
          const Utf8Step step = read_utf8(input, static_cast<std::size_t>(p));
          append_percent_encoded(buffer, step.code_point, EncodeSet::path);
          p += static_cast<long>(step.length) - 1;
        }
        break;
      case State::opaque_path:
        if (c == '?') {
          url.query = "";
          state = State::query;
        } else if (c == '#') {
          url.fragment = "";
          state = State::fragment;
        } else if (c == ' ' && (remaining_starts_with('?') || remaining_starts_with('#'))) {
          // Kept as a space it would be trimmed off the end of the path
          // whenever the query and fragment are removed.
          url.path += "%20";
        } else if (c != kEof) {
          // Up to the next character that needs a look of its own, in one step.
          long stop = p + 1;
          while (stop < n && input[stop] != '?' && input[stop] != '#' && input[stop] != ' ') ++stop;
          // A space ends the run because the branch above has to see whether "?" or "#" follows
          // it. Other spaces are taken as the first character of the next run.
          append_percent_encoded(url.path, rest(stop), EncodeSet::c0_control);
          p = stop - 1;
        }
        break;
      case State::query:
        // An edit can begin here with no query present. An existing one is appended to, so the
        // caller must empty it first to replace it, and the same goes for the path and fragment.
        if (!url.query) url.query = "";
        if ((!override && c == '#') || c == kEof) {
          if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          }
        } else {
          // The rest of the query is taken in one step: it may be most of a
          // long address.
          const std::size_t hash =
              override ? std::string_view::npos : input.find('#', static_cast<std::size_t>(p));
          const long stop = hash == std::string_view::npos ? n : static_cast<long>(hash);
          append_percent_encoded(*url.query, rest(stop),
                                 special() ? EncodeSet::special_query : EncodeSet::query);
          // Stops just before the "#", so the next pass finds it and opens the fragment.
          p = stop - 1;
        }
        break;
      case State::fragment:
        if (c != kEof) {
          if (!url.fragment) url.fragment = "";
          // The fragment runs to the end of the input.
          append_percent_encoded(*url.fragment, rest(n), EncodeSet::fragment);
          p = n - 1;
        }
        break;
    }
    // The pass with `p` equal to `n` has shown the end marker to the current state. A state that
    // stepped back is below `n` again, so its successor sees the marker as well.
    if (p >= n) break;
  }
  return true;
}

}  // namespace

// Compares exact lowercase, which holds for parsed URLs because the scheme states lowercase each
// letter.
bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// "file" is special but has no default port, and an empty optional never equals a port number.
std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  Url url;
  // A failed parse may have filled some fields already, so the partial Url is dropped here.
  if (!basic_parse(input, url, base, std::nullopt)) return std::nullopt;
  return url;
}

bool parse_into(std::string_view input, Url& url, StartState start) {
  // As the pathname setter: an opaque path is never turned into segments, nor
  // segments into an opaque path.
  if (start == StartState::path_start && url.has_opaque_path) return false;
  if (start == StartState::opaque_path && !url.has_opaque_path) return false;
  // With an override a false result comes before anything is written, so `url` is unchanged. True
  // can also mean that a change was quietly refused.
  return basic_parse(input, url, nullptr, to_state(start));
}

std::string serialize(const Url& url) {
  std::string out;
  // A long address is written once, not regrown.
  out.reserve(url.scheme.size() + url.username.size() + url.password.size() +
              url.host.value_or("").size() + url.path.size() + url.query.value_or("").size() +
              url.fragment.value_or("").size() + 16);
  // The separators below add 13 bytes at most, with a port of five digits, so the 16 reserved
  // beyond the components suffice.
  out += url.scheme;
  out += ':';
  // An empty host still writes "//", an absent one does not. Credentials and port are written only
  // here, so they are left out when there is no host.
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  } else if (!url.has_opaque_path && url.path.starts_with("//")) {
    // A path whose first segment is empty would read back as a host.
    out += "/.";
  }
  // With the "/." in front, a path "//x" under "web" is written "web:/.//x". Parsing that drops
  // the dot segment and gives "//x" again.
  out += url.path;
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

// Replaces the whole username. Delimiters such as "@" and ":" are encoded, so the value can't end
// the userinfo early when the URL is parsed again.
void set_username(Url& url, std::string_view value) {
  url.username = percent_encode(value, EncodeSet::userinfo);
}

void set_password(Url& url, std::string_view value) {
  url.password = percent_encode(value, EncodeSet::userinfo);
}

}  // namespace kavru::url
