/*
 * Tests how a page's request is admitted: the invoke key, the origin, the grants and denials, and
 * then dispatch to a command group. The Admission fixture sends whole requests through
 * admit_invocation() and looks at the reply and the diagnostic lines. Further tests call
 * classify_origin(), find_grants(), glob_matches() and constant_time_equals() directly, so a
 * failure there points at one step. Grants are built by local_grant() and remote_grant(), and
 * RemotePage supplies the address of a remote origin.
 */
#include "bridge/admission/admission.h"

#include <gtest/gtest.h>

#include "bridge/admission/glob.h"
#include "bridge/groups/channel_group.h"
#include "common/constant_time.h"
#include "page_scripts/bridge_names.h"
#include "url/pattern/pattern.h"

namespace kavru {
namespace {

using nlohmann::json;

constexpr const char* kKey = "0123456789abcdefghij";

// Starts with an empty capability table and just the channel group. Tests add grants to table_ and
// groups to groups_ after env_ is built and expect admission to see them, so env_ must work on
// these members and not on copies. The members it is built from are declared before it for the
// same reason.
class Admission : public ::testing::Test {
 protected:
  Admission()
      : origins_{"kavru", "localhost", *url::parse_absolute_url("kavru://localhost"), &schemes_},
        guarded_{{}, table_},
        env_{kKey, origins_, guarded_, groups_,
             [this](const std::string& line) { diagnostics_.push_back(line); }} {
    window_.label = "main";
    EXPECT_TRUE(groups_.add(make_channel_group(channels_)).ok());
  }

  // The reply, or nullopt when none came.
  std::optional<BridgeReply> admit(std::string command, std::string url, std::string key = kKey,
                                   HeaderMap headers = {}) {
    BridgeRequest request;
    request.command = std::move(command);
    // The result is dereferenced unchecked, so tests must pass absolute URLs that parse.
    request.url = *url::parse_absolute_url(url);
    request.invoke_key = std::move(key);
    request.body = json::object();
    request.headers = std::move(headers);
    std::optional<BridgeReply> reply;
    int replies = 0;
    // The callback writes to locals of this function, so a reply has to arrive before
    // admit_invocation() returns.
    admit_invocation(env_, "main", window_, std::move(request), [&](BridgeReply r) {
      reply = std::move(r);
      ++replies;
    });
    EXPECT_LE(replies, 1);
    return reply;
  }

  static json failure(const std::optional<BridgeReply>& reply) {
    // A missing or successful reply turns into a marker text, so a comparison with an expected
    // message fails readably instead of reading an empty optional.
    if (!reply || reply->kind != BridgeReply::Kind::failure) return "<no failure>";
    return reply->failure;
  }

