// The text rules on GBK byte text: searches, splits, cuts, replacing, trimming and the number
// conversions, with arbitrary texts, markers and start positions.

#include <FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/text.h"

using namespace tenlevel;

namespace {

// A position is either -1 or a 1-based index inside the text: for "ab", 1 and 2 pass, while 0 and
// 3 abort.
void CheckPosition(int position, std::string_view text) {
  if (position != -1 && (position < 1 || position > static_cast<int>(text.size()))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  int start = input.ConsumeIntegralInRange<int>(-4, 80);
  // INT_MAX and INT_MIN reach the start arithmetic's overflow edges, beyond the -4 to 80 range.
  if (input.ConsumeBool()) start = input.ConsumeBool() ? INT_MAX : INT_MIN;
  int count = input.ConsumeIntegralInRange<int>(-2, 8);
  bool flag = input.ConsumeBool();
  std::string search = input.ConsumeRandomLengthString(8);
  std::string other = input.ConsumeRandomLengthString(8);
  std::string text = input.ConsumeRemainingBytesAsString();

  CheckPosition(Find(text, search, start, flag), text);
  CheckPosition(FindLast(text, search, start, flag), text);
  CheckPosition(FindLast(text, search), text);
  size_t joined = 0;
  // The pieces are views that don't overlap, so their lengths add up to at most the text's length,
  // separators excluded.
  for (std::string_view item : SplitViews(text, search, count)) joined += item.size();
  if (joined > text.size()) std::abort();
  Split(text, search, count);
  // These results are discarded; the calls only run under the sanitizers, with starts and counts
  // that may be negative or out of range.
  Left(text, start);
  Right(text, start);
  Middle(text, start, count);
  TextBetween(text, search, other, start, flag);
  TextBefore(text, search, start, flag);
  TextAfterLast(text, search, start, flag);
  Replace(text, search, other, start, count, flag);
  Trim(text);
  RemoveSpaces(text);
  ToLower(text);
  BytesToText(text);
  TextToInt(text);
  TextToFloat(text);
  // The parsed number is fed back through the text conversions, rounded with the same count.
  double number = TextToNumber(text);
  NumberToText(number);
  NumberToText(RoundTo(number, count));
  IntToText(TextToInt(text));
  return 0;
}
