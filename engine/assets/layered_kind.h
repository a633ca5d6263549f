// Kinds whose asset class lives in an engine folder above this one (animation
// clips and controllers in engine/anim): the kind's line, byte and packing stay
// in the table, and the folder that owns the class supplies its type record and
// decoder when it is linked in (at static initialisation).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_kind.h"

namespace engine {

struct LayeredKindHooks {
  const ObjectType* (*type)() = nullptr;
  std::shared_ptr<Object> (*decode)(std::string_view payload, const std::string& assetName,
                                    AssetDecodeContext& context, std::string& error) = nullptr;
};

// The hooks of a kind; the owning folder fills them in once.
LayeredKindHooks& LayeredKind(AssetKind kind);
// What the kind's table entry calls: Object's record while no owner is linked,
// and a decode that fails naming the missing part.
const ObjectType* LayeredKindType(AssetKind kind);
std::shared_ptr<Object> LayeredKindDecode(AssetKind kind, std::string_view payload, const std::string& assetName,
                                          AssetDecodeContext& context, std::string& error);

}  // namespace engine
