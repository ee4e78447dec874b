#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kavru {

// The media type the leading bytes of `body` announce: well-known binary
// formats first, then HTML, XML and shell script. nullopt when none matches.
std::optional<std::string> sniff_content_type(std::string_view body);

// The media type of the extension of `path` (the text after its last "."),
// "text/html" for anything unknown.
std::string content_type_for_extension(std::string_view path);

// The Content-Type of a local response: the sniffed type unless the path
// ends with ".svg" or sniffing finds nothing but plain text; else by extension.
std::string choose_content_type(std::string_view path, std::string_view body);

}  // namespace kavru
