// Retrying the POS server after a "try again later" answer (the offline
// fallback's second cause).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "policy/fallback_state.h"

namespace kavru::offline {
namespace {

using namespace std::chrono_literals;
using std::chrono::sys_days;

constexpr const char* kPosOrigin = "https://pos.test";
constexpr const char* kPage = "https://pos.test/sale?id=1";

TEST(TemporaryServerError, OnlyBadGatewayUnavailableAndGatewayTimeout) {
  for (int status : {502, 503, 504}) EXPECT_TRUE(is_temporary_server_error(status)) << status;
  for (int status : {0, 200, 302, 404, 429, 500, 501, 505, 599}) {
    EXPECT_FALSE(is_temporary_server_error(status)) << status;
  }
}

struct RetryAfterCase {
  const char* value;
  std::optional<std::chrono::seconds> expected;
};

TEST(RetryAfter, SecondsAndAllThreeDateForms) {
  // Sun, 06 Nov 1994 08:49:00 GMT
  const auto now = sys_days(std::chrono::year(1994) / 11 / 6) + 8h + 49min;
  // Waits count from now, 08:49:00, so 08:49:37 gives 37s in each date form, and the same time a
  // day later gives 86400s. A day or hour out of range makes the whole value void instead of
  // rolling over to a near date.
  const RetryAfterCase cases[] = {
      {"120", 120s},
      {"0", 0s},
      {" 7 ", 7s},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 37s},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 37s},
      {"Sun Nov  6 08:49:37 1994", 37s},
      {"Mon, 07 Nov 1994 08:49:00 GMT", 86400s},
      {"Sun, 06 Nov 1994 08:00:00 GMT", 0s},  // already past: at once
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
      {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_retry_after(c.value, now), c.expected) << c.value;
  // A number too big for the integer must come out large, because a wrapped one could be small or
  // negative; server_retry_delay cuts large waits to 300s.
  EXPECT_GT(*parse_retry_after("99999999999999999999", now), 300s) << "huge, not overflowed";
}

TEST(ServerRetryDelay, RetryAfterIsHonouredWithinSaneBounds) {
  EXPECT_EQ(server_retry_delay(0, std::nullopt), 2s);
  EXPECT_EQ(server_retry_delay(3, std::nullopt), 16s);
  // A Retry-After value takes the place of the back-off step even when it is shorter: attempt 3
  // would wait 16s, but 5s wins. The result is kept between 2s and 300s.
  EXPECT_EQ(server_retry_delay(3, 5s), 5s);
  EXPECT_EQ(server_retry_delay(0, 90s), 90s) << "beyond the back-off's longest wait";
  EXPECT_EQ(server_retry_delay(0, 0s), 2s) << "never hammering the server";
  EXPECT_EQ(server_retry_delay(0, 86400s), 300s) << "never stranding the till for long";
}

// Starting point for the tests below: a 503 page from the POS is committed, the state waits and
// step 0 of the schedule is used up. Unlike after a failed load, the window has a page from the
// server to show.
FallbackState after_unavailable(std::optional<std::chrono::seconds> retry_after = {}) {
  FallbackState state("kavru://localhost/", kPosOrigin);
  Actions actions = state.on_committed(kPage, {503, retry_after});
  EXPECT_FALSE(actions.show_offline_page) << "the server's page stays";
  EXPECT_FALSE(actions.load);
  EXPECT_EQ(actions.arm_timer, server_retry_delay(0, retry_after));
  EXPECT_EQ(state.phase(), Phase::waiting);
  EXPECT_EQ(state.cause(), Cause::server_error);
  return state;
}

TEST(ServerErrorRetry, WhichAnswersStartRetrying) {
  struct Case {
    const char* uri;
    int status;
    bool retried;
  };
  // Status and origin both have to fit. Port 443 is only kPosOrigin written out in full, while
  // another host, scheme or port is a different origin even with 503.
  const Case cases[] = {
      {kPage, 502, true},
      {kPage, 503, true},
      {kPage, 504, true},
      {"https://pos.test:443/", 503, true},
      {kPage, 500, false},
      {kPage, 404, false},
      {kPage, 200, false},
      {"https://other.test/", 503, false},
      {"http://pos.test/", 503, false},
      {"https://pos.test:8443/", 503, false},
      {"kavru://localhost/", 503, false},
  };
  for (const auto& c : cases) {
    FallbackState state("kavru://localhost/", kPosOrigin);
    Actions actions = state.on_committed(c.uri, {c.status, std::nullopt});
    EXPECT_EQ(actions.arm_timer.has_value(), c.retried) << c.uri << " " << c.status;
    EXPECT_EQ(state.phase() == Phase::waiting, c.retried) << c.uri << " " << c.status;
  }
}

TEST(ServerErrorRetry, ProbesUntilTheServerAnswersBelow500ThenLoads) {
  FallbackState state = after_unavailable();
  EXPECT_TRUE(state.on_timer().probe);
  // Each failed probe takes the next step of the schedule. 500 counts as failed here, although a
  // page committed with 500 would not start the retrying.
  EXPECT_EQ(state.on_answer_probe_result({503, std::nullopt}).arm_timer, 4s);
  state.on_timer();
  EXPECT_EQ(state.on_answer_probe_result({500, std::nullopt}).arm_timer, 8s);
  state.on_timer();
  EXPECT_EQ(state.on_answer_probe_result({0, std::nullopt}).arm_timer, 16s) << "no answer";
  state.on_timer();
  // The server's own 45s replaces the 32s that the schedule would give for this attempt.
  EXPECT_EQ(state.on_answer_probe_result({503, 45s}).arm_timer, 45s);
  state.on_timer();
  Actions back = state.on_answer_probe_result({302, std::nullopt});
  EXPECT_EQ(back.load, kPage);
  EXPECT_FALSE(back.show_offline_page);
  EXPECT_EQ(state.phase(), Phase::reloading);
  EXPECT_TRUE(state.on_committed(kPage, {200, std::nullopt}).stop_retrying);
  EXPECT_EQ(state.phase(), Phase::online);
}

// The checks are inside after_unavailable, which expects the timer to be armed with
// server_retry_delay(0, 20s), that is 20s.
TEST(ServerErrorRetry, RetryAfterOfTheFirstAnswerSetsTheFirstWait) { after_unavailable(20s); }

TEST(ServerErrorRetry, StillUnavailableOnReloadKeepsTheScheduleGoing) {
  FallbackState state = after_unavailable();
  std::vector<std::chrono::seconds> armed;
  for (int i = 0; i < 3; ++i) {
    state.on_timer();
    state.on_answer_probe_result({200, std::nullopt});
    // The server passes the probe but answers the real load with 503. The count goes on from
    // there, as starting over would bring a reload every 2s for as long as this lasts.
    armed.push_back(*state.on_committed(kPage, {503, std::nullopt}).arm_timer);
  }
  EXPECT_EQ(armed, (std::vector<std::chrono::seconds>{4s, 8s, 16s}));
}

TEST(ServerErrorRetry, NetworkBackAsksAtOnce) {
  FallbackState state = after_unavailable();
  Actions actions = state.on_network_available();
  EXPECT_TRUE(actions.probe);
  EXPECT_EQ(state.cause(), Cause::server_error);
}

TEST(ServerErrorRetry, LocalPagesAreNotTakenForTheRetryButton) {
  FallbackState state = after_unavailable();
  // After a network failure this navigation is replaced by the failed address. Here no offline
  // page is up whose button could have been pressed, so the local page just loads.
  EXPECT_EQ(state.on_navigation("kavru://localhost/").first, NavigationVerdict::allow);
}

TEST(ServerErrorRetry, UnreachableOnReloadTurnsIntoTheOfflinePage) {
  FallbackState state = after_unavailable();
  state.on_timer();
  state.on_answer_probe_result({200, std::nullopt});
  // The load now gets no answer at all, so there is no server page to leave in place and the cause
  // moves from server_error to network.
  auto [response, actions] =
      state.on_load_failed(kPage, {ErrorDomain::io, io_code::connection_refused});
  EXPECT_EQ(response, FailureResponse::show_offline_page);
  EXPECT_TRUE(actions.show_offline_page);
  EXPECT_EQ(state.cause(), Cause::network);
}

TEST(ServerErrorRetry, NavigatingElsewhereStopsRetrying) {
  FallbackState state = after_unavailable();
  // A good answer for another page of the POS ends the retrying too; otherwise a later probe would
  // pull the window back to kPage.
  EXPECT_TRUE(state.on_committed("https://pos.test/help", {200, std::nullopt}).stop_retrying);
  EXPECT_EQ(state.phase(), Phase::online);
  EXPECT_FALSE(state.on_timer().probe);
}

}  // namespace
}  // namespace kavru::offline
