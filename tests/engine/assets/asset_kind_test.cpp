// The asset-kind table: the lookups every kind user relies on, and the rules a
// run-time registration must pass.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"

using namespace engine;

namespace {

// The bytes, names, pack types and table codes are stored in bundles, asset
// tables and pack configurations: each names one kind.
TEST(AssetKindTable, EachStoredNameOrNumberNamesOneKind) {
  std::set<int> bytes, codes;
  std::set<std::string> names, packTypes;
  auto kinds = AllAssetKinds();
// Each entry of the kind list expands to +1, so the expected size reads 0u +1 +1 and so on. A kind
// still registered by another test would make the sizes differ.
#define VDX_COUNT_KIND(name, byte) +1
  ASSERT_EQ(kinds.size(), 0u VDX_ENGINE_ASSET_KINDS(VDX_COUNT_KIND));
#undef VDX_COUNT_KIND
  for (const AssetKindInfo* k : kinds) {
    SCOPED_TRACE(k->name);
    EXPECT_EQ(FindAssetKind(k->kind), k);
    // The second member of insert's result is false for a value already in the set, which is how a
    // duplicate shows.
    EXPECT_TRUE(bytes.insert(static_cast<int>(k->kind)).second);
    EXPECT_TRUE(names.insert(k->name).second);
    ASSERT_NE(k->packType, nullptr);
    EXPECT_TRUE(packTypes.insert(k->packType).second);
    EXPECT_EQ(FindAssetKindByPackType(k->packType), k);
    // Code 0 means that the kind has no table code, so several kinds may have it and a lookup of 0
    // must find nothing.
    if (k->tableCode != 0) {
      EXPECT_TRUE(codes.insert(k->tableCode).second);
      EXPECT_EQ(FindAssetKindByTableCode(k->tableCode), k);
    }
    EXPECT_NE(k->decode, nullptr);
    EXPECT_EQ(ObjectTypeOfKind(k->kind), k->type());
  }
  // Numbers outside the table must miss quietly: the name falls back to "Unknown" and the type to
  // plain Object.
  EXPECT_FALSE(IsValidAssetKind(0));
  EXPECT_FALSE(IsValidAssetKind(200));
  EXPECT_STREQ(AssetKindName(static_cast<AssetKind>(77)), "Unknown");
  EXPECT_EQ(ObjectTypeOfKind(static_cast<AssetKind>(77)), TypeOf<Object>());
  EXPECT_EQ(FindAssetKindByTableCode(0), nullptr);
  EXPECT_EQ(FindAssetKindByPackType("Texture"), nullptr);  // the pack type is "Texture2D"
}

// A null expectation means that the file cannot provide the wanted type. With Any the file's
// default kind is chosen, so icon.png gives a texture, yet asking for a sprite gives the sprite
// kind for the same file. Endings match in either case, and a file without an extension falls back
// to text.
TEST(AssetKindTable, BuiltInFilesProvideTheirKinds) {
  struct Case {
    const char* file;
    AssetType wanted;
    const AssetKindInfo* expected;
  };
  const AssetKindInfo* tmpl = FindAssetKind(AssetKind::Template);
  const AssetKindInfo* tex = FindAssetKind(AssetKind::Texture);
  const AssetKindInfo* sprite = FindAssetKind(AssetKind::Sprite);
  const AssetKindInfo* text = FindAssetKind(AssetKind::Text);
  const Case cases[] = {
      {"icon.png", AssetType::Any, tex},
      {"icon.PNG", AssetType::Texture2D, tex},
      {"icon.png", AssetType::Sprite, sprite},
      {"icon.png", AssetType::TextAsset, nullptr},
      {"Card.prefab.json", AssetType::Any, tmpl},
      {"Card.PREFAB.JSON", AssetType::Template, tmpl},
      {"Card.prefab.json", AssetType::TextAsset, nullptr},
      {"levels.json", AssetType::Any, text},
      {"levels.json", AssetType::Template, nullptr},
      {"blob.bytes", AssetType::TextAsset, text},
      {"noextension", AssetType::Any, text},
      {"notes.txt", AssetType::Sprite, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + AssetTypeName(c.wanted));
    EXPECT_EQ(BuiltinKindOfFile(c.file, c.wanted), c.expected);
  }
  // The longest ending counts: ".prefab.json" is 12 characters, not the 5 of ".json". The unlisted
  // ".txt" counts 0.
  EXPECT_EQ(BuiltinEndingLength("Card.prefab.json"), 12u);
  EXPECT_EQ(BuiltinEndingLength("icon.png"), 4u);
  EXPECT_EQ(BuiltinEndingLength("version.1.txt"), 0u);
}

// Fills the decoder slot that a registration needs; the test below loads no asset, so it is not
// called.
std::shared_ptr<Object> DecodeNothing(std::string_view, const std::string&, AssetDecodeContext&, std::string& e) {
  e = "never";
  return nullptr;
}

TEST(AssetKindTable, RegistrationsMayNotTakeAnotherKindsPlace) {
  auto info = [](AssetKind byte, const char* packType, std::int16_t code) {
    return AssetKindInfo{.kind = byte, .name = "Extra", .type = &TypeOf<Shader>, .decode = &DecodeNothing,
                         .packType = packType, .tableCode = code};
  };
  // Each of these four breaks one rule: a byte in use, a pack type in use, a table code in use,
  // and no decoder. They are static because the table hands back the address it was given, as the
  // checks on &extra show.
  static const AssetKindInfo takenByte = info(AssetKind::Text, "Extra", 0);
  static const AssetKindInfo takenPackType = info(static_cast<AssetKind>(201), "TextAsset", 0);
  static const AssetKindInfo takenCode = info(static_cast<AssetKind>(201), "Extra", 8);
  static AssetKindInfo noDecoder = info(static_cast<AssetKind>(201), "Extra", 0);
  noDecoder.decode = nullptr;
  for (const AssetKindInfo* refused : {&takenByte, &takenPackType, &takenCode, static_cast<const AssetKindInfo*>(&noDecoder)}) {
    EXPECT_FALSE(RegisterAssetKind(*refused));
  }
  // A refused registration must leave no trace, neither in the entry it clashed with nor under its
  // own byte.
  EXPECT_EQ(FindAssetKind(AssetKind::Text)->name, std::string("Text"));
  EXPECT_FALSE(IsValidAssetKind(201));

  static const AssetKindInfo extra = info(static_cast<AssetKind>(201), "Extra", 41);
  ASSERT_TRUE(RegisterAssetKind(extra));
  EXPECT_EQ(FindAssetKindByPackType("Extra"), &extra);
  EXPECT_EQ(FindAssetKindByTableCode(41), &extra);
  EXPECT_FALSE(RegisterAssetKind(extra));  // once
  // Also keeps the table as it was for other tests in this process, such as the one that counts
  // its kinds.
  UnregisterAssetKind(static_cast<AssetKind>(201));
  EXPECT_FALSE(IsValidAssetKind(201));
  UnregisterAssetKind(AssetKind::Text);  // the engine's own stay
  EXPECT_TRUE(IsValidAssetKind(static_cast<std::uint8_t>(AssetKind::Text)));
}

}  // namespace
