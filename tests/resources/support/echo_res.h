// A test-only resource kind, added the way docs/architecture.md describes: one
// file with the kind, one table entry (ResFactory::AddRouteKind here, a line of
// the route table in resources/res_factory.cpp for a kind of the product).
// "echo:<text>" loads a text asset holding <text>; "echo:" alone cannot load.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "resources/res.h"
#include "resources/res_factory.h"

namespace vdxtest {

class EchoRes : public VDX::Res {
 public:
  static inline const std::string RouteName = "echo:";

  explicit EchoRes(const std::string& fullName) {
    mFullName = fullName;
    mAssetName = fullName.substr(RouteName.size());
    mAssetType = engine::TypeOf<engine::TextAsset>();
  }

  // The one table entry.
  static bool Register() {
    return VDX::ResFactory::AddRouteKind(
        {RouteName, [](const std::string& name, VDX::AssetTypeDesc) -> VDX::ResPtr { return std::make_shared<EchoRes>(name); }});
  }

  int steps = 0;  // loading steps run, synchronous and asynchronous

 protected:
  bool CanLoad() const override { return !mAssetName.empty(); }
  LoadOutcome LoadStep() override {
    ++steps;
    return {StepResult::Loaded, Make()};
  }
  engine::Task LoadStepAsync(LoadOutcome& out) override {
    co_await engine::NextFrame{};
    ++steps;
    out = {StepResult::Loaded, Make()};
  }

 private:
  std::shared_ptr<engine::Object> Make() const {
    return std::make_shared<engine::TextAsset>(std::vector<std::uint8_t>(mAssetName.begin(), mAssetName.end()));
  }
};

}  // namespace vdxtest
