// TrimSpaces and CopyText, including texts at and beyond the trimming limit.
// Texts live in heap blocks of their exact size, so that the address
// sanitizer sees any access outside them.
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace dvr {
namespace {

// A heap copy of text, exactly text.size() + 1 bytes long.
std::unique_ptr<char[]> ExactCopy(const std::string& text) {
  // The extra byte is for the terminator, which c_str() supplies to the copy. With no slack behind
  // it, a read or write one byte too far already leaves the block.
  auto block = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(block.get(), text.c_str(), text.size() + 1);
  return block;
}

TEST(TrimSpacesTest, RemovesLeadingAndTrailingSpacesOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Only the blank character counts as a space. Tabs stay, and they also shield blanks behind
  // them: " \t x \t " loses just its outermost blanks. Runs inside the text are kept.
  constexpr Case kCases[] = {
      {"  abc  ", "abc"}, {"abc ", "abc"},       {"a", "a"},           {"   ", ""},
      {"", ""},           {" ", ""},             {"  a b  c ", "a b  c"}, {"\tabc\t", "\tabc\t"},
      {" \t x \t ", "\t x \t"}, {"abc", "abc"},  {"   abc", "abc"},     {"x ", "x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
    auto text = ExactCopy(c.text);
    TrimSpaces(text.get());
    EXPECT_STREQ(text.get(), c.expected);
  }
}

TEST(TrimSpacesTest, TextsAtTheLimitStayInsideTheirBlock) {
  // The cases are built from the constant and would follow a changed value unnoticed, so the
  // number itself is pinned here.
  ASSERT_EQ(kTrimSpacesLimit, 495u);
  struct Case {
    std::string text;
    std::string expected;
  };
  // Every text is exactly 495 characters long, for example 2 + 491 + 2 in the third case, so its
  // terminator is the last byte of the block.
  const Case kCases[] = {
      {std::string(kTrimSpacesLimit, ' '), ""},
      {std::string(kTrimSpacesLimit, 'x'), std::string(kTrimSpacesLimit, 'x')},
      {"  " + std::string(kTrimSpacesLimit - 4, 'x') + "  ", std::string(kTrimSpacesLimit - 4, 'x')},
      {std::string(kTrimSpacesLimit - 1, ' ') + "z", "z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.size());
    auto text = ExactCopy(c.text);
    TrimSpaces(text.get());
    EXPECT_EQ(std::string(text.get()), c.expected);
  }
}

TEST(TrimSpacesTest, LongerTextsAreCutToTheLimitThenTrimmed) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The cut comes before the trim. Of two blanks and 598 letters the first 495 characters remain,
  // and trimming leaves 493 letters; trimming first would leave 495.
  const Case kCases[] = {
      {std::string(600, ' '), ""},
      {"  " + std::string(598, 'x'), std::string(kTrimSpacesLimit - 2, 'x')},
      // Blanks that end the first kTrimSpacesLimit characters are trailing ones.
      {"a" + std::string(kTrimSpacesLimit - 1, ' ') + "tail", "a"},
      {std::string(kTrimSpacesLimit, 'y') + " ", std::string(kTrimSpacesLimit, 'y')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.size());
    // c.text keeps the original bytes for the comparison of the tail, which runs from index 496
    // through the terminator. For the 496-character case that is the terminator alone.
    auto text = ExactCopy(c.text);
    TrimSpaces(text.get());
    EXPECT_EQ(std::string(text.get()), c.expected);
    // Nothing after the limit's terminator position is touched.
    EXPECT_EQ(std::memcmp(text.get() + kTrimSpacesLimit + 1, c.text.c_str() + kTrimSpacesLimit + 1,
                          c.text.size() - kTrimSpacesLimit),
              0);
  }
}

TEST(CopyTextTest, CopiesAtMostCapacityMinusOneAndTerminates) {
  struct Case {
    const char* source;
    std::size_t capacity;
    const char* expected;
  };
  // The capacity includes the terminator: 8 holds seven letters, and 1 holds only the empty text.
  // A null source is copied as the empty text.
  constexpr Case kCases[] = {
      {"abc", 8, "abc"}, {"abcdefg", 8, "abcdefg"}, {"abcdefgh", 8, "abcdefg"}, {"abcdefghijk", 4, "abc"},
      {"abc", 1, ""},    {"", 8, ""},               {nullptr, 8, ""},
  };
  constexpr char kUntouched = '#';
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.source ? c.source : "(null)") << " into " << c.capacity);
    // The four extra bytes are a guard area that must keep its filler. Filling the front too means
    // that an empty result proves a terminator was written.
    std::string block(c.capacity + 4, kUntouched);
    CopyText(block.data(), c.capacity, c.source);
    EXPECT_STREQ(block.c_str(), c.expected);
    EXPECT_EQ(block.substr(c.capacity), std::string(4, kUntouched)) << "written past the capacity";
  }
}

TEST(CopyTextTest, ZeroCapacityWritesNothing) {
  char block[4] = {'#', '#', '#', '\0'};
  CopyText(block, 0, "abc");
  EXPECT_STREQ(block, "###");
  // There is no buffer to inspect, so the check is that the call returns.
  CopyText(nullptr, 8, "abc");
}

}  // namespace
}  // namespace dvr
