/*
 * Keeps one pair of hooks per asset kind and forwards type and decode calls to them, with a
 * fallback while a hook is unset.
 */
#include "engine/assets/layered_kind.h"

#include <array>

namespace engine {

LayeredKindHooks& LayeredKind(AssetKind kind) {
  // A function-local static exists on first use, so hooks can be filled in during static
  // initialisation in any order.
  static std::array<LayeredKindHooks, 256> hooks{};
  return hooks[static_cast<std::uint8_t>(kind)];
}

const ObjectType* LayeredKindType(AssetKind kind) {
  const LayeredKindHooks& h = LayeredKind(kind);
  return h.type ? h.type() : TypeOf<Object>();
}

std::shared_ptr<Object> LayeredKindDecode(AssetKind kind, std::string_view payload, const std::string& assetName,
                                          AssetDecodeContext& context, std::string& error) {
  const LayeredKindHooks& h = LayeredKind(kind);
  if (!h.decode) {
    error = std::string("this program was built without the decoder of ") + AssetKindName(kind) + " assets";
    return nullptr;
  }
  return h.decode(payload, assetName, context, error);
}

}  // namespace engine
