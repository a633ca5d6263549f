/*
 * Runs the placeholder formatter over a table of texts that must expand and a list of texts that
 * must throw.
 */
#include <gtest/gtest.h>

#include "foundation/composite_format.h"
#include "foundation/exception.h"

namespace {

struct FormatCase {
  const char* format;
  VDX::FormatArgs args;
  const char* expected;
};

TEST(CompositeFormat, ReplacesPlaceholdersAndEscapes) {
  // Width is a minimum: {0,4} pads "ab" on the left to four, {0,-4} on the right, and {0,1} leaves
  // "abc" whole. Text after a colon is accepted but changes nothing here.
  const FormatCase cases[] = {
      {"a{0}b", {"x"}, "axb"},
      {"{1}-{0}-{1}", {"a", "b"}, "b-a-b"},
      {"{{0}} {0}", {"v"}, "{0} v"},
      {"}}{{", {}, "}{"},
      {"[{0,4}]", {"ab"}, "[  ab]"},
      {"[{0,-4}]", {"ab"}, "[ab  ]"},
      {"[{0,1}]", {"abc"}, "[abc]"},
      {"{0:N2} {0:yyyy}", {"7"}, "7 7"},
      {"plain", {"unused"}, "plain"},
      {"\xE4\xBD\xA0{0}", {"\xE5\xA5\xBD"}, "\xE4\xBD\xA0\xE5\xA5\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VDX::Format(c.format, c.args), c.expected) << c.format;
  }
}

TEST(CompositeFormat, MalformedTextsThrowFormatException) {
  // {1} is well formed but fails because only argument 0 is supplied.
  const char* bad[] = {"{", "}", "a{0", "{a}", "{0,}", "{0,x}", "{ 0 }", "{0:ab", "x}y", "{-1}", "{1}"};
  for (const char* f : bad) {
    EXPECT_THROW(VDX::Format(f, {"only"}), VDX::FormatException) << f;
  }
}

}  // namespace
