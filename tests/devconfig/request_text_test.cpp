// The bounded request text and the refused characters.
#include "devconfig/request_text.h"

#include <gtest/gtest.h>

#include <string>

namespace dvr::devconfig {
namespace {

// Fixes which bytes a request value may not hold, how RequestText refuses text beyond its size,
// and how Value reads a fixed-width field up to its NUL or its end.
TEST(RequestText, RefusesEveryControlCharacterAmpersandAndHash) {
  for (int c = 0; c < 256; ++c) {
    // Bytes from 0x80 up become negative where char is signed and must still be accepted.
    const char text[2] = {static_cast<char>(c), '\0'};
    const bool refused = c == '&' || c == '#' || c < 0x20 || c == 0x7F;
    EXPECT_EQ(IsSafeRequestValue(std::string_view(text, 1)), !refused) << c;
  }
  EXPECT_TRUE(IsSafeRequestValue("name with spaces, dots. and ?=%"));
}

TEST(RequestText, ATextThatDoesNotFitRefusesTheRequest) {
  RequestText url(16);
  url.Append("%s", "0123456789");
  url.Append("%s", "abcde");  // 15 characters and the NUL: fits
  EXPECT_FALSE(url.refused());
  EXPECT_EQ(url.url(), "0123456789abcde");
  url.Append("%s", "f");
  EXPECT_TRUE(url.refused());
  // Refusal is permanent: even an empty text, which needs no room, does not lift it.
  url.Append("%s", "");
  EXPECT_TRUE(url.refused());
}

TEST(RequestText, FieldsAreReadUpToTheirWidth) {
  RequestText url;
  const char field[4] = {'a', 'b', 'c', 'd'};  // no NUL
  url.Append("%s", url.Value(field));
  EXPECT_EQ(url.url(), "abcd");
  const char unsafe[4] = {'a', '\0', '&', 'b'};  // after the NUL: not read
  url.Append("%s", url.Value(unsafe));
  EXPECT_FALSE(url.refused());
}

}  // namespace
}  // namespace dvr::devconfig
