#include "src/app_context.h"

#include <pthread.h>

#include <charconv>
#include <cstring>

#include "config/window_icon.h"
#include "src/fatal.h"

namespace kavru {

namespace {

bool parse_number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

struct ThreadJob {
  const AssetTable* assets;
  AppContext result;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  job->result = assemble_context(*job->assets);
  return nullptr;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build_metadata = text.substr(plus + 1);
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = text.substr(dash + 1);
    text = text.substr(0, dash);
  }
  auto first = text.find('.');
  auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (!parse_number(text.substr(0, first), version.major) ||
      !parse_number(text.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(text.substr(second + 1), version.patch)) {
    return std::nullopt;
  }
  return version;
}

AppContext assemble_context(const AssetTable& assets) {
  AppContext context;
  context.config = &app_config();
  auto version = parse_semantic_version(context.config->identity.version);
  if (!version) fatal("the configured version is not a semantic version");
  context.package = {"Kavru POS", *version, "", "Kavru POS desktop wrapper", "kavru-pos"};
  context.default_window_icon = &kDefaultWindowIconRgba;
  context.window_icons = kWindowIcons;
  context.capabilities = build_capability_table();
  context.assets = &assets;
  return context;
}

Result<AppContext> assemble_context_on_thread(const AssetTable& assets) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (int rc = pthread_attr_setstacksize(&attributes, kContextThreadStackSize); rc != 0) {
    pthread_attr_destroy(&attributes);
    return Error{std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc)};
  }
  ThreadJob job{&assets, {}};
  pthread_t thread;
  int rc = pthread_create(&thread, &attributes, context_thread_main, &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    return Error{std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc)};
  }
  pthread_setname_np(thread, "kavru-context");
  if (int join_rc = pthread_join(thread, nullptr); join_rc != 0) {
    return Error{std::strerror(join_rc)};
  }
  return std::move(job.result);
}

}  // namespace kavru
