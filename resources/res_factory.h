// Decides from a name which kind of resource to create. The factory never
// registers what it creates; the registry (ResManager) does.
#pragma once
#include <string>

#include "resources/asset_datas.h"
#include "resources/res.h"

namespace VDX {

class ResFactory {
 public:
  // "netimage:" names, then "resources:" names, then an exact full name of the
  // asset table; anything else is logged and gives null.
  static IResPtr Create(const std::string& fullName, AssetTypeDesc assetType);
  // A bundle for type code 9, otherwise an asset inside a bundle.
  static IResPtr Create(const AssetUnit& unit, AssetTypeDesc assetType);
};

}  // namespace VDX