  CapabilityTable table_;
  CustomSchemeRegistry schemes_;
  OriginPolicy origins_;
  GuardedCapabilityTable guarded_;
  CommandGroupRegistry groups_;
  std::vector<std::string> diagnostics_;
  AdmissionEnv env_;
  WindowState window_;
  std::shared_ptr<ChannelStore> channels_ = std::make_shared<ChannelStore>();
};

constexpr const char* kLocal = "kavru://localhost/index.html";
constexpr const char* kRemote = "https://pos.kavru.uz/sale";

// With no grants in the table, a plugin command is refused from either origin, even when its
// plugin doesn't exist. A command without the plugin prefix passes from a local page and is then
// not found, but is refused from a remote one. The channel fetch gets past the grant check from
// both origins and fails only for want of its header.
TEST_F(Admission, OutcomesOfThisProgramsTable) {
  struct Case {
    const char* command;
    const char* url;
    const char* message;
  };
  const Case cases[] = {
      {"plugin:webview|print", kRemote, "Command plugin:webview|print not allowed by ACL"},
      {"plugin:webview|print", kLocal, "Command plugin:webview|print not allowed by ACL"},
      {"plugin:window|start_dragging", kLocal,
       "Command plugin:window|start_dragging not allowed by ACL"},
      {"plugin:nosuch|x", kLocal, "Command plugin:nosuch|x not allowed by ACL"},
      {"greet", kLocal, "Command greet not found"},
      {"greet", kRemote, "Command greet not allowed by ACL"},
      {"plugin:__KAVRU_CHANNEL__|fetch", kRemote, "missing channel id header"},
      {"plugin:__KAVRU_CHANNEL__|fetch", kLocal, "missing channel id header"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(admit(c.command, c.url)), json(c.message)) << c.command << " " << c.url;
  }
  EXPECT_TRUE(diagnostics_.empty());
}

TEST_F(Admission, ChannelFetch) {
  HeaderMap stored;
  stored.add("Kavru-Channel-Id", "7");
  // The id is well formed but nothing is stored under 7 yet, which gives a different message from
  // a missing or unreadable id.
  EXPECT_EQ(failure(admit(std::string(kChannelFetchCommand), kRemote, kKey, stored)),
            json("data not found"));
  channels_->store(7, BridgeReply::ok_bytes("abc"));
  auto reply = admit(std::string(kChannelFetchCommand), kRemote, kKey, stored);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, BridgeReply::Kind::bytes);
  EXPECT_EQ(reply->data, "abc");
  HeaderMap bad;
  // This is 2^32, one more than a 32-bit id can hold. It must be refused like a missing header and
  // not wrap round to channel 0.
  bad.add("Kavru-Channel-Id", "4294967296");
  EXPECT_EQ(failure(admit(std::string(kChannelFetchCommand), kRemote, kKey, bad)),
            json("missing channel id header"));
}

TEST_F(Admission, WrongKeyGetsNoReplyAndOneEscapedLine) {
  // The three keys are empty, of the right length with a different last character, and right but
  // one character too long. A comparison that stopped at the shorter length would accept the last.
  for (const char* key : {"", "0123456789abcdefghiJ", "0123456789abcdefghij0"}) {
    EXPECT_FALSE(admit("plugin:__KAVRU_CHANNEL__|fetch", kLocal, key)) << key;
  }
  EXPECT_EQ(diagnostics_.size(), 3u);
  diagnostics_.clear();
  EXPECT_FALSE(admit("greet", kRemote, "a\nb\"c\\"));
  ASSERT_EQ(diagnostics_.size(), 1u);
  // The line feed is written as \x0a, and the quote and the backslash each get a backslash in
  // front, so a received key can neither start a new log line nor end the quoted part early.
  EXPECT_EQ(diagnostics_[0], "Kavru: invoke key mismatch, received key \"a\\x0ab\\\"c\\\\\"");
  EXPECT_EQ(diagnostics_[0].find(kKey), std::string::npos);
}

TEST_F(Admission, WrongKeyLineShowsTheStartOfALongKey) {
  // Only the first 64 bytes are shown. The rest is given as a count of received bytes, 1 << 20 =
  // 1048576, not of the longer escaped text.
  EXPECT_FALSE(admit("greet", kRemote, std::string(64, 'k') + std::string(1 << 20, '\n')));
  ASSERT_EQ(diagnostics_.size(), 1u);
  EXPECT_EQ(diagnostics_[0], "Kavru: invoke key mismatch, received key \"" + std::string(64, 'k') +
                                 "\" and 1048576 bytes more");
}

TEST(ConstantTimeEquals, SameResultAsByteComparison) {
  // The pairs include empty texts, prefixes such as "ab" and "abc", and equal lengths that differ
  // in the last byte, such as "abc" and "abd".
  const char* texts[] = {"", "a", "ab", "abc", "abd", "abcd", "b"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      EXPECT_EQ(constant_time_equals(a, b), std::string_view(a) == std::string_view(b))
          << a << "|" << b;
    }
  }
}

// Knows one command and notes how many grants came with it. Any other name returns not_a_command,
// which admission has to turn into a "not found" reply.
class RecordingGroup final : public CommandGroup {
 public:
  std::string_view name() const override { return "window"; }
  Handled handle(Invocation& invocation, ReplySink& reply) override {
    if (invocation.command_name != "start_dragging") return Handled::not_a_command;
    grants_seen = invocation.grants.size();
    reply(BridgeReply::ok_json("null"));
    return Handled::yes;
  }
  std::size_t grants_seen = 0;
};

// Leaves the origin rule at its default, which the tests below rely on to match local pages and
// not remote ones.
CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  CommandGrant grant;
  grant.window_patterns = std::move(windows);
  grant.webview_patterns = std::move(webviews);
  return grant;
}

