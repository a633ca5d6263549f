// The asset bundle container: a byte format of our own (docs/bundles.md).
// BundleWriter builds one; ParseBundle reads the index of one held in memory.
// Payloads are not decoded here: AssetBundle turns them into engine objects
// through the asset-kind table (engine/assets/asset_kind.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_kind.h"
#include "engine/core/name_map.h"

namespace engine {

namespace bundle_format {
inline constexpr char kMagic[8] = {'V', 'D', 'X', 'B', 'N', 'D', 'L', '\0'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 32;
// Bounds that keep a damaged index from asking for absurd allocations.
inline constexpr std::uint32_t kMaxStringBytes = 64 * 1024;
inline constexpr std::uint32_t kMaxEntries = 1u << 20;
}  // namespace bundle_format

// An immutable block of bytes: the whole bundle file as read (allocated without
// zero-filling, as it is overwritten by the read at once).
class ByteBlock {
 public:
  static std::shared_ptr<ByteBlock> Allocate(std::size_t size);
  static std::shared_ptr<ByteBlock> Copy(const void* data, std::size_t size);
  const std::uint8_t* data() const { return data_.get(); }
  std::uint8_t* mutableData() { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};
using ByteBlockPtr = std::shared_ptr<const ByteBlock>;

struct BundleEntry {
  std::string name;
  AssetKind kind = AssetKind::Text;
  std::uint64_t offset = 0;  // from the start of the data section
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
};

// A parsed bundle: its index and the bytes it indexes (shared, read-only, so
// that a cached copy can back any number of loaded bundles).
struct BundleData {
  BundleData() = default;
  // The name index holds views of the entries' names: never copied.
  BundleData(const BundleData&) = delete;
  BundleData& operator=(const BundleData&) = delete;

  std::string name;
  std::vector<std::string> dependencies;
  std::vector<BundleEntry> entries;
  ByteBlockPtr bytes;
  std::size_t dataStart = 0;

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // Name index (built by the reader): the first entry of each name, in an
  // open-addressing table keyed by views of the entries' own names (the entries
  // never change once parsed), and for each entry the next one of the same name.
  // A lookup reads one control group and one slot whatever the bundle's size.
  NameViewMap<std::uint32_t> firstByName;
  std::vector<std::uint32_t> nextSameName;

  // First entry of that name (and kind, when given); null when none.
  const BundleEntry* Find(std::string_view assetName, std::optional<AssetKind> kind = std::nullopt) const;
  // The entries of that name in bundle order: FirstIndexOf, then NextIndexOf
  // until npos.
  std::size_t FirstIndexOf(std::string_view assetName) const;
  std::size_t NextIndexOf(std::size_t index) const;
  // The payload of an entry; checks its CRC-32 so a damaged payload is refused.
  bool Payload(const BundleEntry& e, std::string_view& out, std::string* error = nullptr) const;
};

// Parses a bundle held in memory. Returns null (and the reason in `error`) when
// the bytes are not a complete, well-formed bundle of this format.
std::shared_ptr<const BundleData> ParseBundle(ByteBlockPtr bytes,
                                              std::string* error = nullptr);

// Builds a bundle. Asset names are unique per kind; the bundle name is the name
// the bundle is known by once loaded (its path relative to the load root).
class BundleWriter {
 public:
  explicit BundleWriter(std::string bundleName);

  // Returns false when an asset of that name and kind is already added, or the
  // name is empty or too long.
  bool AddAsset(std::string name, AssetKind kind, std::string_view payload);
  bool AddAsset(std::string name, AssetKind kind, const std::vector<std::uint8_t>& payload);
  void AddDependency(std::string bundleName);
  void SetDependencies(std::vector<std::string> bundleNames);

  const std::string& name() const { return name_; }
  std::size_t assetCount() const { return entries_.size(); }

  std::vector<std::uint8_t> Build() const;
  // Writes the bundle to a file (through a temporary file renamed into place).
  // Returns false and the reason in `error` on an I/O failure.
  bool WriteFile(const std::string& path, std::string* error = nullptr) const;

 private:
  std::string name_;
  std::vector<std::string> deps_;
  std::vector<BundleEntry> entries_;
  std::vector<std::uint8_t> data_;
  std::unordered_multimap<std::string, AssetKind> names_;  // for the duplicate check
};

}  // namespace engine
