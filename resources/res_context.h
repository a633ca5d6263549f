// What resources, loaders and the factory need of the registry that owns them.
// The registry (ResManager) is the one implementation; a resource learns its
// registry when it is filed there and forgets it when it leaves, so nothing on
// the load path has to find the registry by itself.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "resources/asset_datas.h"
#include "resources/res.h"

namespace VDX {

class ResContext {
 public:
  virtual ~ResContext() = default;

  // The resource registered under exactly this full name; with `createNew` it is
  // made (not loaded, not retained) when missing. `unit` is the asset table's
  // unit for the name when the caller has already resolved it, so the factory
  // does not look it up a second time.
  virtual IResPtr GetRes(const std::string& fullName, AssetTypeDesc assetType, bool createNew,
                         const AssetUnit* unit = nullptr) = 0;
  // The asset table's unit for a script's name: nickname (lower-cased) first,
  // then the exact full name.
  virtual AssetUnitPtr ResolveUnit(const std::string& name) = 0;
  // The asset table's unit of exactly this full name.
  virtual const AssetUnit* FindFullNameUnit(std::string_view fullName) = 0;
  virtual bool IsAsset(const std::string& name) const = 0;

  virtual void PushIEnumeratorTask(const IEnumeratorTaskPtr& task) = 0;
  // A holder let go of `res`; the next sweep looks at it.
  virtual void NoteReleased(const IRes& res) = 0;
  // A sweep is due at the next frame.
  virtual void ClearOnUpdate() = 0;
  // versionCode of the active package's configuration.
  virtual std::int32_t VersionCode() const = 0;

  // The running game's registry, made on first use: for resources and loaders
  // that were created outside a registry (by scripts, for instance).
  static ResContext* Default();
  // The same, but never made: null when the game has none (yet, or any more).
  static ResContext* Existing();
};

}  // namespace VDX
