#include "resources/res_factory.h"

#include "resources/res_kinds.h"
#include "resources/res_log.h"
#include "resources/res_manager.h"

namespace VDX {

namespace {
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
}  // namespace

IResPtr ResFactory::Create(const std::string& fullName, AssetTypeDesc assetType) {
  if (StartsWith(fullName, NetImageRes::RouteName)) return std::make_shared<NetImageRes>(fullName);
  if (StartsWith(fullName, ResourcesRes::RouteName)) return std::make_shared<ResourcesRes>(fullName, assetType);
  if (ResManager* mgr = ResManager::Instance()) {
    if (const AssetUnit* unit = mgr->ResDatas().FindFullNameAssetData(fullName)) return Create(*unit, assetType);
  }
  reslog::E("[ResFactory] Failed to Create Res. Not Find AssetData:" + fullName);
  return nullptr;
}

IResPtr ResFactory::Create(const AssetUnit& unit, AssetTypeDesc assetType) {
  if (unit.AssetType == ObjectAssetTypeCode::AssetBundle) return std::make_shared<AssetBundleRes>(unit);
  return std::make_shared<AssetRes>(unit, assetType);
}

}  // namespace VDX
