// The asset kinds: one registration per kind, read by everything that handles
// kinds (the bundle format and reader, built-in resources, the packaging tool,
// the asset table's type codes). A kind's registration lives in its own file,
// engine/assets/kinds/<kind>_kind.cpp; docs/architecture.md has the recipe for
// adding one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/object.h"
#include "engine/core/object_type.h"

namespace engine {

// The engine's own kinds, one line each: the name and the byte a bundle stores.
// Bytes are part of the bundle format and never change meaning.
#define VDX_ENGINE_ASSET_KINDS(X) \
  X(Template, 1)                  \
  X(Text, 2)                      \
  X(Texture, 3)                   \
  X(Sprite, 4)                    \
  X(SpriteAtlas, 5)               \
  X(AudioClip, 6)                 \
  X(Material, 7)                  \
  X(Shader, 8)                    \
  X(Mesh, 9)                      \
  X(Scene, 10)                    \
  X(AnimationClip, 11)            \
  X(AnimatorController, 12)       \
  X(Skeleton, 20)                 \
  X(ParticleSystem, 21)

// The value is the stored kind byte. Kinds registered at run time (by a layer
// above the engine, or a test) use bytes outside the engine's own.
enum class AssetKind : std::uint8_t {
#define VDX_ASSET_KIND_ENUMERATOR(name, byte) name = byte,
  VDX_ENGINE_ASSET_KINDS(VDX_ASSET_KIND_ENUMERATOR)
#undef VDX_ASSET_KIND_ENUMERATOR
};

// What a decoder may reach besides its payload: the other assets of the same
// source (a sprite's texture in its bundle), without knowing what the source is.
class AssetDecodeContext {
 public:
  virtual ~AssetDecodeContext() = default;
  // The asset of that name whose type is `type` or derives from it; null when
  // the source has none.
  virtual std::shared_ptr<Object> LoadDependency(const std::string& name, const ObjectType* type) = 0;
  // Where an asset of the source comes from, for messages ("<bundle>:<asset>").
  virtual std::string Origin(const std::string& assetName) const = 0;
};

class SceneAssets;
// The assets a template's or scene's component fields name, loaded through the
// context (engine/core/scene_assets.h); a name that does not load is logged
// as an error naming `origin` and the field, and left out. Null when the tree
// names none.
std::shared_ptr<const SceneAssets> ResolveSceneAssets(const nlohmann::json& tree, AssetDecodeContext& context,
                                                      const std::string& origin);

struct AssetKindInfo {
  AssetKind kind{};            // the stored byte
  const char* name = nullptr;  // in messages ("cannot decode Texture 'x'")
  const ObjectType* (*type)() = nullptr;  // what an asset of the kind loads as
  // Makes the asset from its payload. Null when it cannot, with the reason in
  // `error` (left empty when the decoder has logged it itself). May throw; the
  // caller reports the exception as the reason.
  std::shared_ptr<Object> (*decode)(std::string_view payload, const std::string& assetName,
                                    AssetDecodeContext& context, std::string& error) = nullptr;

  // Built-in resources (the game's Resources/ directory): the file endings of
  // the kind, lower case ("*": any file no other kind claims), the type a load
  // asks for, and the order among files of one name in an untyped load (lowest
  // first; -1: never chosen by an untyped load, as a sprite is read from the
  // PNG an untyped load takes as a texture).
  std::vector<std::string> builtinEndings{};
  AssetType builtinType = AssetType::Any;
  int builtinRank = -1;

  // The packaging tool: the type name in a pack configuration, the asset-table
  // type code it writes (0: the table has none), and whether the
  // configuration's encryption list applies to the kind's files.
  const char* packType = nullptr;
  std::int16_t tableCode = 0;
  bool packEncrypts = false;
};

// The kind of that byte, the engine's or a registered one; null when none.
const AssetKindInfo* FindAssetKind(AssetKind kind);
const AssetKindInfo* FindAssetKindByPackType(std::string_view packType);
const AssetKindInfo* FindAssetKindByTableCode(int code);
// Every kind, in byte order.
std::vector<const AssetKindInfo*> AllAssetKinds();

// Adds a kind at run time. The info must outlive every use (a static). False
// when its byte, pack type or table code is already taken, or it has no decoder.
bool RegisterAssetKind(const AssetKindInfo& info);
// Removes a kind added by RegisterAssetKind (tests); the engine's stay.
void UnregisterAssetKind(AssetKind kind);

const char* AssetKindName(AssetKind kind);  // "Unknown" for an unregistered byte
bool IsValidAssetKind(std::uint8_t value);  // registered
// The object type an asset of this kind loads as; Object's for an unknown byte.
const ObjectType* ObjectTypeOfKind(AssetKind kind);

// The built-in kind a file provides to a load asking for `wanted` (Any: the
// file's own kind); null when the file does not provide it. `fileName` is the
// name as found (matched without regard to case).
const AssetKindInfo* BuiltinKindOfFile(std::string_view fileName, AssetType wanted);
// The length of the longest kind ending (not "*") that ends the file name; 0
// when none does. A resource's name is its file name without it.
std::size_t BuiltinEndingLength(std::string_view fileName);

}  // namespace engine
