/*
 * Checks the rules that replace a failed web page with a local offline page and bring the page
 * back. classify_failure and retry_delay are plain functions tested through tables, while
 * FallbackState is driven event by event and hands back the actions for the window to carry out. A
 * failed load leads to waiting, a timer or the returning network starts a probe, a probe that gets
 * through leads to reloading, and a committed remote page ends in online. The order of calls
 * matters, since the failed address and the attempt count are kept between them.
 */
#include "policy/fallback_state.h"

#include <gtest/gtest.h>

namespace kavru::offline {
namespace {

using namespace std::chrono_literals;

struct FailureCase {
  const char* name;
  const char* uri;
  LoadError error;
  FailureResponse expected;
};

TEST(ClassifyFailure, OnlyNetworkFailuresOfWebAddressesGetTheOfflinePage) {
  constexpr auto show = FailureResponse::show_offline_page;
  constexpr auto leave = FailureResponse::leave_to_web_view;
  // The last two rows use connection_refused, the error that brings the offline page in the first
  // row, so only the scheme of the address can turn the answer to leave.
  const FailureCase cases[] = {
      {"refused", "http://pos.test/", {ErrorDomain::io, io_code::connection_refused}, show},
      {"https refused", "https://pos.test/a", {ErrorDomain::io, io_code::connection_refused}, show},
      {"timeout", "https://pos.test/", {ErrorDomain::io, io_code::timed_out}, show},
      {"reset", "https://pos.test/", {ErrorDomain::io, io_code::connection_closed}, show},
      // A server that takes the connection and closes it before answering.
      {"closed before the answer",
       "http://pos.test/",
       {ErrorDomain::io, io_code::partial_input},
       show},
      {"no route", "https://pos.test/", {ErrorDomain::io, io_code::network_unreachable}, show},
      {"host down", "https://pos.test/", {ErrorDomain::io, io_code::host_unreachable}, show},
      {"not resolved",
       "https://pos.test/",
       {ErrorDomain::resolver, resolver_code::not_found},
       show},
      {"resolver busy",
       "https://pos.test/",
       {ErrorDomain::resolver, resolver_code::temporary_failure},
       show},
      {"transport",
       "https://pos.test/",
       {ErrorDomain::web_network, web_network_code::transport},
       show},
      {"cancelled",
       "https://pos.test/",
       {ErrorDomain::web_network, web_network_code::cancelled},
       leave},
      {"io cancelled", "https://pos.test/", {ErrorDomain::io, 19}, leave},
      {"interrupted by policy", "https://pos.test/f.bin", {ErrorDomain::web_policy, 102}, leave},
      {"certificate", "https://pos.test/", {ErrorDomain::tls, 3}, leave},
      {"unknown domain", "https://pos.test/", {ErrorDomain::other, 39}, leave},
      {"local page", "kavru://localhost/", {ErrorDomain::io, io_code::connection_refused}, leave},
      {"file", "file:///tmp/x", {ErrorDomain::io, io_code::connection_refused}, leave},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_failure(c.uri, c.error), c.expected) << c.name;
}

TEST(RetryDelay, DoublesFromTwoSecondsUpToOneMinute) {
  const std::chrono::seconds expected[] = {2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s};
  // Attempt i waits 2s times 2 to the power i: attempt 4 gives 32s, and attempt 5 would give 64s
  // but is cut to 60s. The cap has to hold for huge counts too, where plain doubling would
  // overflow.
  for (unsigned i = 0; i < std::size(expected); ++i) EXPECT_EQ(retry_delay(i), expected[i]) << i;
  EXPECT_EQ(retry_delay(1000), 60s);
}

constexpr LoadError refused{ErrorDomain::io, io_code::connection_refused};
constexpr const char* kFailed = "https://pos.test/sale?id=1";

// Starting point for the tests below: the load has failed, the 2s step of the schedule is used up
// and the offline page is committed. From here another navigation to the local page counts as the
// retry button.
FallbackState offline_after_failure() {
  FallbackState state("kavru://localhost/");
  auto [response, actions] = state.on_load_failed(kFailed, refused);
  EXPECT_EQ(response, FailureResponse::show_offline_page);
  EXPECT_TRUE(actions.show_offline_page);
  EXPECT_EQ(actions.arm_timer, 2s);
  // The window's own load of the offline page passes.
  EXPECT_EQ(state.on_navigation("kavru://localhost/").first, NavigationVerdict::allow);
  state.on_committed("kavru://localhost/");
  return state;
}

TEST(FallbackState, RetryButtonLoadsTheFailedAddress) {
  FallbackState state = offline_after_failure();
  // The same navigation was allowed inside offline_after_failure; with the offline page committed
  // it now means a wish to retry and is replaced by the kept address.
  auto [verdict, actions] = state.on_navigation("kavru://localhost/");
  EXPECT_EQ(verdict, NavigationVerdict::replace_with_failed_address);
  EXPECT_EQ(actions.load, kFailed);
  EXPECT_TRUE(actions.stop_retrying);
  EXPECT_EQ(state.phase(), Phase::reloading);
}

TEST(FallbackState, TimerProbesThenLoadsOnlyWhenReachable) {
  FallbackState state = offline_after_failure();
  EXPECT_TRUE(state.on_timer().probe);
  // The probe just started has no result yet, so neither another timer nor the network signal may
  // start a second one.
  EXPECT_FALSE(state.on_timer().probe) << "one attempt at a time";
  EXPECT_FALSE(state.on_network_available().probe) << "one attempt at a time";
  Actions unreachable = state.on_probe_result(false);
  // The failed load took 2s, the first step of the schedule, so the first failed probe takes 4s.
  EXPECT_EQ(unreachable.arm_timer, 4s);
  EXPECT_FALSE(unreachable.load);
  EXPECT_TRUE(state.on_timer().probe);
  EXPECT_EQ(state.on_probe_result(false).arm_timer, 8s);
  EXPECT_TRUE(state.on_timer().probe);
  Actions reachable = state.on_probe_result(true);
  EXPECT_EQ(reachable.load, kFailed);
  EXPECT_EQ(state.phase(), Phase::reloading);
}

TEST(FallbackState, DelaysGrowToTheCapAndFailedRetriesKeepGrowing) {
  FallbackState state = offline_after_failure();
  std::vector<std::chrono::seconds> armed;
  for (int i = 0; i < 7; ++i) {
    state.on_timer();
    armed.push_back(*state.on_probe_result(false).arm_timer);
  }
  EXPECT_EQ(armed, (std::vector<std::chrono::seconds>{4s, 8s, 16s, 32s, 60s, 60s, 60s}));
  state.on_timer();
  state.on_probe_result(true);
  // A probe that gets through does not clear the attempt count by itself, as the load after it can
  // still fail.
  auto [response, actions] = state.on_load_failed(kFailed, refused);
  EXPECT_TRUE(actions.show_offline_page);
  EXPECT_EQ(actions.arm_timer, 60s) << "a failed retry does not start the schedule over";
}

TEST(FallbackState, NetworkBackProbesAtOnceAndRestartsTheSchedule) {
  FallbackState state = offline_after_failure();
  state.on_timer();
  state.on_probe_result(false);
  // One failed probe has left a 4s timer pending, so the immediate probe comes with stop_retrying
  // to drop it. The count goes back to zero, which is why the next failure waits 2s and not 8s.
  Actions actions = state.on_network_available();
  EXPECT_TRUE(actions.probe);
  EXPECT_TRUE(actions.stop_retrying);
  EXPECT_EQ(state.on_probe_result(false).arm_timer, 2s);
}

TEST(FallbackState, RemotePageCommittedStopsRetrying) {
  FallbackState state = offline_after_failure();
  state.on_timer();
  state.on_probe_result(true);
  EXPECT_TRUE(state.on_committed(kFailed).stop_retrying);
  EXPECT_EQ(state.phase(), Phase::online);
  EXPECT_FALSE(state.on_timer().probe);
  EXPECT_EQ(state.on_navigation("kavru://localhost/").first, NavigationVerdict::allow)
      << "once online, local pages are ordinary pages";
}

TEST(FallbackState, RetryEndingOtherwiseKeepsTheOfflinePageAndWaits) {
  FallbackState state = offline_after_failure();
  state.on_navigation("kavru://localhost/");
  // A cancelled load is not one the offline page is shown for, but here that page is still up from
  // before. The state goes back to waiting and arms the timer, or nothing would be left to try
  // again.
  auto [response, actions] =
      state.on_load_failed(kFailed, {ErrorDomain::web_network, web_network_code::cancelled});
  EXPECT_EQ(response, FailureResponse::leave_to_web_view);
  EXPECT_FALSE(actions.show_offline_page);
  EXPECT_TRUE(actions.arm_timer);
  EXPECT_EQ(state.phase(), Phase::waiting);
}

TEST(FallbackState, IgnoredFailuresLeaveAnOnlineWindowAlone) {
  FallbackState state("kavru://localhost/");
  auto [response, actions] = state.on_load_failed(kFailed, {ErrorDomain::web_policy, 102});
  EXPECT_EQ(response, FailureResponse::leave_to_web_view);
  EXPECT_FALSE(actions.show_offline_page);
  EXPECT_FALSE(actions.arm_timer);
  EXPECT_EQ(state.phase(), Phase::online);
}

TEST(FallbackState, LocalOriginMatchesWholeHostOnly) {
  FallbackState state("kavru://localhost/");
  // The local host must end there: the end of the text, a slash or a question mark may follow,
  // while a plain prefix match would also accept localhost.evil.
  EXPECT_TRUE(state.is_local("kavru://localhost"));
  EXPECT_TRUE(state.is_local("kavru://localhost/index.html"));
  EXPECT_TRUE(state.is_local("kavru://localhost?x"));
  EXPECT_FALSE(state.is_local("kavru://localhost.evil/"));
  EXPECT_FALSE(state.is_local("https://localhost/"));
}

}  // namespace
}  // namespace kavru::offline
