// The page policy rewrite: nonces placed into a page and the policy text
// parsed, extended and written again.
#include <memory>
#include <string>
#include <vector>

#include "local_content/page_policy.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using kavru::fuzz::require;

// "script 'sha256-...'" or "style ..." lines.
std::vector<kavru::HashSource> read_hashes(std::string_view text) {
  std::vector<kavru::HashSource> hashes;
  for (std::string_view line : kavru::fuzz::split_lines(text)) {
    kavru::HashSource hash;
    hash.kind = line.starts_with("style ") ? kavru::HashSource::Kind::style
                                           : kavru::HashSource::Kind::script;
    hash.source = line.substr(line.find(' ') == std::string_view::npos ? 0 : line.find(' ') + 1);
    hashes.push_back(std::move(hash));
  }
  return hashes;
}

// Hands out distinct nonces, keeping them in `drawn`, and runs dry after
// `limit` of them.
kavru::NonceSource limited_nonces(unsigned limit,
                                  std::shared_ptr<std::vector<std::uint64_t>> drawn) {
  return [drawn, limit]() -> std::optional<std::uint64_t> {
    if (drawn->size() >= limit) return std::nullopt;
    drawn->push_back(0x9e3779b97f4a7c15ull * (drawn->size() + 1));
    return drawn->back();
  };
}

}  // namespace

// Fields: page (its first byte, when odd, lets the nonces run dry), policy,
// hash lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = kavru::fuzz::split_fields(data, size, 3);
  std::string_view page = fields[0];
  const unsigned choice = kavru::fuzz::take_choice(page);
  const unsigned limit = (choice & 1) ? (choice >> 1) % 4 : ~0u;

  (void)kavru::render_policy(kavru::parse_policy(fields[1]));
  auto drawn = std::make_shared<std::vector<std::uint64_t>>();
  auto result = kavru::apply_page_policy(page, fields[1], read_hashes(fields[2]),
                                         limited_nonces(limit, drawn));
  if (!result) return 0;
  const auto& policed = *result;
  require(policed.page.find(kavru::kScriptNoncePlaceholder) == std::string::npos &&
              policed.page.find(kavru::kStyleNoncePlaceholder) == std::string::npos,
          "no placeholder is left in a served page");
  for (std::uint64_t nonce : *drawn) {
    require(policed.header.find("'nonce-" + std::to_string(nonce) + "'") != std::string::npos,
            "every nonce placed in the page is in the policy");
  }
  return 0;
}
