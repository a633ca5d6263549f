/*
 * Turns a name or an asset-table unit into a new resource object that is not yet loaded. A name is
 * tried against the route prefixes first and then looked up as an exact full name through the
 * context, where the unit's type code picks the class. The prefix table is one shared list, read
 * by the overloads that take a name and extended by AddRouteKind.
 */
#include "resources/res_factory.h"

#include <vector>

#include "resources/res_context.h"
#include "resources/res_kinds.h"
#include "resources/res_log.h"

namespace VDX {

namespace {

template <class Kind>
ResPtr MakeRouted(const std::string& fullName, AssetTypeDesc assetType) {
  // NetImageRes takes only a name, since it sets its own asset type, while ResourcesRes also takes
  // the type. The branch is chosen at compile time, so both fit the one signature of
  // ResRouteKind::create.
  if constexpr (std::is_constructible_v<Kind, const std::string&, AssetTypeDesc>)
    return std::make_shared<Kind>(fullName, assetType);
  else
    return std::make_shared<Kind>(fullName);
}

// Names with a route prefix, checked in this order before the asset table.
std::vector<ResRouteKind>& RouteKinds() {
  static std::vector<ResRouteKind> kinds = {
      {NetImageRes::RouteName, &MakeRouted<NetImageRes>},
      {ResourcesRes::RouteName, &MakeRouted<ResourcesRes>},
  };
  return kinds;
}

// Units of the asset table by type code; a code not listed is an asset inside
// a bundle.
struct UnitKind {
  std::int16_t code;
  ResPtr (*create)(const AssetUnit& unit, AssetTypeDesc assetType);
};
const UnitKind kUnitKinds[] = {
    {ObjectAssetTypeCode::AssetBundle,
     [](const AssetUnit& unit, AssetTypeDesc) -> ResPtr { return std::make_shared<AssetBundleRes>(unit); }},
};

ResPtr CreateFromUnit(const AssetUnit& unit, AssetTypeDesc assetType) {
  for (const auto& k : kUnitKinds)
    if (k.code == unit.AssetType) return k.create(unit, assetType);
  return std::make_shared<AssetRes>(unit, assetType);
}

// A name shorter than the prefix just compares unequal. An empty prefix would match every name,
// which is why AddRouteKind refuses one.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

ResPtr ResFactory::Create(ResContext& context, const std::string& fullName, AssetTypeDesc assetType,
                          const AssetUnit* unit) {
  for (const auto& k : RouteKinds())
    if (StartsWith(fullName, k.prefix)) return k.create(fullName, assetType);
  // A routed name has already returned above, so a unit passed along with one is ignored.
  if (!unit) unit = context.FindFullNameUnit(fullName);
  if (unit) return CreateFromUnit(*unit, assetType);
  reslog::E("[ResFactory] Failed to Create Res. Not Find AssetData:" + fullName);
  return nullptr;
}

IResPtr ResFactory::Create(const std::string& fullName, AssetTypeDesc assetType) {
  if (ResContext* context = ResContext::Default()) return Create(*context, fullName, assetType);
  // Without a registry there is no asset table to ask, so only routed names can be made.
  for (const auto& k : RouteKinds())
    if (StartsWith(fullName, k.prefix)) return k.create(fullName, assetType);
  reslog::E("[ResFactory] Failed to Create Res. Not Find AssetData:" + fullName);
  return nullptr;
}

IResPtr ResFactory::Create(const AssetUnit& unit, AssetTypeDesc assetType) { return CreateFromUnit(unit, assetType); }

bool ResFactory::AddRouteKind(ResRouteKind kind) {
  if (kind.prefix.empty() || !kind.create) return false;
  auto& kinds = RouteKinds();
  // Only equal prefixes are refused. A new prefix that merely extends an earlier one is accepted,
  // but the earlier entry still matches first.
  for (const auto& k : kinds)
    if (k.prefix == kind.prefix) return false;
  kinds.push_back(std::move(kind));
  return true;
}

}  // namespace VDX
