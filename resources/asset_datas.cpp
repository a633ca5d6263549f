/*
 * Keeps the asset table in memory and moves it to and from the per-package table files. A load
 * reads bytes, parses them into a PackageSerializeData and files the result through AddPackage,
 * which feeds two lookup tables, by full name and by nickname, and a list of packages in filing
 * order. The lookup tables can be rebuilt from that list by RefreshPackageData, and
 * SaveAllPackageData writes the list back out. Units are shared by pointer between the tables and
 * the packages, so a change to one unit is seen in both.
 */
#include "resources/asset_datas.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/io/safe_write.h"
#include "resources/asset_table.pb.h"
#include "resources/builtin_glue.h"
#include "resources/res_errors.h"
#include "resources/res_kit_util.h"
#include "resources/res_log.h"

namespace VDX {

namespace {

// Culture-invariant lower case: ASCII letters only, other bytes (UTF-8) kept.
bool HasUpperAscii(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
std::string ToLowerInvariant(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

AssetUnitPtr FromWire(const wire::AssetUnit& w) {
  auto u = std::make_shared<AssetUnit>();
  u->AssetType = static_cast<std::int16_t>(w.assettype());
  u->AssetName = w.assetname();
  u->NickName = w.nickname();
  if (w.depends_size() > 0) u->Depends = std::vector<std::string>(w.depends().begin(), w.depends().end());
  u->Md5 = w.md5();
  return u;
}

void ToWire(const AssetUnit& u, wire::AssetUnit* w) {
  w->set_assettype(u.AssetType);
  w->set_assetname(u.AssetName);
  w->set_nickname(u.NickName);
  if (u.Depends)
    for (const auto& d : *u.Depends) w->add_depends(d);
  w->set_md5(u.Md5);
}

}  // namespace

// ---- PackageSerializeData ----

std::string PackageSerializeData::Serialize() const {
  wire::PackageSerializeData w;
  w.set_mpackagename(mPackageName);
  if (mAssetDataArray)
    for (const auto& u : *mAssetDataArray) {
      // A null element has no wire form; it is skipped rather than written empty.
      if (u) ToWire(*u, w.add_massetdataarray());
    }
  std::string out;
  // Raised here so that SaveAllPackageData stops before it touches the file of a package that
  // cannot be encoded.
  if (!w.SerializeToString(&out)) throw IOError("[AssetDatas] serialize failed: " + mPackageName);
  return out;
}

std::shared_ptr<PackageSerializeData> PackageSerializeData::Parse(const void* data, std::size_t size) {
  wire::PackageSerializeData w;
  // ParseFromArray takes its length as an int, so a size above 2147483647 is refused before the
  // cast could turn it into a wrong length.
  if (size > static_cast<std::size_t>(INT32_MAX) || !w.ParseFromArray(data, static_cast<int>(size))) return nullptr;
  auto out = std::make_shared<PackageSerializeData>();
  out->mPackageName = w.mpackagename();
  // A message without units leaves the array null rather than empty, matching a package to which
  // nothing was added.
  if (w.massetdataarray_size() > 0) {
    std::vector<AssetUnitPtr> units;
    units.reserve(static_cast<std::size_t>(w.massetdataarray_size()));
    for (const auto& u : w.massetdataarray()) units.push_back(FromWire(u));
    out->mAssetDataArray = std::move(units);
  }
  return out;
}

// ---- PackageData ----

void PackageData::AddAssetUnit(const AssetUnitPtr& assetUnit) {
  // A null unit or one without a full name is dropped silently, and the array is not created for
  // it.
  if (!assetUnit || assetUnit->AssetName.empty()) return;
  if (!mAssetUnitArray) mAssetUnitArray.emplace();
  mAssetUnitArray->push_back(assetUnit);
}

void PackageData::AddAssetUnit(const std::string& assetName, const std::string& nickName, std::int16_t assetType,
                               std::optional<std::vector<std::string>> depends, const std::string& md5) {
  if (assetName.empty()) return;
  AddAssetUnit(std::make_shared<AssetUnit>(assetName, nickName, assetType, std::move(depends), md5));
}

// Copies the list but shares the units: a later add to the package does not show in the result,
// while an edit to a unit does.
PackageSerializeDataPtr PackageData::GetSerializeData() const {
  auto out = std::make_shared<PackageSerializeData>();
  out->mPackageName = mPackageName;
  if (mAssetUnitArray) out->mAssetDataArray = *mAssetUnitArray;
  return out;
}

// ---- AssetDatas ----

void AssetDatas::Clear() {
  mAssetDatas.clear();
  mPackageDatas.clear();
  mPackageOrder.clear();
  mNickAssetDatas.clear();
}

std::vector<std::string> AssetDatas::GetPackageNames() const {
  std::vector<std::string> out;
  out.reserve(mPackageOrder.size());
  for (const auto& p : mPackageOrder) out.push_back(p->mPackageName);
  return out;
}

// The result points into the table itself, so callers use it at once, before an insert or a clear
// can invalidate it. A query "Hero" finds the nickname "hero".
const AssetUnitPtr* AssetDatas::FindNick(std::string_view assetName) const {
  // Nicknames are matched against the query in lower case (the packaging tool
  // writes them so); a query with no upper-case letter is used without a copy.
  auto it = HasUpperAscii(assetName) ? mNickAssetDatas.find(ToLowerInvariant(assetName)) : mNickAssetDatas.find(assetName);
  return it == mNickAssetDatas.end() ? nullptr : &it->second;
}

// Full names are matched exactly, with no lower-casing: "UI/Hero" does not find "ui/hero".
const AssetUnitPtr* AssetDatas::FindFull(std::string_view assetName) const {
  auto it = mAssetDatas.find(assetName);
  return it == mAssetDatas.end() ? nullptr : &it->second;
}

// The nickname is tried first. If "hero" is the nickname of one unit and the full name of another,
// the first unit is returned; GetFullNameAssetData reaches the second.
AssetUnitPtr AssetDatas::GetAssetData(const std::string& assetName) const {
  if (assetName.empty()) return nullptr;
  const AssetUnitPtr* u = FindNick(assetName);
  if (!u) u = FindFull(assetName);
  return u ? *u : nullptr;
}

AssetUnitPtr AssetDatas::GetFullNameAssetData(const std::string& assetName) const {
  if (assetName.empty()) return nullptr;
  const AssetUnitPtr* u = FindFull(assetName);
  return u ? *u : nullptr;
}

const AssetUnit* AssetDatas::FindFullNameAssetData(std::string_view assetName) const {
  if (assetName.empty()) return nullptr;
  const AssetUnitPtr* u = FindFull(assetName);
  return u ? u->get() : nullptr;
}

bool AssetDatas::IsAssetData(const std::string& assetName) const {
  if (assetName.empty()) return false;
  return FindNick(assetName) || FindFull(assetName);
}

// The first package filed under a name wins, and a later one with the same name is ignored whole,
// even if its units differ. To replace a package the table has to be cleared first.
void AssetDatas::AddPackage(const PackageSerializeDataPtr& packageData) {
  if (!packageData || mPackageDatas.count(packageData->mPackageName)) return;
  auto pkg = std::make_shared<PackageData>();
  pkg->mPackageName = packageData->mPackageName;
  if (packageData->mAssetDataArray) {
    for (const auto& u : *packageData->mAssetDataArray) {
      if (!u) continue;
      // The lookup table may refuse this unit as a duplicate, yet the package still lists it
      // below. It is therefore saved with its package and offered again on every refresh.
      AddAssetUnit(u);
      pkg->AddAssetUnit(u);
    }
  }
  // The map and the ordered list hold the same object and must be extended together: lookups by
  // name use the map, while refresh, save and GetPackageNames walk the list.
  mPackageDatas.emplace(pkg->mPackageName, pkg);
  mPackageOrder.push_back(pkg);
}

void AssetDatas::AddAssetUnit(const AssetUnitPtr& assetUnit) {
  if (!assetUnit) return;
  // The first unit with a full name stays. A refused one returns early, so its nickname is not
  // entered either and cannot lead to a unit missing from the full-name table.
  if (!mAssetDatas.try_emplace(assetUnit->AssetName, assetUnit).second) {
    reslog::E("[AssetDatas] 重复添加资源 " + assetUnit->AssetName);
    return;
  }
  if (!assetUnit->NickName.empty()) mNickAssetDatas.emplace(assetUnit->NickName, assetUnit);
}

// A created package starts without units. Units added to it directly go only into its own array
// and are not found by name until RefreshPackageData runs.
PackageDataPtr AssetDatas::GetPackageData(const std::string& packageName, bool create) {
  if (packageName.empty()) return nullptr;
  auto it = mPackageDatas.find(packageName);
  if (it != mPackageDatas.end()) return it->second;
  if (!create) return nullptr;
  auto pkg = std::make_shared<PackageData>();
  pkg->mPackageName = packageName;
  mPackageDatas.emplace(packageName, pkg);
  mPackageOrder.push_back(pkg);
  return pkg;
}

// Rebuilds both lookup tables from the packages. Filing order settles duplicates: if A was filed
// before B and both list "x", A's unit is found. A unit that was added to the tables alone,
// without a package, is lost here.
void AssetDatas::RefreshPackageData() {
  mAssetDatas.clear();
  mNickAssetDatas.clear();
  for (const auto& pkg : mPackageOrder) {
    if (!pkg->mAssetUnitArray) continue;
    for (const auto& u : *pkg->mAssetUnitArray) AddAssetUnit(u);
  }
}

void AssetDatas::AddParsed(const PackageSerializeDataPtr& data, const std::string& packageName) {
  if (!data) {
    reslog::W("[AssetDatas] Failed Load AssetDataTable");
    return;
  }
  AddPackage(data);
  reslog::I("[AssetDatas] Load PackageData From File : " + packageName);
}

// A missing or empty built-in asset is only logged, while bytes that do not parse throw. Parsing
// finishes before anything is filed, so the table is unchanged in either case.
void AssetDatas::LoadResourcesPackageData(const std::string& packageName) {
  auto bytes = builtin::LoadBytes(packageName);
  if (!bytes || bytes->empty()) {
    reslog::E("[AssetDatas] DeserializeBinary Failed!");
    return;
  }
  auto parsed = PackageSerializeData::Parse(bytes->data(), bytes->size());
  if (!parsed) throw FormatError("[AssetDatas] malformed asset table: " + packageName);
  AddParsed(parsed, packageName);
  // The bytes were a private copy of the built-in asset: dropping it is the unload.
}

bool AssetDatas::LoadPackageDataFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  bool readOk = !f.bad();
  f.close();
  if (!readOk) throw IOError("[AssetDatas] read failed: " + path);
  if (bytes.empty()) {
    // An empty file counts as found: the null only produces the warning, nothing is filed, and the
    // caller gets true.
    AddParsed(nullptr, path);
    return true;
  }
  auto parsed = PackageSerializeData::Parse(bytes.data(), bytes.size());
  if (!parsed) throw FormatError("[AssetDatas] malformed asset table: " + path);
  AddParsed(parsed, path);
  return true;
}

void AssetDatas::LoadCachePackageData(const std::string& packageName) {
  // Scripts call this directly too: a name that would leave the candy
  // directory is never read.
  if (!ResKitUtil::IsSafeRelativeName(packageName)) {
    reslog::E("[AssetDatas] Refused package name outside the load root: " + packageName);
    return;
  }
  // For the package "ui" this is "ui/ui.bytes" below the candy directory.
  std::string path = ResKitUtil::CandyPath() + "/" + packageName + "/" + packageName + ".bytes";
  std::error_code ec;
  // The error_code form does not throw, so a path that cannot be examined is handled like a
  // missing file.
  if (!std::filesystem::is_regular_file(path, ec)) {
    reslog::E("[AssetDatas] DeserializeBinary Failed!");
    return;
  }
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  f.close();
  if (bytes.empty()) {
    reslog::W("[AssetDatas] Failed Load AssetDataTable");
    return;
  }
  auto parsed = PackageSerializeData::Parse(bytes.data(), bytes.size());
  if (!parsed) throw FormatError("[AssetDatas] malformed asset table: " + path);
  // Filing goes by the package name inside the file, not by packageName, which is used only for
  // the path and the log.
  AddParsed(parsed, packageName);
}

// With the output "/tmp/t" and the package "ui", isDir gives "/tmp/t/ui/ui.bytes" and otherwise
// "/tmp/t/ui.bytes". Packages are written in filing order, and the first failure throws and leaves
// the later ones unwritten.
void AssetDatas::SaveAllPackageData(const std::string& outPath, bool isDir) const {
  namespace fs = std::filesystem;
  if (outPath.empty()) {
    reslog::W("[AssetDatas] SerializeBinary Without Valid Path.");
    return;
  }
  std::error_code ec;
  fs::create_directories(outPath, ec);
  for (const auto& pkg : mPackageOrder) {
    const std::string& p = pkg->mPackageName;
    std::string file = isDir ? outPath + "/" + p + "/" + p + ".bytes" : outPath + "/" + p + ".bytes";
    std::string bytes = pkg->GetSerializeData()->Serialize();
    std::string error;
    if (!engine::SafeWriteFile(file, bytes, &error))
      throw IOError("[AssetDatas] write failed: " + error);
  }
}

}  // namespace VDX
