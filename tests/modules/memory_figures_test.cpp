#include "modules/system/memory_figures.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

constexpr std::uint32_t kMb = 1048576;

TEST(MemoryFigures, ProgramMemoryFromTheSystemAmounts) {
  const auto f = ComputeMemoryFigures({25165824, 33554432, 0, 0});
  EXPECT_EQ(f.program.freeLabel, L"Free: 24.00MB");
  EXPECT_EQ(f.program.totalLabel, L"Total: 32.00MB");
  EXPECT_EQ(f.program.usedPercent, 25);
  EXPECT_EQ(f.program.caption, L"25% used - 8.00MB");
}

TEST(MemoryFigures, UsedIsHundredMinusTruncatedFree) {
  struct Case {
    std::uint32_t free, total;
    int used;
  };
  const Case cases[] = {
      {999, 1000, 1},              // 99.9 % free -> 99 -> 1 % used
      {1000, 1000, 0},             // all free
      {456, 1000, 55},             // 45.6 % free -> 45 -> 55 % used
      {0, 1000, 100},  {0, 0, 0},  // no memory at all: nothing in use, no division by zero
  };
  for (const auto& c : cases) {
    const auto f = ComputeMemoryFigures({0, 0, c.free, c.total});
    EXPECT_EQ(f.storage.usedPercent, c.used) << c.free << "/" << c.total;
  }
  const auto empty = ComputeMemoryFigures({});
  EXPECT_EQ(empty.total.caption, L"0% used - 0.00MB");
  EXPECT_EQ(empty.total.totalLabel, L"Total: 0.00MB");
}

TEST(MemoryFigures, TotalAddsTheRoundedFigures) {
  // 31.574 MB shows as 31.57 and 32.434 MB as 32.43; the exact sum 64.008
  // would show 64.01, the page adds what it shows.
  const auto program = static_cast<std::uint32_t>(31.574 * kMb);
  const auto storage = static_cast<std::uint32_t>(32.434 * kMb);
  const auto f = ComputeMemoryFigures({program / 2, program, storage / 4, storage});
  EXPECT_EQ(f.program.totalLabel, L"Total: 31.57MB");
  EXPECT_EQ(f.storage.totalLabel, L"Total: 32.43MB");
  EXPECT_EQ(f.total.totalLabel, L"Total: 64.00MB");
  // free 15.79 + 8.11 = 23.90 of 64.00: 37.3 % free -> 63 % used.
  EXPECT_EQ(f.total.freeLabel, L"Free: 23.90MB");
  EXPECT_EQ(f.total.usedPercent, 63);
  EXPECT_EQ(f.total.caption, L"63% used - 40.12MB");
}

}  // namespace
}  // namespace korvane
