// Form bodies and the constant-time key comparison.

#include "sim/form.h"

#include <gtest/gtest.h>

namespace tenlevel {
namespace {

// A percent sign followed by two hex digits becomes one byte and '+' becomes a space. A '%'
// without two valid hex digits after it is kept as written rather than rejected, whether it ends
// the text ("%", "1%"), is cut short ("%4") or is followed by non-hex characters ("%zz1").
TEST(FormTest, UrlDecode) {
  const std::pair<std::string, std::string> cases[] = {
      {"600123", "600123"},   {"%36%30%30%31%32%33", "600123"},
      {"a+b", "a b"},         {"%26key%3Dx", "&key=x"},
      {"%d6%d0", "\xd6\xd0"}, {"%", "%"},
      {"%4", "%4"},           {"%zz1", "%zz1"},
      {"1%", "1%"},           {"", ""},
  };
  // The input is streamed after a failure so the message names the case that broke.
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlDecode(in), out) << in;
}

// The body is split at '&' before anything is decoded, so only a whole raw field name matches. The
// first of several "two" fields wins, and "tw" or "ke" never match "two" or "key".
TEST(FormTest, FormValueTakesTheFirstFieldByExactName) {
  const std::string body = "&two=600123&key=abc&two=000001&page&x=%41";
  EXPECT_EQ(FormValue(body, "two"), "600123");
  EXPECT_EQ(FormValue(body, "key"), "abc");
  // A field with no '=' still counts as present and yields an empty value, unlike an absent name,
  // which yields nullopt.
  EXPECT_EQ(FormValue(body, "page"), "");
  EXPECT_EQ(FormValue(body, "x"), "A");
  EXPECT_EQ(FormValue(body, "tw"), std::nullopt);
  EXPECT_EQ(FormValue(body, "ke"), std::nullopt);
  EXPECT_EQ(FormValue("", "key"), std::nullopt);
  EXPECT_EQ(FormValue("&&&", "key"), std::nullopt);
  EXPECT_EQ(FormValue("key=", "key"), "");
  // The decoded value "&page=2" must not be read as a second field.
  EXPECT_EQ(FormValue("&zb=%26page%3D2&key=k", "page"), std::nullopt);  // encoded, not a field
}

TEST(FormTest, ConstantTimeEquals) {
  EXPECT_TRUE(ConstantTimeEquals("tenlevelDevKey017", "tenlevelDevKey017"));
  EXPECT_TRUE(ConstantTimeEquals("", ""));
  EXPECT_FALSE(ConstantTimeEquals("tenlevelDevKey017", "tenlevelDevKey018"));
  // Each string is a prefix of the other in these two cases, so the comparison must check lengths
  // as well as bytes.
  EXPECT_FALSE(ConstantTimeEquals("tenlevelDevKey017", "tenlevelDevKey01"));
  EXPECT_FALSE(ConstantTimeEquals("tenlevelDevKey01", "tenlevelDevKey017"));
  EXPECT_FALSE(ConstantTimeEquals("", "x"));
  // The NUL is compared as an ordinary byte, so the three-byte string differs from "ab".
  EXPECT_FALSE(ConstantTimeEquals(std::string("ab\0", 3), "ab"));
}

}  // namespace
}  // namespace tenlevel
