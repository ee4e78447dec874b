// The URL parser: an input against an optional base, the component setters'
// state overrides, and the origin parser the bridge uses.
#include "tests/fuzz/fuzz_input.h"
#include "url/origin.h"
#include "url/url.h"

namespace {

using kavru::fuzz::require;
namespace url = kavru::url;

constexpr url::StartState kStates[] = {url::StartState::scheme,      url::StartState::hostname,
                                       url::StartState::port,        url::StartState::path_start,
                                       url::StartState::opaque_path, url::StartState::query,
                                       url::StartState::fragment};

}  // namespace

// Fields: input, base, setter value (its first byte picks the setter).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = kavru::fuzz::split_fields(data, size, 3);
  const std::optional<url::Url> base = url::parse(fields[1]);
  const std::optional<url::Url> parsed = url::parse(fields[0], base ? &*base : nullptr);
  (void)kavru::url::parse_absolute_url(fields[0]);
  if (!parsed) return 0;

  // A serialized URL reads back as itself: what admission compares is stable.
  const std::string serialized = url::serialize(*parsed);
  const std::optional<url::Url> again = url::parse(serialized);
  require(again.has_value(), "a serialized URL parses");
  require(url::serialize(*again) == serialized, "serializing is idempotent");

  std::string_view value = fields[2];
  const unsigned choice = kavru::fuzz::take_choice(value);
  url::Url changed = *parsed;
  const std::size_t setters = std::size(kStates) + 2;
  switch (choice % setters) {
    case std::size(kStates):
      url::set_username(changed, value);
      break;
    case std::size(kStates) + 1:
      url::set_password(changed, value);
      break;
    default:
      (void)url::parse_into(value, changed, kStates[choice % setters]);
  }
  (void)url::serialize(changed);
  return 0;
}
