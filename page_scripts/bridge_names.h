#pragma once
// Names that page script and the bridge endpoint share. The page scripts
// (the .js files beside this header) spell the same texts.
#include <string_view>

namespace kavru {

// Request and response headers of the bridge endpoint.
inline constexpr std::string_view kInvokeKeyHeader = "Kavru-Invoke-Key";
inline constexpr std::string_view kCallbackHeader = "Kavru-Callback";
inline constexpr std::string_view kErrorHeader = "Kavru-Error";
inline constexpr std::string_view kResponseStatusHeader = "Kavru-Response-Status";
inline constexpr std::string_view kChannelIdHeader = "Kavru-Channel-Id";

// The word that starts the header messages whose wording is ours.
inline constexpr std::string_view kHeaderMessageWord = "Kavru";

// The bridge endpoint's scheme and host.
inline constexpr std::string_view kBridgeScheme = "ipc";
inline constexpr std::string_view kBridgeHost = "localhost";

// The message channel's handler name.
inline constexpr std::string_view kMessageChannelName = "ipc";

// The handler the file input hint posts to.
inline constexpr std::string_view kFileInputHandler = "kavruFileInput";

// The handler an inner frame's print() posts its copy to, and the script
// world it is registered in: the page's own scripts see neither.
inline constexpr std::string_view kFramePrintHandler = "kavruFramePrint";
inline constexpr std::string_view kFramePrintWorld = "kavru-print";

// Field of a message-channel message that carries the invoke key.
inline constexpr std::string_view kInvokeKeyField = "__KAVRU_INVOKE_KEY__";

// Page globals.
inline constexpr std::string_view kInternalsObject = "__KAVRU_INTERNALS__";
inline constexpr std::string_view kEventDispatchFunction = "__KAVRU_EMIT_EVENT__";
inline constexpr std::string_view kEventPluginInternals = "__KAVRU_EVENT_PLUGIN_INTERNALS__";
inline constexpr std::string_view kListenersObject = "__KAVRU_EVENT_LISTENERS__";

// Prefix of the event names the shell itself emits (window events).
inline constexpr std::string_view kEventPrefix = "kavru://";

// The channel-fetch command and its group.
inline constexpr std::string_view kChannelGroupName = "__KAVRU_CHANNEL__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__KAVRU_CHANNEL__|fetch";

// The operating system name the page scripts see.
inline constexpr std::string_view kOsName = "linux";

}  // namespace kavru
