#include "sim/universe.h"

#include <iterator>
#include <optional>
#include <string>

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

// Words of the names made on demand: invented places (none of the universe's, so no such name is
// a built-in stock's) and the trades a listed company names itself by. Two codes may share a name.
constexpr const char* kMadeFirst[] = {"汀兰", "云岫", "黛川", "朔原", "棠溪", "潍岚", "鹤屿",
                                      "晴岗", "苍梧", "乐岑", "青屿", "蓝岙", "松汀", "鸿泽",
                                      "临皋", "石渠", "云栖", "苇川", "琅岸", "溯峰"};
constexpr const char* kMadeSecond[] = {"科技", "电子", "医药", "材料", "能源", "智造",
                                       "食品", "物流", "化工", "软件", "股份", "控股",
                                       "环保", "传媒", "机械", "新材"};
// What a fund tracks, and how its name ends.
constexpr const char* kFundTheme[] = {"红利", "科技", "医药", "消费", "芯片",
                                      "新能", "债券", "金融", "黄金", "军工"};
constexpr const char* kFundSuffix[] = {"ETF", "ETF", "ETF", "LOF"};
// The built-in stocks' mean time between trades at midday (about 7,000 trades a day).
constexpr double kBuiltInGapMs = 3500.0;

template <typename T, size_t N>
const T& Pick(const T (&words)[N], SimRandom& random) {
  return words[random.Between(0, static_cast<int64_t>(N) - 1)];
}

// The source that makes a code's stock: the seed and the code (its six digits), nothing else.
SimRandom CodeRandom(uint64_t seed, std::string_view code) {
  uint64_t number = 0;
  for (char c : code.substr(code.size() - 6)) number = number * 10 + static_cast<uint64_t>(c - '0');
  return SimRandom(MixSeed(MixSeed(seed, 0x6D616465ull), number));
}

std::string DrawName(const Listing& listing, std::string_view code, SimRandom& random) {
  std::string name = Pick(kMadeFirst, random);
  if (listing.board == Board::kFund) {
    return name + Pick(kFundTheme, random) + Pick(kFundSuffix, random);
  }
  name += Pick(kMadeSecond, random);
  if (listing.board == Board::kBShare) return name + "B";
  // Some main-board stocks are under special treatment; the suspended and limit-up codes are not.
  const double u = random.Unit();
  if (listing.board != Board::kMain || code == kSuspendedCode || code == kLimitUpCode) return name;
  if (u < 0.03) return "*ST" + name;
  if (u < 0.08) return "ST" + name;
  return name;
}

struct PriceRange {
  int64_t low = 0;
  int64_t high = 0;
};

// Previous closes in ticks as the board's stocks stand: every range keeps the limit band wide
// enough for ten distinct price levels on each side of the book.
PriceRange PriceRangeOf(const Listing& listing, std::string_view name) {
  switch (listing.board) {
    case Board::kFund:  // 0.5 to 6 yuan on a 0.001 tick
      return {500, 6000};
    case Board::kBShare:  // Shanghai's in dollars on a 0.001 tick, Shenzhen's in Hong Kong dollars
      return listing.tickMilli == 1 ? PriceRange{300, 2000} : PriceRange{200, 1500};
    case Board::kStar:
    case Board::kChiNext:
      return {1000, 15000};
    case Board::kBeijing:
      return {500, 6000};
    default:  // the main boards; a stock under special treatment stands low
      return name.find("ST") != name.npos ? PriceRange{200, 800} : PriceRange{300, 8000};
  }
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
    info.prevClose = static_cast<int>(random.Between(500, high));
    stocks.push_back(std::move(info));
  }
  return stocks;
}

std::optional<StockInfo> MadeUpStock(uint64_t seed, std::string_view code) {
  const std::optional<Listing> listing = ListingOf(code);
  if (!listing || listing->board == Board::kIndex || code == kDelistedCode) return std::nullopt;
  SimRandom random = CodeRandom(seed, code);
  StockInfo info;
  info.code = code;
  info.name = DrawName(*listing, code, random);
  info.tickMilli = listing->tickMilli;
  const PriceRange range = PriceRangeOf(*listing, info.name);
  info.prevClose = static_cast<int>(random.Between(range.low, range.high));
  // Most stocks outside the universe trade less often than its busy names, a few as often.
  info.meanGapMs = kBuiltInGapMs * (0.8 + 3.2 * random.Unit());
  if (code == kSuspendedCode) info.mode = StockMode::kSuspended;
  if (code == kLimitUpCode) info.mode = StockMode::kLimitUp;
  return info;
}

std::string MadeUpName(uint64_t seed, std::string_view code) {
  const std::optional<Listing> listing = ListingOf(code);
  if (!listing) return "";
  SimRandom random = CodeRandom(seed, code);
  return DrawName(*listing, code, random);
}

PriceLimits DailyLimits(std::string_view code, int32_t prevClose) {
  const std::optional<Listing> listing = ListingOf(code);
  if (!listing) return {};
  const std::optional<LimitTicks> limits = LimitTicksOf(*listing, prevClose);
  if (!limits) return {};
  return PriceLimits{static_cast<int32_t>(limits->up), static_cast<int32_t>(limits->down)};
}

}  // namespace tenlevel
