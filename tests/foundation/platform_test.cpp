/*
 * Checks that the build-target flags are mutually exclusive: added up as integers they must give
 * exactly 1.
 */
#include <gtest/gtest.h>

#include "foundation/platform.h"

namespace {

TEST(Platform, FlagsNameExactlyOneBuildTarget) {
  using VDX::Platform;
  EXPECT_EQ(Platform::IsAndroid + Platform::IsiOS + Platform::IsStandardAlone, 1);
  EXPECT_FALSE(Platform::IsEditor);
#if defined(__linux__) && !defined(__ANDROID__)
  EXPECT_TRUE(Platform::IsStandardAlone);
#endif
}

}  // namespace
