/*
 * Checks blank detection and the splitting of delimited text into strings, integers and floats.
 * Empty pieces are dropped and a wholly blank text gives an empty list, but a piece that is not a
 * complete number raises FormatException.
 */
#include <gtest/gtest.h>

#include "foundation/exception.h"
#include "foundation/string_tools.h"

namespace {

using Ints = std::vector<std::int32_t>;
using Strings = std::vector<std::string>;

TEST(StringTools, IsNullAndSplitString) {
  EXPECT_TRUE(StringTools::isNull(std::nullopt));
  EXPECT_TRUE(StringTools::isNull(""));
  EXPECT_TRUE(StringTools::isNull(" \t\r\n"));
  EXPECT_FALSE(StringTools::isNull(" x "));
  // Unicode spaces count: the full-width space (U+3000), the no-break space (U+00A0).
  EXPECT_TRUE(StringTools::isNull("\xE3\x80\x80"));
  // Mixes U+00A0, an ASCII space and U+2003.
  EXPECT_TRUE(StringTools::isNull("\xC2\xA0 \xE2\x80\x83"));
  EXPECT_FALSE(StringTools::isNull("\xE3\x80\x80x"));
  EXPECT_FALSE(StringTools::isNull("\xE3\x80"));  // a cut sequence is not white space
  EXPECT_FALSE(StringTools::isNull("\xA0"));
  EXPECT_EQ(StringTools::SplitInt("\xE3\x80\x80", ','), Ints{});
  EXPECT_EQ(StringTools::SplitString("a,,b,", ','), (Strings{"a", "b"}));
  EXPECT_EQ(StringTools::SplitString(",", ','), Strings{});
  // Spaces around a piece are kept here, whereas SplitInt accepts them around a number.
  EXPECT_EQ(StringTools::SplitString(" a | b ", '|'), (Strings{" a ", " b "}));
}

TEST(StringTools, SplitNumbers) {
  struct Case {
    const char* text;
    Ints ints;
  };
  const Case cases[] = {
      {"1,2", {1, 2}}, {"1,,2", {1, 2}}, {" 3 , -4 ", {3, -4}}, {"+5", {5}},
      {"2147483647,-2147483648", {2147483647, -2147483648}}, {"   ", {}}, {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(StringTools::SplitInt(c.text, ','), c.ints) << c.text;
  EXPECT_EQ(StringTools::SplitInt(std::nullopt, ','), Ints{});
  // 2147483648 is one past the 32-bit maximum. In ", ," the outer pieces are empty and dropped,
  // but the middle one is a space, which is not a number.
  for (const char* bad : {"1,x", "1.5", "2147483648", "1 2", "--1", "+-1", "0x10", ", ,"}) {
    EXPECT_THROW(StringTools::SplitInt(bad, ','), VDX::FormatException) << bad;
  }
  EXPECT_EQ(StringTools::SplitFloat("1.5;;-2;3e2", ';'), (std::vector<float>{1.5f, -2.0f, 300.0f}));
  EXPECT_EQ(StringTools::SplitFloat(" ", ';'), std::vector<float>{});
  EXPECT_THROW(StringTools::SplitFloat("1.5;abc", ';'), VDX::FormatException);
  EXPECT_THROW(StringTools::SplitFloat("1,5", ';'), VDX::FormatException);
  // C parsers such as strtof accept hexadecimal floats, so these forms need an explicit refusal.
  for (const char* bad : {"0x10", "-0X1p3", "+-2"}) {
    EXPECT_THROW(StringTools::SplitFloat(bad, ';'), VDX::FormatException) << bad;
  }
}

}  // namespace
