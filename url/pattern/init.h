#pragma once
// Canonicalization of URL pattern components and the processing of component
// objects (with their base URL) into pattern text or input values.
#include <optional>
#include <string>
#include <string_view>

#include "url/pattern/pattern.h"

namespace kavru::url {

// Each throws PatternError when `value` cannot be part of the component.
std::string canonicalize_protocol(std::string_view value);
std::string canonicalize_username(std::string_view value);
std::string canonicalize_password(std::string_view value);
std::string canonicalize_hostname(std::string_view value,
                                  std::optional<std::string_view> protocol = {});
std::string canonicalize_ipv6_hostname(std::string_view value);
std::string canonicalize_port(std::string_view value,
                              std::optional<std::string_view> protocol = {});
std::string canonicalize_pathname(std::string_view value);
std::string canonicalize_opaque_pathname(std::string_view value);
std::string canonicalize_search(std::string_view value);
std::string canonicalize_hash(std::string_view value);

// `pattern` keeps the text as pattern syntax; `url` canonicalizes it as input.
enum class InitKind { pattern, url };

// Fills the components of `init` (taking what it leaves open from its base
// URL); components nobody gave stay empty. Throws PatternError.
UrlPatternInit process_init(const UrlPatternInit& init, InitKind kind);

std::string escape_pattern_text(std::string_view input);

}  // namespace kavru::url
