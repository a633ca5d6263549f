// Decides from a name which kind of resource to create. The factory never
// registers what it creates; the registry (ResManager) does.
//
// Kinds are chosen from two tables (res_factory.cpp): names that begin with a
// kind's route prefix ("netimage:", "resources:") become that kind, in table
// order; any other name must be a full name of the asset table, whose unit's
// type code picks the kind (a bundle for 9, else an asset inside a bundle).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "resources/asset_datas.h"
#include "resources/res.h"

namespace VDX {

class ResContext;

// One route-prefix entry: names beginning with `prefix` are made by `create`.
struct ResRouteKind {
  std::string prefix;
  std::function<ResPtr(const std::string& fullName, AssetTypeDesc assetType)> create;
};

class ResFactory {
 public:
  // Route prefixes first, then an exact full name of the running game's asset
  // table; anything else is logged and gives null.
  static IResPtr Create(const std::string& fullName, AssetTypeDesc assetType);
  // The same against the table of `context`; `unit`, when given, is the table's
  // unit for `fullName` already found by the caller (it is not looked up again).
  static ResPtr Create(ResContext& context, const std::string& fullName, AssetTypeDesc assetType,
                       const AssetUnit* unit = nullptr);
  // A bundle for type code 9, otherwise an asset inside a bundle.
  static IResPtr Create(const AssetUnit& unit, AssetTypeDesc assetType);

  // Adds a route prefix after the built-in ones (a kind the host or a test adds
  // at run time); a prefix already in the table is not added again.
  static bool AddRouteKind(ResRouteKind kind);
};

}  // namespace VDX
