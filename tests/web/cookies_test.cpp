/*
 * Table-driven checks of the cookie helpers. MergeCookies folds a freshly received cookie list
 * into a stored one and rewrites both argument strings in place. CollectSetCookies gathers the
 * name=value part of every Set-Cookie line in a raw response head. NormaliseSetCookie rewrites the
 * spelling of the header name. Each row's name is streamed into every failing expectation, so a
 * failure points at its table row.
 */
#include <gtest/gtest.h>

#include <string>

#include "web/web_request.h"

namespace tenlevel {
namespace {

// One merge row holds the stored list before the call and the received list. It also holds the
// stored list expected afterwards, which is the expected return value too, and the received list
// expected after MergeCookies has rewritten it.
struct MergeCase {
  const char* name;
  std::string cookies;
  std::string received;
  std::string mergedCookies;
  std::string receivedAfter;
};

TEST(MergeCookiesTest, MergesReceivedIntoOld) {
  // In the first row, received b=3 replaces stored b=2 and goes to the front, giving b=3; a=1. A
  // rewritten received list is joined by bare semicolons: in the empty-old row, x=1; y=2 comes
  // back as x=1;y=2.
  const MergeCase cases[] = {
      {"received replaces same name", "a=1; b=2", "b=3", "b=3; a=1", "b=3"},
      {"deleted drops old", "a=1; b=2", "a=deleted", "b=2", "a=deleted"},
      {"deleted in old list dropped", "a=deleted; b=1", "", "b=1", ""},
      {"deleted is case-sensitive", "a=1", "a=DELETED", "a=DELETED", "a=DELETED"},
      {"empty old", "", "x=1; y=2", "x=1; y=2", "x=1;y=2"},
      {"both empty", "", "", "", ""},
      {"exact repeats dropped", "a=1; a=1", "", "a=1", ""},
      {"same name twice received both kept", "", "a=1; a=2", "a=1; a=2", "a=1;a=2"},
      {"spaces removed everywhere", "a = 1", " c = 3 ", "c=3; a=1", "c=3"},
      {"full-width spaces removed", "a=　1", "", "a=1", ""},
      {"names are case-sensitive", "a=1", "A=1", "A=1; a=1", "A=1"},
      {"name alone replaced by name alone", "flag; a=1", "flag", "flag; a=1", "flag"},
      {"name alone replaced by valued", "flag; a=1", "flag=on", "flag=on; a=1", "flag=on"},
      {"empty items inside kept once", "a=1;;b=2;;c=3", "", "a=1; ; b=2; c=3", ""},
      {"empty last item dropped", "a=1;;", "", "a=1", ""},
      {"order of survivors kept", "c=3; a=1; b=2", "a=9", "a=9; c=3; b=2", "a=9"},
  };
  for (const MergeCase& c : cases) {
    std::string cookies = c.cookies;
    std::string received = c.received;
    // Copies are passed because MergeCookies writes to both arguments; the three checks below pin
    // the return value, the stored list and the received list separately.
    std::string result = MergeCookies(cookies, received);
    EXPECT_EQ(cookies, c.mergedCookies) << c.name;
    EXPECT_EQ(result, c.mergedCookies) << c.name;
    EXPECT_EQ(received, c.receivedAfter) << c.name;
  }
}

TEST(CollectSetCookiesTest, ItemsFromHeaderBlock) {
  const struct {
    const char* name;
    std::string block;
    std::string expected;
  } cases[] = {
      {"two lines in different case",
       "HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nContent-Length: 0",
       "a=1; b=2"},
      {"none", "HTTP/1.1 200 OK\r\nContent-Length: 0", ""},
      {"empty block", "", ""},
      {"value trimmed before the semicolon", "Set-Cookie:  c=3 ; HttpOnly", "c=3"},
      {"line without attributes trimmed", "SET-COOKIE:   d=4  \r\n", "d=4"},
      {"attribute values are not cookies", "Set-Cookie: e=5; Expires=Wed, 21 Oct 2037 07:28:00 GMT",
       "e=5"},
      {"empty cookie line gives empty item", "Set-Cookie:\r\nSet-Cookie: f=6", "; f=6"},
  };
  // Only the text before the first semicolon of each Set-Cookie line is kept, trimmed, and the
  // items are joined with "; ". An empty Set-Cookie line still gives an empty item, so the last
  // row starts with "; ".
  for (const auto& c : cases) EXPECT_EQ(CollectSetCookies(c.block), c.expected) << c.name;
}

TEST(NormaliseSetCookieTest, SpellsEveryCase) {
  // Every case spelling of the header name is rewritten, even inside a longer name such as
  // X-Set-cookie2.
  EXPECT_EQ(NormaliseSetCookie("set-cookie: a\r\nSET-COOKIE: b\r\nX-Set-cookie2: c"),
            "Set-Cookie: a\r\nSet-Cookie: b\r\nX-Set-Cookie2: c");
}

}  // namespace
}  // namespace tenlevel