// The window pattern "*" fits every label, so the URL pattern alone decides. One that doesn't
// compile leaves a null pattern.
CommandGrant remote_grant(const std::string& pattern) {
  CommandGrant grant = local_grant({"*"});
  grant.origin.kind = OriginRule::Kind::remote;
  grant.origin.pattern_text = pattern;
  grant.origin.pattern = url::compile_url_pattern(pattern).value_or(nullptr);
  return grant;
}

TEST_F(Admission, GrantedCommandsAreDispatchedOrAnsweredNotFound) {
  auto group = std::make_unique<RecordingGroup>();
  // The registry takes ownership in the next line, so the plain pointer is kept to read
  // grants_seen later. It stays usable because groups_ lives as long as the test.
  RecordingGroup* recording = group.get();
  ASSERT_TRUE(groups_.add(std::move(group)).ok());
  for (const char* command : {"plugin:window|start_dragging", "plugin:window|nope|extra",
                              "plugin:nosuch|x", "plugin:window"}) {
    table_.allowed[command] = {local_grant({"main"})};
  }
  auto reply = admit("plugin:window|start_dragging", kLocal);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, BridgeReply::Kind::json);
  EXPECT_EQ(recording->grants_seen, 1u);
  // Only the part between the first and second bar is the command name, so "extra" doesn't appear
  // in the message.
  EXPECT_EQ(failure(admit("plugin:window|nope|extra", kLocal)), json("Command nope not found"));
  EXPECT_EQ(failure(admit("plugin:nosuch|x", kLocal)), json("plugin nosuch not found"));
  // Without a bar the command name is empty, which leaves two spaces in the message.
  EXPECT_EQ(failure(admit("plugin:window", kLocal)), json("Command  not found"));
  EXPECT_EQ(failure(admit("plugin:window|start_dragging", kRemote)),
            json("Command plugin:window|start_dragging not allowed by ACL"));
}

TEST(ClassifyOrigin, LocalAndRemote) {
  CustomSchemeRegistry schemes;
  OriginPolicy policy{"kavru", "localhost", *url::parse_absolute_url("kavru://localhost"),
                      &schemes};
  auto kind = [&](const char* url) {
    return classify_origin(*url::parse_absolute_url(url), policy);
  };
  EXPECT_EQ(kind("kavru://localhost/index.html"), RequestOrigin::Kind::local);
  EXPECT_EQ(kind("KAVRU://LOCALHOST"), RequestOrigin::Kind::local);
  EXPECT_EQ(kind("kavru://localhost:81/"), RequestOrigin::Kind::local);  // scheme and host suffice
  EXPECT_EQ(kind("kavru://elsewhere/"), RequestOrigin::Kind::remote);
  EXPECT_EQ(kind("http://localhost/"), RequestOrigin::Kind::remote);
  EXPECT_EQ(kind("https://pos.kavru.uz/"), RequestOrigin::Kind::remote);
  EXPECT_EQ(kind("http://127.0.0.1:18785/"), RequestOrigin::Kind::remote);
  EXPECT_EQ(kind("extra://thing/"), RequestOrigin::Kind::remote);
  // The policy holds a pointer to the registry, so a scheme added later counts without building
  // the policy again.
  schemes.add("extra");
  EXPECT_EQ(kind("extra://thing/"), RequestOrigin::Kind::local);
}

// A remote page's origin, with the parsed address it points at.
struct RemotePage {
  explicit RemotePage(std::string_view text) : address(*url::parse(text)) {}
  // The origin points into this object, so the page must outlive it. A temporary page within a
  // find_grants() call lasts until that whole expression ends, which is long enough.
  RequestOrigin origin() const { return {RequestOrigin::Kind::remote, &address}; }
  url::Url address;
};

