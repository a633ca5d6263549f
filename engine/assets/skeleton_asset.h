// Stored skeletons and particle systems: the JSON text of the asset as the
// bundle holds it. The animation and particle layers install a realizer that
// turns the text into their runtime data (a class derived from these), so a
// loaded asset is ready to use; without one (those layers not linked) a load
// gives the text as is. Formats: docs/animation.md.
#pragma once
#include <memory>
#include <string>

#include "engine/core/object.h"

namespace engine {

class AssetDecodeContext;

class SkeletonAsset : public Object {
 public:
  VDX_OBJECT_TYPE(SkeletonAsset, Object)
  const std::string& json() const { return json_; }
  void SetJson(std::string j) { json_ = std::move(j); }

  // Null answer: the asset is refused, the reason in `error`. The context finds
  // the atlas the skeleton names in the same bundle.
  using Realizer = std::shared_ptr<SkeletonAsset> (*)(std::string json, const std::string& assetName,
                                                      AssetDecodeContext& context, std::string& error);
  static Realizer& realizer() {
    static Realizer r = nullptr;
    return r;
  }

 private:
  std::string json_;
};

class ParticleSystemAsset : public Object {
 public:
  VDX_OBJECT_TYPE(ParticleSystemAsset, Object)
  const std::string& json() const { return json_; }
  void SetJson(std::string j) { json_ = std::move(j); }

  using Realizer = std::shared_ptr<ParticleSystemAsset> (*)(std::string json, const std::string& assetName,
                                                            std::string& error);
  static Realizer& realizer() {
    static Realizer r = nullptr;
    return r;
  }

 private:
  std::string json_;
};

}  // namespace engine
