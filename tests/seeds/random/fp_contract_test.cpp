// The generator's seeding step is d * pi + e, which a compiler may fuse into one
// multiply-add (arm64 compilers do by default), changing the last bit of the seed
// state and so every deal. The seeds target's options must prevent that.
#include <gtest/gtest.h>

extern "C" double ProbeMulAddPackageOptions(double a, double b, double c);
extern "C" double ProbeMulAddContracting(double a, double b, double c);

namespace {

// (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60 rounds to 1.0, so the separately rounded
// a * b + c is 0, and the fused one is the exact -2^-60.
constexpr double kA = 1.0 + 0x1p-30;
constexpr double kB = 1.0 - 0x1p-30;
constexpr double kC = -1.0;

TEST(FloatingPointContraction, PackageOptionsRoundTheProductBeforeTheAdd) {
  EXPECT_EQ(ProbeMulAddPackageOptions(kA, kB, kC), 0.0)
      << "the seeds target's compile options let a * b + c fuse; keep -ffp-contract=off on it";
}

TEST(FloatingPointContraction, ProbeSeesFusionWhereTheTargetFuses) {
#if defined(__aarch64__)
  // Without this the check above could pass for the wrong reason.
  EXPECT_EQ(ProbeMulAddContracting(kA, kB, kC), -0x1p-60);
#else
  // x86-64's baseline instruction set has no multiply-add to fuse into.
  GTEST_SKIP() << "no fused multiply-add in this target's baseline instruction set";
#endif
}

}  // namespace
