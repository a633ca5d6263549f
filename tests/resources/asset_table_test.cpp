// Asset tables: name rules, packages, and the wire form through libprotobuf.
#include "support/package_fixture.h"

#include "engine/bundle/asset_bundle.h"
#include "engine/assets/bundle_assets.h"
#include "engine/assets/assets.h"
#include "resources/asset_datas.h"

using namespace VDX;
namespace fs = std::filesystem;
using vdxtest::LogCapture;

namespace {

PackageSerializeDataPtr Package(const std::string& name, std::vector<AssetUnitPtr> units) {
  auto p = std::make_shared<PackageSerializeData>();
  p->mPackageName = name;
  p->mAssetDataArray = std::move(units);
  return p;
}

AssetUnitPtr Unit(const std::string& full, const std::string& nick, std::int16_t type = 8) {
  return std::make_shared<AssetUnit>(full, nick, type, std::nullopt, "");
}

class AssetTableTest : public vdxtest::PackageFixture {};

TEST_F(AssetTableTest, NicknameAndFullNameRules) {
  AssetDatas t;
  t.AddPackage(Package("p", {Unit("A/full", "foo"), Unit("B/full", "Foo"), Unit("foo", "x"), Unit("C", "")}));
  // Queries are lower-cased for the nickname map; stored nicknames are not.
  EXPECT_EQ(t.GetAssetData("Foo")->AssetName, "A/full");
  EXPECT_EQ(t.GetAssetData("foo")->AssetName, "A/full");
  EXPECT_EQ(t.GetAssetData("B/full")->AssetName, "B/full");  // only its full name finds it
  EXPECT_TRUE(t.IsAssetData("FOO"));
  EXPECT_FALSE(t.IsAssetData("bar"));
  // A name that is A's nickname and B's full name.
  EXPECT_EQ(t.GetAssetData("foo")->AssetName, "A/full");
  EXPECT_EQ(t.GetFullNameAssetData("foo")->AssetName, "foo");
  EXPECT_FALSE(t.GetFullNameAssetData("Foo"));
  EXPECT_FALSE(t.GetAssetData(""));
  EXPECT_FALSE(t.IsAssetData(""));
}

TEST_F(AssetTableTest, DuplicatesAndPackages) {
  AssetDatas t;
  LogCapture log;
  t.AddPackage(Package("first", {Unit("same", "one")}));
  t.AddPackage(Package("second", {Unit("same", "two"), Unit("other", "one")}));
  EXPECT_TRUE(log.Has("[AssetDatas] 重复添加资源 same"));
  EXPECT_EQ(t.GetFullNameAssetData("same")->NickName, "one");
  EXPECT_EQ(t.GetAssetData("one")->AssetName, "same");  // the first nickname stays
  auto second = t.GetPackageData("second");
  ASSERT_TRUE(second && second->mAssetUnitArray);
  EXPECT_EQ(second->mAssetUnitArray->size(), 2u);  // its own list keeps its unit
  EXPECT_EQ(t.GetPackageNames(), (std::vector<std::string>{"first", "second"}));
  // The same package again is ignored; an empty one is filed empty.
  t.AddPackage(Package("first", {Unit("new", "")}));
  EXPECT_FALSE(t.GetFullNameAssetData("new"));
  t.AddPackage(Package("empty", {}));
  ASSERT_TRUE(t.GetPackageData("empty"));
  EXPECT_FALSE(t.GetPackageData("nope"));
  EXPECT_TRUE(t.GetPackageData("made", true));
  log.Clear();
  t.RefreshPackageData();
  EXPECT_TRUE(log.Has("[AssetDatas] 重复添加资源 same"));
  EXPECT_EQ(t.GetFullNameAssetData("same")->NickName, "one");
  t.Clear();
  EXPECT_TRUE(t.GetPackageNames().empty());
  EXPECT_FALSE(t.IsAssetData("same"));
}

TEST_F(AssetTableTest, WireFormRoundTripsFieldByField) {
  PackageData pkg;
  pkg.mPackageName = "pkg";
  pkg.AddAssetUnit("full/a", "a", 7, std::vector<std::string>{"b1.ab", "b2.ab"}, "d41d8cd98f00b204e9800998ecf8427e");
  pkg.AddAssetUnit("full/zero", "", 0, std::vector<std::string>{}, "");
  pkg.AddAssetUnit("full/neg", "n", -1, std::nullopt, "");
  pkg.AddAssetUnit("", "ignored", 1, std::nullopt, "");  // no full name: not added
  std::string bytes = pkg.GetSerializeData()->Serialize();

  auto back = PackageSerializeData::Parse(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mPackageName, "pkg");
  ASSERT_TRUE(back->mAssetDataArray);
  ASSERT_EQ(back->mAssetDataArray->size(), 3u);
  const auto& a = *(*back->mAssetDataArray)[0];
  EXPECT_EQ(a.AssetType, 7);
  EXPECT_EQ(a.NickName, "a");
  EXPECT_EQ(a.Depends, (std::vector<std::string>{"b1.ab", "b2.ab"}));
  EXPECT_EQ(a.Md5, "d41d8cd98f00b204e9800998ecf8427e");
  const auto& zero = *(*back->mAssetDataArray)[1];
  EXPECT_EQ(zero.AssetType, 0);
  EXPECT_FALSE(zero.Depends.has_value());  // an empty array reads back as null
  EXPECT_EQ((*back->mAssetDataArray)[2]->AssetType, -1);

  // Exact bytes of a small unit: field numbers and wire types as fixed.
  PackageData one;
  one.mPackageName = "P";
  one.AddAssetUnit("N", "k", 9, std::vector<std::string>{"d"}, "m");
  std::string wire = one.GetSerializeData()->Serialize();
  const std::string expected = std::string("\x0a\x01P\x12\x0e", 5) + "\x08\x09" + "\x12\x01N" + "\x1a\x01k" +
                               "\x22\x01" "d" + "\x2a\x01m";
  EXPECT_EQ(wire, expected);

  // A unit without field 1 reads 0; an unknown field is skipped.
  const std::string noType = std::string("\x12\x07", 2) + "\x12\x01N" + "\x50\x05" + std::string("\x1a\x00", 2);
  auto parsed = PackageSerializeData::Parse(noType.data(), noType.size());
  ASSERT_TRUE(parsed && parsed->mAssetDataArray);
  EXPECT_EQ((*parsed->mAssetDataArray)[0]->AssetType, 0);
  EXPECT_EQ((*parsed->mAssetDataArray)[0]->AssetName, "N");
  EXPECT_EQ(parsed->mPackageName, "");

  const std::string garbage = "\xff\xff\xff\xff\xff";
  EXPECT_FALSE(PackageSerializeData::Parse(garbage.data(), garbage.size()));
}

TEST_F(AssetTableTest, SaveAndLoadTableFiles) {
  AssetDatas t;
  t.AddPackage(Package("p1", {Unit("x", "xx")}));
  t.AddPackage(Package("p2", {Unit("y", "yy")}));
  auto out = dir / "out";
  t.SaveAllPackageData(out.string(), false);
  EXPECT_TRUE(fs::exists(out / "p1.bytes"));
  fs::create_directories(out / "tree" / "p1");
  fs::create_directories(out / "tree" / "p2");
  t.SaveAllPackageData((out / "tree").string(), true);
  EXPECT_TRUE(fs::exists(out / "tree" / "p2" / "p2.bytes"));
  // Without the per-package directory the write fails and says so.
  EXPECT_THROW(t.SaveAllPackageData((out / "missing").string(), true), IOException);
  LogCapture log;
  t.SaveAllPackageData("", false);
  EXPECT_TRUE(log.Has("[AssetDatas] SerializeBinary Without Valid Path."));

  AssetDatas r;
  EXPECT_TRUE(r.LoadPackageDataFile((out / "p2.bytes").string()));
  EXPECT_EQ(r.GetAssetData("yy")->AssetName, "y");
  EXPECT_FALSE(r.LoadPackageDataFile((out / "none.bytes").string()));
}

TEST_F(AssetTableTest, CandyAndBuiltinCopiesWithFailures) {
  StartPlayer();
  // Hot-update copy: <candy>/P/P.bytes.
  AssetDatas src;
  src.AddPackage(Package("default_package", {Unit("c", "cc")}));
  fs::create_directories(ResKitUtil::CandyPath() + "/default_package");
  src.SaveAllPackageData(ResKitUtil::CandyPath(), true);
  AssetDatas t;
  LogCapture log;
  t.LoadCachePackageData("default_package");
  EXPECT_TRUE(log.Has("[AssetDatas] Load PackageData From File : default_package"));
  EXPECT_TRUE(t.IsAssetData("cc"));
  // Missing copies are logged and change nothing.
  log.Clear();
  t.LoadCachePackageData("nope");
  t.LoadResourcesPackageData("nope");
  EXPECT_EQ(log.Count("[AssetDatas] DeserializeBinary Failed!"), 2u);
  // A name leaving the candy directory is refused without a read, even where
  // a table file sits at the place it names.
  AssetDatas esc;
  esc.AddPackage(Package("escaped", {Unit("e", "ee")}));
  const fs::path above = fs::path(ResKitUtil::CandyPath()).parent_path();
  esc.SaveAllPackageData(above.string(), false);
  fs::rename(above / "escaped.bytes", above / "..bytes");  // what <candy>/../..bytes names
  t.LoadCachePackageData("..");
  EXPECT_TRUE(log.Has("[AssetDatas] Refused package name outside the load root: .."));
  EXPECT_FALSE(t.IsAssetData("ee"));
  // A malformed table is an error to the caller; the table keeps what it had.
  WriteText(dir / "Resources" / "bad.bytes", "\xff\xff\xff\xff\xff\xff");
  EXPECT_THROW(t.LoadResourcesPackageData("bad"), FormatException);
  EXPECT_TRUE(t.IsAssetData("cc"));
  EXPECT_EQ(t.GetPackageNames().size(), 1u);
}

TEST_F(AssetTableTest, TypeCodes) {
  EXPECT_EQ(ObjectAssetTypeCode::ToCode(engine::TypeOf<engine::TextAsset>()), 8);
  EXPECT_EQ(ObjectAssetTypeCode::ToCode(engine::TypeOf<engine::AssetBundle>()), 9);
  EXPECT_EQ(ObjectAssetTypeCode::ToCode(engine::TypeOf<engine::GameObjectTemplate>()), 1);
  EXPECT_EQ(ObjectAssetTypeCode::ToCode(engine::TypeOf<engine::Material>()), 0);
  EXPECT_EQ(ObjectAssetTypeCode::ToCode(engine::TypeOf<engine::Object>()), 0);
  EXPECT_EQ(ObjectAssetTypeCode::ToCode(nullptr), 0);
  for (int c = 1; c <= 9; ++c) EXPECT_EQ(ObjectAssetTypeCode::ToCode(ObjectAssetTypeCode::ToType(c)), c);
  EXPECT_FALSE(ObjectAssetTypeCode::ToType(0));
  EXPECT_FALSE(ObjectAssetTypeCode::ToType(10));
}

}  // namespace
