// The readings of reply values on their own: decimal numbers as "%d" reads
// them, on the quick path for plain digits and on the full one.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "devconfig/value_readings.h"

namespace dvr::devconfig::test {
namespace {

TEST(ValueReadingsTest, DecimalNumbersAndTheLengthRead) {
  struct Case {
    std::string_view value;
    std::optional<int32_t> number;
    std::size_t consumed;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const Case cases[] = {
      {"128", 128, 3},          {"5\r", 5, 1},           {"007", 7, 3},
      {"3;4", 3, 1},            {"123456789", 123456789, 9}, {"1234567890", 1234567890, 10},
      {"2147483647", kMax, 10}, {"-2147483648", kMin, 11},   {"00000000012", 12, 11},
      {" 4", 4, 2},             {"\t+3x", 3, 3},         {"-15", -15, 3},
      {"2147483648", std::nullopt, 0}, {"99999999999", std::nullopt, 0}, {"", std::nullopt, 0},
      {"x1", std::nullopt, 0},  {"-", std::nullopt, 0},  {" ", std::nullopt, 0},
  };
  for (const Case& test_case : cases) {
    std::size_t consumed = 0;
    EXPECT_EQ(ReadDecimal(test_case.value, &consumed), test_case.number) << '"' << test_case.value << '"';
    if (test_case.number) {
      EXPECT_EQ(consumed, test_case.consumed) << '"' << test_case.value << '"';
    }
  }
}

}  // namespace
}  // namespace dvr::devconfig::test
