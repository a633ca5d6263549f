// The seed package's scene component: where seed files come from and where the
// seed cache lives, and the owner of the package's frame-stepped routines.
#pragma once
#include <string>

#include "engine/core/component.h"

namespace SolitaireSeed {

class SeedSetting : public engine::Component {
 public:
  VDX_OBJECT_TYPE(SeedSetting, engine::Component)
  unsigned FrameHooks() const override { return 0; }

  // Kept for the scripts; the seed downloads always pass an empty fallback.
  std::string FallbackUrl;
  std::string CacheDirName = "Seed";

  // The seed CDN directory: the build's CDN base plus "/solitaire_seed"
  // ("/solitaire_seed_test" when SeedSystem::IsDebug).
  std::string Url() const;
  // The persistent data directory joined with CacheDirName.
  std::string CachePath() const;

  // The component in the running scene, or a new persistent object
  // "SeedSetting" carrying one.
  static SeedSetting* GetSeedSetting();

  // Base address of the seed CDN; the build setting unless a test or a staging
  // run points it elsewhere.
  static std::string CdnBase;

  // The same addresses without a component (defaults of a new one).
  static std::string MakeUrl();
  static std::string MakeCachePath(const std::string& cacheDirName = "Seed");
};

}  // namespace SolitaireSeed
