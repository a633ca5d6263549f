// Names from a server's manifest joined to a package directory.
#include <gtest/gtest.h>

#include "hotupdate/package_files.h"

namespace {

// Joins each name to /root/pkg with PathInside, where an empty path means the name was refused.
TEST(PackageFilesTest, OnlyNamesThatStayInsideTheirDirectoryAreJoined) {
  struct Case {
    const char* name;
    bool inside;
  };
  // The rule is stricter than not escaping: "a//b" and "./a" would stay inside, yet are refused.
  const Case cases[] = {
      {"default_package/default_package.bytes", true}, {"a.lua", true}, {"scripts/x/y.lua", true},
      {"", false}, {"/etc/passwd", false}, {"../up.bytes", false}, {"a/../../up", false}, {"a/..", false},
      {"..", false}, {"a//b", false}, {"a/", false}, {"./a", false}, {"a\\..\\b", false}, {"C:/x", false},
  };
  for (const auto& c : cases) {
    const auto p = VDX::hotupdate::PathInside("/root/pkg", c.name);
    EXPECT_EQ(!p.empty(), c.inside) << '"' << c.name << '"';
    if (c.inside) {
      EXPECT_EQ(p.string().rfind("/root/pkg/", 0), 0u) << p;
    }
  }
  // The explicit length keeps the zero byte; a plain literal would end at "a".
  EXPECT_TRUE(VDX::hotupdate::PathInside("/root/pkg", std::string("a\0b", 3)).empty());
}

}  // namespace
