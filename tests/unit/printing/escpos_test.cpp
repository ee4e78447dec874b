/*
 * Pins the exact bytes of the two drawer commands, the pin numbers accepted for them, and the size
 * limits of a raw print job.
 */
#include "printing/escpos.h"

#include <gtest/gtest.h>

namespace kavru::printing {
namespace {

TEST(Escpos, DrawerPulseIsEscPOnTheChosenPin) {
  // The length 5 is needed because the pin 2 command contains a zero byte, where a plain C string
  // would end after two bytes.
  EXPECT_EQ(drawer_pulse(DrawerPin::pin2), std::string("\x1b\x70\x00\x19\xfa", 5));
  EXPECT_EQ(drawer_pulse(DrawerPin::pin5), std::string("\x1b\x70\x01\x19\xfa", 5));
}

// DLE DC4 1 m t: 100 ms on the pin, which a printer stopped by its paper or
// cover still runs.
TEST(Escpos, RealtimeDrawerPulseIsDleDc4OnTheChosenPin) {
  EXPECT_EQ(realtime_drawer_pulse(DrawerPin::pin2), std::string("\x10\x14\x01\x00\x01", 5));
  EXPECT_EQ(realtime_drawer_pulse(DrawerPin::pin5), std::string("\x10\x14\x01\x01\x01", 5));
}

TEST(Escpos, DrawerPinIsTwoOrFive) {
  EXPECT_EQ(*drawer_pin(2), DrawerPin::pin2);
  EXPECT_EQ(*drawer_pin(5), DrawerPin::pin5);
  // 0 and 1 are the pin bytes inside the commands, not pin numbers, so they are refused too.
  for (long long other : {0LL, 1LL, 3LL, 4LL, 6LL, -2LL, 1LL << 40}) {
    ASSERT_FALSE(drawer_pin(other)) << other;
    EXPECT_EQ(drawer_pin(other).error().message, "the drawer pin is 2 or 5");
  }
}

TEST(Escpos, RawJobsHoldOneByteToSixtyFourKibibytes) {
  EXPECT_TRUE(check_raw_job("\x1b@"));
  // The limit is inclusive: 65536 bytes pass and 65537 do not.
  EXPECT_TRUE(check_raw_job(std::string(kRawJobLimit, 'x')));
  ASSERT_FALSE(check_raw_job(std::string(kRawJobLimit + 1, 'x')));
  EXPECT_EQ(check_raw_job(std::string(kRawJobLimit + 1, 'x')).error().message,
            "at most 65536 bytes can be printed in one call");
  EXPECT_FALSE(check_raw_job(""));
}

}  // namespace
}  // namespace kavru::printing
