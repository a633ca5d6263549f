/*
 * Writes and reads the bundle container: a 32-byte header, then an index of names, kinds and
 * payload ranges, then the payloads back to back. BundleWriter gathers payloads in AddAsset and
 * lays out the bytes in Build, whose field order must match the order ParseBundle reads.
 * ParseBundle checks sizes and the index checksum before it trusts a length or offset, then links
 * entries of the same name into chains for Find. Payload checksums are left until Payload is
 * called, so opening a bundle does not read through its assets.
 */
#include "engine/bundle/bundle_format.h"

#include "engine/io/safe_write.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {

// Fuzzing builds do not enforce checksums, so inputs can reach the parsing past them.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kEnforceCrc = false;
#else
// Governs the index and payload checksums; the magic, version, size and range checks run either
// way.
constexpr bool kEnforceCrc = true;
#endif

// An empty range gives 0, zlib's starting value, so an empty asset is stored with and checked
// against 0.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  uLong c = crc32(0L, Z_NULL, 0);
  // zlib takes 32-bit lengths; feed large payloads in slices.
  while (n > 0) {
    uInt chunk = static_cast<uInt>(n > (1u << 30) ? (1u << 30) : n);
    c = crc32(c, p, chunk);
    p += chunk;
    n -= chunk;
  }
  return static_cast<std::uint32_t>(c);
}

// Lowest byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// A 32-bit length, then the raw bytes with no terminator; Reader::Str reads the same form.
void PutStr(std::vector<std::uint8_t>& out, const std::string& s) {
  PutU32(out, static_cast<std::uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// Bounds-checked little-endian reader over the index.
struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  std::size_t pos = 0;
  // Stays false once a read has failed. Later reads then return 0 or an empty string without
  // moving pos, so a caller may read several fields and test this once.
  bool ok = true;

  bool Need(std::size_t k) {
    // pos never passes n, so the subtraction cannot wrap, as pos + k could for a huge k.
    if (!ok || n - pos < k) ok = false;
    return ok;
  }
  std::uint8_t U8() {
    if (!Need(1)) return 0;
    return p[pos++];
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[pos + i]) << (8 * i);
    pos += 4;
    return v;
  }
  std::uint64_t U64() {
    if (!Need(8)) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[pos + i]) << (8 * i);
    pos += 8;
    return v;
  }
  std::string Str() {
    std::uint32_t len = U32();
    // The length is checked against the limit and the bytes left before the string is built, so a
    // damaged length causes no large allocation.
    if (!ok || len > bundle_format::kMaxStringBytes || !Need(len)) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p + pos), len);
    pos += len;
    return s;
  }
};

// Has no bounds check: the caller must know that four bytes are there. ParseBundle calls it after
// checking the header size.
std::uint32_t ReadU32At(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}
std::uint64_t ReadU64At(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::size_t BundleData::FirstIndexOf(std::string_view assetName) const {
  auto it = firstByName.find(assetName);
  return it == firstByName.end() ? npos : it->second;
}

// The index must be that of an existing entry. UINT32_MAX ends a chain and is widened to npos
// here, so callers test for one end value.
std::size_t BundleData::NextIndexOf(std::size_t index) const {
  std::uint32_t next = nextSameName[index];
  return next == UINT32_MAX ? npos : next;
}

const BundleEntry* BundleData::Find(std::string_view assetName, std::optional<AssetKind> kind) const {
  for (std::size_t i = FirstIndexOf(assetName); i != npos; i = NextIndexOf(i)) {
    if (!kind || entries[i].kind == *kind) return &entries[i];
  }
  return nullptr;
}

// The view points into the bundle's own byte block and is valid only while that block lives. On a
// mismatch `out` is left as it was.
bool BundleData::Payload(const BundleEntry& e, std::string_view& out, std::string* error) const {
  // Offsets were checked against the data section when the index was parsed.
  const std::uint8_t* p = bytes->data() + dataStart + e.offset;
  if (kEnforceCrc && Crc(p, static_cast<std::size_t>(e.size)) != e.crc32) {
    SetError(error, "payload checksum mismatch: " + e.name);
    return false;
  }
  out = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(e.size));
  return true;
}

