#include "sim/universe.h"

#include <iterator>
#include <optional>

#include "market/market_table.h"
#include "sim/sim_random.h"

namespace tenlevel {
namespace {

// Codes beyond the batch list: every board, including the ±20% ones.
constexpr const char* kExtraCodes[] = {
    "600100", "600300", "600500", "600600", "600700", "600800", "600900", "601100",
    "601200", "601300", "601500", "601600", "601700", "601800", "603100", "603200",
    "603300", "603500", "603600", "603700", "688100", "688200", "688300", "688500",
    "688600", "300100", "300200", "300300", "300500", "300600", "301100", "301200",
    "002100", "002200", "002300", "002500", "002600", "002700"};

// Invented two-character words; every (first, second) pair is a distinct made-up name.
constexpr const char* kNameFirst[] = {"澄川", "翠岭", "星渚", "墨溪", "岚湾",
                                      "霁原", "枫屿", "沁峰", "砚池", "芷汀"};
constexpr const char* kNameSecond[] = {"科技", "电子", "医药", "材料", "能源",
                                       "智造", "食品", "物流", "化工", "软件"};
constexpr int kNameWords = 10;
constexpr size_t kBatchSize = 62;
static_assert(kBatchSize + std::size(kExtraCodes) <= kNameWords * kNameWords,
              "every stock needs its own name");

std::vector<std::string> MakeBatchCodes() {
  std::vector<std::string> codes = {"600123", "600234", "600456", "600789", "000001",
                                    "000002", "000003", "000004", "000006", "000005"};
  auto add = [&codes](int number) {
    std::string text = std::to_string(number);
    codes.push_back(std::string(6 - text.size(), '0') + text);
  };
  for (int n = 7; n <= 24; ++n) {
    if (n != 15) add(n);
  }
  for (int n : {26, 27, 29, 28}) add(n);
  for (int n = 30; n <= 60; ++n) add(n);
  return codes;
}

}  // namespace

const std::vector<std::string>& BatchCodes() {
  static const std::vector<std::string> codes = MakeBatchCodes();
  return codes;
}

std::vector<StockInfo> BuildUniverse(uint64_t seed) {
  std::vector<std::string> codes = BatchCodes();
  codes.insert(codes.end(), std::begin(kExtraCodes), std::end(kExtraCodes));
  SimRandom random(MixSeed(seed, 0x756E6976ull));
  std::vector<StockInfo> stocks;
  stocks.reserve(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    StockInfo info;
    info.code = codes[i];
    // i runs below kNameWords * kNameWords; for a fixed first word the second differs per decade.
    const size_t first = i % kNameWords;
    const size_t second = (i / kNameWords + first) % kNameWords;
    info.name = std::string(kNameFirst[first]) + kNameSecond[second];
    // 5 to 80 yuan (up to 150 on the ±20% boards). One lot then always costs less than 40,000
    // yuan, so single-lot trades can fall into the smallest size class, and the limit band is
    // wide enough for ten distinct price levels on each side.
    const std::optional<Listing> listing = ListingOf(info.code);
    const int high = listing && listing->limitBasisPoints == 2000 ? 15000 : 8000;
    info.prevCloseFen = static_cast<int>(random.Between(500, high));
    stocks.push_back(std::move(info));
  }
  return stocks;
}

PriceLimits DailyLimits(std::string_view code, int32_t prevCloseFen) {
  const std::optional<Listing> listing = ListingOf(code);
  if (!listing) return {};
  const std::optional<LimitTicks> limits = LimitTicksOf(*listing, prevCloseFen);
  if (!limits) return {};
  return PriceLimits{static_cast<int32_t>(limits->up), static_cast<int32_t>(limits->down)};
}

std::string_view MarketPrefix(std::string_view code) {
  return !code.empty() && code[0] == '6' ? "sh" : "sz";
}

bool IsSixDigitCode(std::string_view code) {
  if (code.size() != 6) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace tenlevel