TEST(FindGrants, DenialsWinAndPatternsSelect) {
  CapabilityTable table;
  RequestOrigin local{RequestOrigin::Kind::local, nullptr};
  const RemotePage pos("https://pos.kavru.uz/");
  RequestOrigin remote = pos.origin();
  const std::string command = "plugin:window|set_title";
  EXPECT_FALSE(find_grants(table, command, "main", "main", local));

  // For a local page labelled "main", the first grant fits by window and the second by web view
  // although its window pattern doesn't. The third fits neither, and the fourth is for remote
  // pages, so two remain, in table order.
  table.allowed[command] = {local_grant({"ma?n"}), local_grant({"other"}, {"m[a-c]in"}),
                            local_grant({"other"}), remote_grant("https://pos.kavru.uz/")};
  auto grants = find_grants(table, command, "main", "main", local);
  ASSERT_TRUE(grants);
  ASSERT_EQ(grants->size(), 2u);
  EXPECT_EQ((*grants)[0].window_patterns, std::vector<std::string>{"ma?n"});
  EXPECT_EQ((*grants)[1].webview_patterns, std::vector<std::string>{"m[a-c]in"});
  auto remote_grants = find_grants(table, command, "main", "main", remote);
  ASSERT_TRUE(remote_grants);
  EXPECT_EQ(remote_grants->size(), 1u);
  EXPECT_FALSE(
      find_grants(table, command, "main", "main", RemotePage("https://evil.example/").origin()));
  EXPECT_FALSE(find_grants(table, command, "Main", "Main", local));
  // Keys compare byte for byte.
  EXPECT_FALSE(find_grants(table, "plugin:window|set_Title", "main", "main", local));
  EXPECT_FALSE(find_grants(table, command + " ", "main", "main", local));

  // A denial for the other origin kind does not matter; one for this kind does,
  // whatever its labels.
  table.denied[command] = {remote_grant("https://evil.example/")};
  EXPECT_TRUE(find_grants(table, command, "main", "main", local));
  table.denied[command].push_back(local_grant({"nobody"}));
  EXPECT_FALSE(find_grants(table, command, "main", "main", local));
  // The remote page is still granted: the first denial names another address and the second is for
  // local pages.
  EXPECT_TRUE(find_grants(table, command, "main", "main", remote));
}

// Holds with the exact-text placeholder matcher and the full URL Pattern
// matcher alike.
TEST(FindGrants, RemoteUrlPatternExact) {
  CapabilityTable table;
  table.allowed["c"] = {remote_grant("http://127.0.0.1:18785/")};
  EXPECT_TRUE(
      find_grants(table, "c", "main", "main", RemotePage("http://127.0.0.1:18785/").origin()));
  // Only the port differs, so a pattern that names a port must not admit another one on the same
  // host.
  EXPECT_FALSE(
      find_grants(table, "c", "main", "main", RemotePage("http://127.0.0.1:18786/").origin()));
  // A local origin has no address, and a remote grant must not cover it.
  EXPECT_FALSE(find_grants(table, "c", "main", "main", {RequestOrigin::Kind::local, nullptr}));
}

// The first wildcard stands for "pos" and the second for the path "sale", while the fixed ending
// .kavru.uz keeps out pos.kavru.com.
TEST(FindGrants, RemoteUrlPatternWildcard) {
  CapabilityTable table;
  table.allowed["c"] = {remote_grant("https://*.kavru.uz/*")};
  EXPECT_TRUE(
      find_grants(table, "c", "main", "main", RemotePage("https://pos.kavru.uz/sale").origin()));
  EXPECT_FALSE(
      find_grants(table, "c", "main", "main", RemotePage("https://pos.kavru.com/").origin()));
}

TEST(Glob, WholeLabelCaseSensitive) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // A star may stand for nothing but a question mark needs one character. A pattern must cover the
  // whole label, so "main" doesn't fit "main2". An unclosed "[" stands for itself, and "]" right
  // after "[" belongs to the set, so "w[]]" fits "w]".
  const Case cases[] = {
      {"main", "main", true},   {"main", "Main", false},   {"main", "main2", false},
      {"*", "", true},          {"*", "anything", true},   {"m*", "main", true},
      {"*n", "main", true},     {"m*x", "main", false},    {"?ain", "main", true},
      {"?", "", false},         {"[mn]ain", "nain", true}, {"[!m]ain", "main", false},
      {"[a-c]", "b", true},     {"[a-c]", "d", false},     {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false}, {"[", "[", true},          {"w[]]", "w]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.label), c.matches) << c.pattern << " ~ " << c.label;
  }
}

}  // namespace
}  // namespace kavru
