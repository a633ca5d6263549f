/*
 * Keeps the table of asset kinds, one slot per possible kind byte, and answers lookups by byte,
 * pack type, table code and file name. The engine's kinds fill their slots when the table is first
 * used; others are added and removed at run time. Lookups read atomic slots without a lock, while
 * registration and removal take a mutex. Searches other than by byte go through FirstKind, so they
 * see the kinds in byte order.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <mutex>

#include "engine/assets/asset_kind.h"

namespace engine {

// Each engine kind's registration, defined in its own file under kinds/.
namespace asset_kinds {
#define VDX_ASSET_KIND_DECLARE(name, byte) extern const AssetKindInfo k##name;
VDX_ENGINE_ASSET_KINDS(VDX_ASSET_KIND_DECLARE)
#undef VDX_ASSET_KIND_DECLARE
}  // namespace asset_kinds

namespace {

// By kind byte. Written at start-up (and by tests), read from any thread: a
// bundle's index is parsed wherever its bytes arrive.
struct Table {
  std::array<std::atomic<const AssetKindInfo*>, 256> byByte{};
  // Serialises writers only; readers never take it, which lets RegisterAssetKind call the Find
  // functions while holding it.
  std::mutex writeMutex;

  Table() {
#define VDX_ASSET_KIND_ENTRY(name, byte) Put(asset_kinds::k##name);
    VDX_ENGINE_ASSET_KINDS(VDX_ASSET_KIND_ENTRY)
#undef VDX_ASSET_KIND_ENTRY
  }
  void Put(const AssetKindInfo& info) {
    // The release store pairs with the acquire loads, so a thread that sees the pointer also sees
    // the info filled in before it. Only the address is kept.
    byByte[static_cast<std::uint8_t>(info.kind)].store(&info, std::memory_order_release);
  }
};

// Built on first use, so a call from another file's static initialiser still finds a constructed
// table.
Table& Kinds() {
  static Table table;
  return table;
}

// Visits the registered kinds in byte order until `f` returns true; the kind
// it stopped at, or null.
template <class F> const AssetKindInfo* FirstKind(F&& f) {
  for (const auto& slot : Kinds().byByte)
    if (const AssetKindInfo* k = slot.load(std::memory_order_acquire); k && f(*k)) return k;
  return nullptr;
}

bool IsEngineKind(AssetKind kind) {
  // The cases come from the same list as the enum, so a kind added there is protected from
  // removal, and two kinds sharing a byte don't compile.
  switch (kind) {
#define VDX_ASSET_KIND_CASE(name, byte) case AssetKind::name:
    VDX_ENGINE_ASSET_KINDS(VDX_ASSET_KIND_CASE)
#undef VDX_ASSET_KIND_CASE
    return true;
  }
  return false;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  // The size check comes first, as the subtraction would wrap around for a name shorter than the
  // suffix.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// True when one of the kind's own endings (not "*") ends the name.
bool ClaimsByEnding(const AssetKindInfo& k, const std::string& lowerName) {
  for (const auto& e : k.builtinEndings)
    if (e != "*" && EndsWith(lowerName, e)) return true;
  return false;
}

bool HasCatchAll(const AssetKindInfo& k) {
  return std::find(k.builtinEndings.begin(), k.builtinEndings.end(), "*") != k.builtinEndings.end();
}

}  // namespace

const AssetKindInfo* FindAssetKind(AssetKind kind) {
  return Kinds().byByte[static_cast<std::uint8_t>(kind)].load(std::memory_order_acquire);
}

std::vector<const AssetKindInfo*> AllAssetKinds() {
  std::vector<const AssetKindInfo*> out;
  FirstKind([&](const AssetKindInfo& k) {
    out.push_back(&k);
    // Returning false keeps FirstKind going through all the slots.
    return false;
  });
  return out;
}

const AssetKindInfo* FindAssetKindByPackType(std::string_view packType) {
  return FirstKind([&](const AssetKindInfo& k) { return k.packType && packType == k.packType; });
}

const AssetKindInfo* FindAssetKindByTableCode(int code) {
  // Code 0 means the kind has no table code, so any number of kinds may carry it without clashing
  // in RegisterAssetKind.
  if (code == 0) return nullptr;
  return FirstKind([&](const AssetKindInfo& k) { return k.tableCode == code; });
}

bool RegisterAssetKind(const AssetKindInfo& info) {
  Table& t = Kinds();
  // Held over the checks and the store, so two threads can't both find the same byte free.
  std::lock_guard lock(t.writeMutex);
  if (!info.decode || !info.type || !info.name || FindAssetKind(info.kind)) return false;
  if (info.packType && FindAssetKindByPackType(info.packType)) return false;
  if (FindAssetKindByTableCode(info.tableCode)) return false;
  t.Put(info);
  return true;
}

void UnregisterAssetKind(AssetKind kind) {
  if (IsEngineKind(kind)) return;
  Table& t = Kinds();
  std::lock_guard lock(t.writeMutex);
  t.byByte[static_cast<std::uint8_t>(kind)].store(nullptr);
}

const char* AssetKindName(AssetKind kind) {
  const AssetKindInfo* k = FindAssetKind(kind);
  return k ? k->name : "Unknown";
}

bool IsValidAssetKind(std::uint8_t value) { return FindAssetKind(static_cast<AssetKind>(value)) != nullptr; }

const ObjectType* ObjectTypeOfKind(AssetKind kind) {
  const AssetKindInfo* k = FindAssetKind(kind);
  return k ? k->type() : TypeOf<Object>();
}

const AssetKindInfo* BuiltinKindOfFile(std::string_view fileName, AssetType wanted) {
  const std::string lower = Lower(fileName);
  // A catch-all kind provides only the files that no untyped-load kind claims
  // by its ending.
  auto claimed = [&] {
    return FirstKind([&](const AssetKindInfo& k) { return k.builtinRank >= 0 && ClaimsByEnding(k, lower); }) !=
           nullptr;
  };
  // For example, a catch-all kind provides "a.xyz" if no kind with a rank of 0 or more lists
  // ".xyz", but loses the file as soon as one does.
  auto provides = [&](const AssetKindInfo& k) {
    return !k.builtinEndings.empty() && (ClaimsByEnding(k, lower) || (HasCatchAll(k) && !claimed()));
  };
  if (wanted != AssetType::Any)
    return FirstKind([&](const AssetKindInfo& k) { return k.builtinType == wanted && provides(k); });
  const AssetKindInfo* best = nullptr;
  FirstKind([&](const AssetKindInfo& k) {
    // The strict comparison leaves a tie with the lower byte, which is visited first.
    if (k.builtinRank >= 0 && provides(k) && (!best || k.builtinRank < best->builtinRank)) best = &k;
    return false;
  });
  return best;
}

std::size_t BuiltinEndingLength(std::string_view fileName) {
  const std::string lower = Lower(fileName);
  std::size_t longest = 0;
  FirstKind([&](const AssetKindInfo& k) {
    for (const auto& e : k.builtinEndings)
      if (e != "*" && e.size() > longest && EndsWith(lower, e)) longest = e.size();
    return false;
  });
  return longest;
}

}  // namespace engine