std::shared_ptr<ByteBlock> ByteBlock::Allocate(std::size_t size) {
  auto b = std::make_shared<ByteBlock>();
  // Without an initializer the array is left unfilled, so the caller must write the bytes before
  // reading them. A size of 0 still allocates one byte, while size() reports 0.
  b->data_.reset(new std::uint8_t[size == 0 ? 1 : size]);
  b->size_ = size;
  return b;
}

std::shared_ptr<ByteBlock> ByteBlock::Copy(const void* data, std::size_t size) {
  auto b = Allocate(size);
  // An empty source may have a null pointer, which memcpy must not be given even for zero bytes.
  if (size) std::memcpy(b->data_.get(), data, size);
  return b;
}

std::shared_ptr<const BundleData> ParseBundle(ByteBlockPtr bytes,
                                              std::string* error) {
  using namespace bundle_format;
  if (!bytes || bytes->size() < kHeaderSize) {
    SetError(error, "too short for a bundle header");
    return nullptr;
  }
  const std::uint8_t* p = bytes->data();
  if (std::memcmp(p, kMagic, sizeof(kMagic)) != 0) {
    SetError(error, "not an asset bundle (bad magic)");
    return nullptr;
  }
  std::uint32_t version = ReadU32At(p + 8);
  if (version != kVersion) {
    SetError(error, "unsupported bundle format version " + std::to_string(version));
    return nullptr;
  }
  std::uint64_t tocSize = ReadU32At(p + 12);
  std::uint64_t dataSize = ReadU64At(p + 16);
  std::uint32_t tocCrc = ReadU32At(p + 24);
  std::uint64_t total = bytes->size();
  // The first test keeps the second's subtraction from wrapping. The sizes must add up exactly: a
  // 1000-byte file with a 200-byte index needs a dataSize of 768.
  if (tocSize > total - kHeaderSize || dataSize != total - kHeaderSize - tocSize) {
    SetError(error, "truncated or oversized bundle (sizes do not match the file)");
    return nullptr;
  }
  const std::uint8_t* toc = p + kHeaderSize;
  if (kEnforceCrc && Crc(toc, static_cast<std::size_t>(tocSize)) != tocCrc) {
    SetError(error, "bundle index checksum mismatch");
    return nullptr;
  }
  auto data = std::make_shared<BundleData>();
  Reader r{toc, static_cast<std::size_t>(tocSize)};
  data->name = r.Str();
  std::uint32_t depCount = r.U32();
  // Refused before the loop, so a damaged count adds no elements.
  if (depCount > kMaxEntries) r.ok = false;
  for (std::uint32_t i = 0; r.ok && i < depCount; ++i) data->dependencies.push_back(r.Str());
  std::uint32_t count = r.U32();
  if (count > kMaxEntries) r.ok = false;
  for (std::uint32_t i = 0; r.ok && i < count; ++i) {
    BundleEntry e;
    e.name = r.Str();
    std::uint8_t kind = r.U8();
    e.offset = r.U64();
    e.size = r.U64();
    e.crc32 = r.U32();
    if (!r.ok) break;
    // Comparing with dataSize - offset avoids a sum that could wrap. With 100 data bytes, offset
    // 90 and size 10 pass but size 11 fails; an empty payload may sit at offset 100.
    if (!IsValidAssetKind(kind) || e.name.empty() || e.offset > dataSize || e.size > dataSize - e.offset) {
      r.ok = false;
      break;
    }
    e.kind = static_cast<AssetKind>(kind);
    data->entries.push_back(std::move(e));
  }
  // Bytes left over after the last entry also make the index malformed.
  if (!r.ok || r.pos != r.n) {
    SetError(error, "malformed bundle index");
    return nullptr;
  }
  // Chains are built from the last entry back, so each name's first entry heads
  // its chain and the chain runs in bundle order.
  const std::size_t entryCount = data->entries.size();
  // The map's keys are views of the names in `entries`, so it is filled once that vector has
  // stopped growing; a reallocation would move the strings.
  data->firstByName.reserve(entryCount);
  data->nextSameName.assign(entryCount, UINT32_MAX);
  for (std::size_t i = entryCount; i-- > 0;) {
    auto [it, added] = data->firstByName.try_emplace(data->entries[i].name, static_cast<std::uint32_t>(i));
    // For names a, b, a: entry 2 becomes the head for a, entry 1 the head for b, then entry 0
    // finds a taken, points to 2 and becomes the head. The walk for a is then 0, 2.
    if (!added) {
      data->nextSameName[i] = it->second;
      it->second = static_cast<std::uint32_t>(i);
    }
  }
  data->dataStart = kHeaderSize + static_cast<std::size_t>(tocSize);
  data->bytes = std::move(bytes);
  return data;
}

