// The asset table: for every asset of the loaded packages its full name, short
// alias (nickname), type code, the bundles it needs and its bundle digest.
// Each package ships one table file in the Protocol Buffers wire format
// (asset_table.proto fixes the field numbers).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/name_map.h"

namespace engine {
struct ObjectType;
}

namespace VDX {

// Asset type codes of the table: the asset kinds' table codes
// (engine/assets/asset_kind.h) and AssetBundle's. The static descriptors are the
// engine's type for each code.
class ObjectAssetTypeCode {
 public:
  static constexpr std::int16_t GameObject = 1;
  static constexpr std::int16_t AudioClip = 2;
  static constexpr std::int16_t Sprite = 3;
  static constexpr std::int16_t Scene = 4;
  static constexpr std::int16_t SpriteAtlas = 5;
  static constexpr std::int16_t Mesh = 6;
  static constexpr std::int16_t Texture2D = 7;
  static constexpr std::int16_t TextAsset = 8;
  static constexpr std::int16_t AssetBundle = 9;

  static const engine::ObjectType* GameObjectType();
  static const engine::ObjectType* AudioClipType();
  static const engine::ObjectType* SpriteType();
  static const engine::ObjectType* SceneType();
  static const engine::ObjectType* SpriteAtlasType();
  static const engine::ObjectType* MeshType();
  static const engine::ObjectType* Texture2DType();
  static const engine::ObjectType* TextAssetType();
  static const engine::ObjectType* AssetBundleType();

  // Exact match against the kinds' types and AssetBundle's; 0 when none matches.
  static std::int16_t ToCode(const engine::ObjectType* type);
  // A kind's code or AssetBundle's; null for anything else.
  static const engine::ObjectType* ToType(int code);
};

class AssetUnit {
 public:
  AssetUnit() = default;
  AssetUnit(std::string assetName, std::string nickName, std::int16_t assetType,
            std::optional<std::vector<std::string>> depends, std::string md5)
      : AssetType(assetType), AssetName(std::move(assetName)), NickName(std::move(nickName)),
        Depends(std::move(depends)), Md5(std::move(md5)) {}

  std::int16_t AssetType = 0;
  std::string AssetName;
  std::string NickName;
  // Absent (null) and empty are different for callers; an empty list is
  // written as absent, so it reads back as null.
  std::optional<std::vector<std::string>> Depends;
  std::string Md5;
};
using AssetUnitPtr = std::shared_ptr<AssetUnit>;

class PackageSerializeData {
 public:
  std::string mPackageName;
  std::optional<std::vector<AssetUnitPtr>> mAssetDataArray;

  const std::string& PackageName() const { return mPackageName; }
  void SetPackageName(std::string v) { mPackageName = std::move(v); }
  const std::optional<std::vector<AssetUnitPtr>>& AssetDataArray() const { return mAssetDataArray; }
  void SetAssetDataArray(std::optional<std::vector<AssetUnitPtr>> v) { mAssetDataArray = std::move(v); }

  // Wire form (the table file). Parse returns null when the bytes are not a
  // valid message.
  std::string Serialize() const;
  static std::shared_ptr<PackageSerializeData> Parse(const void* data, std::size_t size);
};
using PackageSerializeDataPtr = std::shared_ptr<PackageSerializeData>;

class PackageData {
 public:
  std::string mPackageName;
  // Created on the first add.
  std::optional<std::vector<AssetUnitPtr>> mAssetUnitArray;

  const std::string& PackageName() const { return mPackageName; }
  void SetPackageName(std::string v) { mPackageName = std::move(v); }
  const std::optional<std::vector<AssetUnitPtr>>& AssetUnitArray() const { return mAssetUnitArray; }
  void SetAssetUnitArray(std::optional<std::vector<AssetUnitPtr>> v) { mAssetUnitArray = std::move(v); }

  void AddAssetUnit(const AssetUnitPtr& assetUnit);
  void AddAssetUnit(const std::string& assetName, const std::string& nickName, std::int16_t assetType,
                    std::optional<std::vector<std::string>> depends, const std::string& md5);
  PackageSerializeDataPtr GetSerializeData() const;
};
using PackageDataPtr = std::shared_ptr<PackageData>;

class AssetDatas {
 public:
  // Packages in the order they were filed.
  const std::vector<PackageDataPtr>& PackageDatas() const { return mPackageOrder; }

  void Clear();
  std::vector<std::string> GetPackageNames() const;
  AssetUnitPtr GetAssetData(const std::string& assetName) const;
  AssetUnitPtr GetFullNameAssetData(const std::string& assetName) const;
  // The full-name lookup without sharing ownership, for the factory: the unit
  // stays valid until the table is cleared or refreshed.
  const AssetUnit* FindFullNameAssetData(std::string_view assetName) const;
  bool IsAssetData(const std::string& assetName) const;
  void AddPackage(const PackageSerializeDataPtr& packageData);
  void AddAssetUnit(const AssetUnitPtr& assetUnit);
  PackageDataPtr GetPackageData(const std::string& packageName, bool create = false);
  void RefreshPackageData();

  // Built-in copy: the built-in data asset named after the package.
  void LoadResourcesPackageData(const std::string& packageName);
  // Hot-update copy: <candy directory>/<package>/<package>.bytes.
  void LoadCachePackageData(const std::string& packageName);
  // Loads one table file from a path. Returns false when it is missing; throws
  // VDX::FormatError when it exists but cannot be parsed (the table keeps what
  // it had).
  bool LoadPackageDataFile(const std::string& path);
  // One file per package: "<out>/<P>/<P>.bytes" with isDir, else "<out>/<P>.bytes".
  // A write error throws after the file is closed; files already written stay.
  void SaveAllPackageData(const std::string& outPath, bool isDir) const;

  std::size_t AssetCount() const { return mAssetDatas.size(); }

 private:
  void AddParsed(const PackageSerializeDataPtr& data, const std::string& packageName);
  const AssetUnitPtr* FindNick(std::string_view assetName) const;
  const AssetUnitPtr* FindFull(std::string_view assetName) const;
  // Open-addressing tables: a lookup reads one control group and the matching
  // slot, never the entries of other names, so it costs the same with a hundred
  // or a hundred thousand assets.
  using NameTable = engine::NameMap<AssetUnitPtr>;
  NameTable mAssetDatas;
  NameTable mNickAssetDatas;
  std::unordered_map<std::string, PackageDataPtr> mPackageDatas;
  std::vector<PackageDataPtr> mPackageOrder;
};

}  // namespace VDX
