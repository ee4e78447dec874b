#include "bridge/invoke_key.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kavru {
namespace {

TEST(Z85, EncodesTheRfc32TestVectorGroupByGroup) {
  // RFC 32: 86 4F D2 6F B5 59 F7 5B -> "HelloWorld"; repeated to fill 16 bytes.
  std::array<std::uint8_t, 16> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                        0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorldHelloWorld");
}

TEST(Z85, ExtremeGroupsUseFirstAndLastDigits) {
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 12; i < 16; ++i) bytes[i] = 0xFF;
  // 0xFFFFFFFF in base 85, most significant digit first.
  EXPECT_EQ(z85_encode(bytes), std::string(15, '0') + "%nSc0");
}

TEST(InvokeKey, IsTwentyCharactersOfTheAlphabetAndFreshEachTime) {
  auto first = make_invoke_key().value();
  auto second = make_invoke_key().value();
  ASSERT_EQ(first.size(), 20u);
  for (char c : first) EXPECT_NE(std::strchr(kZ85Alphabet, c), nullptr) << c;
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace kavru