BundleWriter::BundleWriter(std::string bundleName) : name_(std::move(bundleName)) {}

// Refusals come before any change, so a false return leaves the writer as it was. One name may be
// used again with a different kind.
bool BundleWriter::AddAsset(std::string name, AssetKind kind, std::string_view payload) {
  if (name.empty() || name.size() > bundle_format::kMaxStringBytes) return false;
  auto [lo, hi] = names_.equal_range(name);
  for (auto it = lo; it != hi; ++it)
    if (it->second == kind) return false;
  names_.emplace(name, kind);
  BundleEntry e;
  e.name = std::move(name);
  e.kind = kind;
  // Payloads follow each other without padding: after a first one of 5 bytes, the next has offset
  // 5.
  e.offset = data_.size();
  e.size = payload.size();
  e.crc32 = Crc(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
  data_.insert(data_.end(), payload.begin(), payload.end());
  entries_.push_back(std::move(e));
  return true;
}

bool BundleWriter::AddAsset(std::string name, AssetKind kind, const std::vector<std::uint8_t>& payload) {
  return AddAsset(std::move(name), kind,
                  std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
}

void BundleWriter::AddDependency(std::string bundleName) { deps_.push_back(std::move(bundleName)); }
void BundleWriter::SetDependencies(std::vector<std::string> bundleNames) { deps_ = std::move(bundleNames); }

// The index is built first because the header holds its size and checksum. The writer is not
// changed, so more assets can be added and Build called again.
std::vector<std::uint8_t> BundleWriter::Build() const {
  std::vector<std::uint8_t> toc;
  PutStr(toc, name_);
  PutU32(toc, static_cast<std::uint32_t>(deps_.size()));
  for (const auto& d : deps_) PutStr(toc, d);
  PutU32(toc, static_cast<std::uint32_t>(entries_.size()));
  for (const auto& e : entries_) {
    PutStr(toc, e.name);
    toc.push_back(static_cast<std::uint8_t>(e.kind));
    PutU64(toc, e.offset);
    PutU64(toc, e.size);
    PutU32(toc, e.crc32);
  }
  std::vector<std::uint8_t> out;
  out.reserve(bundle_format::kHeaderSize + toc.size() + data_.size());
  for (char c : bundle_format::kMagic) out.push_back(static_cast<std::uint8_t>(c));
  PutU32(out, bundle_format::kVersion);
  PutU32(out, static_cast<std::uint32_t>(toc.size()));
  PutU64(out, data_.size());
  PutU32(out, Crc(toc.data(), toc.size()));
  // Fills header bytes 28 to 31, bringing it to kHeaderSize; ParseBundle does not read them.
  PutU32(out, 0);
  out.insert(out.end(), toc.begin(), toc.end());
  out.insert(out.end(), data_.begin(), data_.end());
  return out;
}

bool BundleWriter::WriteFile(const std::string& path, std::string* error) const {
  namespace fs = std::filesystem;
  // Passing ec keeps create_directories from throwing; its value is not looked at, and the outcome
  // reported is that of SafeWriteFile.
  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  auto bytes = Build();
  std::string why;
  if (!SafeWriteFile(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why)) {
    SetError(error, why);
    return false;
  }
  return true;
}

}  // namespace engine
