// TradeIds: copies share their text and stay apart; identities keep their text as the set grows.

#include "queries/trade_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tenlevel {
namespace {

std::string Id(int n) { return std::to_string(n) + "|09:30:01.500|10.23|500|5115|1779479|1779519"; }

TEST(TradeIds, CopiesShareTheirTextYetGrowApart) {
  TradeIds day;
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(day.Insert(Id(n)));
  EXPECT_FALSE(day.Insert(Id(1)));
  TradeIds copy = day;
  // Each adds after the copy: each keeps what it had, and holds only what it added itself.
  ASSERT_TRUE(copy.Insert(Id(100)));
  ASSERT_TRUE(day.Insert(Id(200)));
  for (int n = 0; n < 3; ++n) {
    EXPECT_TRUE(day.Contains(Id(n)));
    EXPECT_TRUE(copy.Contains(Id(n)));
  }
  EXPECT_TRUE(copy.Contains(Id(100)));
  EXPECT_FALSE(day.Contains(Id(100)));
  EXPECT_TRUE(day.Contains(Id(200)));
  EXPECT_FALSE(copy.Contains(Id(200)));
}

TEST(TradeIds, IdentitiesKeepTheirTextAcrossManyBlocks) {
  TradeIds ids;
  constexpr int kCount = 5000;  // several blocks of text
  for (int n = 0; n < kCount; ++n) ASSERT_TRUE(ids.Insert(Id(n)));
  ids.Insert(std::string(100000, 'x'));  // longer than a block
  ASSERT_EQ(ids.Size(), size_t{kCount} + 1);
  for (int n = 0; n < kCount; ++n) ASSERT_TRUE(ids.Contains(Id(n))) << n;
  EXPECT_TRUE(ids.Contains(std::string(100000, 'x')));
  EXPECT_TRUE(ids.Insert(""));
  EXPECT_FALSE(ids.Insert(""));
}

}  // namespace
}  // namespace tenlevel
