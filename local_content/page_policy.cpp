/*
 * Turns a page and a policy text into the page and the header that are served together. The policy
 * is parsed into a map, script placeholders are filled and their nonces and hashes join the map,
 * then the same is done for styles. Rendering comes last, because the header has to name the
 * nonces that now stand in the page. No state is kept between calls.
 */
#include "local_content/page_policy.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

namespace kavru {

namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // Text of nothing but whitespace ends here; going on would hand npos to substr as a start
  // position, which throws.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// Empty pieces are kept: "a;;b" at ";" gives "a", "" and "b". Empty text gives one empty piece, so
// the result has at least one element and parse_policy may call front() on it.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Replaces each occurrence of `placeholder` in `page`, from the start, by a
// new nonce; returns the nonces in page order.
std::optional<std::vector<std::uint64_t>> place_nonces(std::string& page,
                                                       std::string_view placeholder,
                                                       const NonceSource& nonce) {
  std::vector<std::uint64_t> placed;
  std::size_t at = 0;
  while ((at = page.find(placeholder, at)) != std::string::npos) {
    const auto value = nonce();
    // The page may be partly filled at this point; apply_page_policy works on its own copy and
    // drops it on failure.
    if (!value) return std::nullopt;
    const std::string text = std::to_string(*value);
    page.replace(at, placeholder.size(), text);
    // The search resumes behind the inserted digits, whose length differs from the placeholder's.
    at += text.size();
    placed.push_back(*value);
  }
  return placed;
}

void extend_directive(PolicyMap& policy, const std::string& directive,
                      const std::vector<std::uint64_t>& nonces,
                      const std::vector<std::string>& hashes) {
  // With nothing to add, the map stays as it was. Creating the directive anyway would put a bare
  // 'self' list in force for a policy that never mentioned it.
  if (nonces.empty() && hashes.empty()) return;
  auto& sources = policy[directive];
  // An absent directive has just been created empty by the lookup above. Adding 'self' keeps the
  // page's own origin allowed beside the nonces, and the search avoids listing it twice.
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.emplace_back("'self'");
  }
  for (std::uint64_t value : nonces) sources.push_back("'nonce-" + std::to_string(value) + "'");
  sources.insert(sources.end(), hashes.begin(), hashes.end());
}

}  // namespace

PolicyMap parse_policy(std::string_view policy) {
  PolicyMap map;
  for (const std::string& piece : split(policy, ';')) {
    const std::string_view trimmed = trim(piece);
    // Skips what a trailing ";" or a doubled one leaves behind, which would otherwise become a
    // directive with an empty name.
    if (trimmed.empty()) continue;
    std::vector<std::string> items = split(trimmed, ' ');
    // For "img-src 'self' data:" the first item, "img-src", becomes the key and the remaining two
    // stay as its sources in their written order.
    std::string name = std::move(items.front());
    items.erase(items.begin());
    map[std::move(name)] = std::move(items);
  }
  return map;
}

// The map is unordered, so callers can't rely on which directive comes first; the order of sources
// within one directive is kept.
std::string render_policy(const PolicyMap& policy) {
  std::string header;
  for (const auto& [name, sources] : policy) {
    if (!header.empty()) header += "; ";
    header += name;
    header += ' ';
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (i > 0) header += ' ';
      header += sources[i];
    }
  }
  return header;
}

std::optional<std::uint64_t> system_nonce() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from the bytes already filled until all 8 are there.
  while (filled < sizeof value) {
    const ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(got);
  }
  return value;
}

Result<PolicedPage> apply_page_policy(std::string_view page, std::string_view policy,
                                      const std::vector<HashSource>& hashes,
                                      const NonceSource& nonce) {
  PolicyMap map = parse_policy(policy);
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;
  for (const HashSource& hash : hashes) {
    (hash.kind == HashSource::Kind::script ? script_hashes : style_hashes).push_back(hash.source);
  }

  PolicedPage result{std::string(page), {}};
  const auto script_nonces = place_nonces(result.page, kScriptNoncePlaceholder, nonce);
  if (!script_nonces) return Error{"no random numbers for the page's nonces"};
  extend_directive(map, "script-src", *script_nonces, script_hashes);
  const auto style_nonces = place_nonces(result.page, kStyleNoncePlaceholder, nonce);
  if (!style_nonces) return Error{"no random numbers for the page's nonces"};
  extend_directive(map, "style-src", *style_nonces, style_hashes);

  result.header = render_policy(map);
  return result;
}

}  // namespace kavru
