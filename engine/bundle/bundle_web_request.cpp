/*
 * Fetches asset bundles by URL, keeping parsed ones in a memory cache shared by the whole process
 * and keyed by URL and version. SendWebRequest looks in the cache first: a hit is completed by a
 * BundleSystem step, a miss becomes a GET whose handler checks, parses and stores the bytes.
 * Either way the result is parsed data, which assetBundlePtr opens as a loaded bundle the first
 * time it is asked for after success.
 */
#include "engine/bundle/bundle_web_request.h"

#include <zlib.h>

#include <cstdio>
#include <list>

#include "engine/core/log.h"
#include "engine/web/web_request_system.h"

namespace engine {

// ---- Hash128 ----

Hash128 Hash128::Parse(std::string_view hex) {
  // Empty, overlong or non-hex text gives the default value, and so does a 0x prefix, as x is no
  // hex digit. "1f" gives hi 0 and lo 31.
  if (hex.empty() || hex.size() > 32) return {};
  Hash128 h;
  // Right-aligned, as a 128-bit number written in hex.
  std::string padded(32 - hex.size(), '0');
  padded.append(hex);
  for (std::size_t i = 0; i < 32; ++i) {
    char c = padded[i];
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return {};
    // The first 16 digits shift into hi, the other 16 into lo.
    std::uint64_t& part = i < 16 ? h.hi : h.lo;
    part = (part << 4) | static_cast<std::uint64_t>(v);
  }
  return h;
}

// Gives 32 lower-case digits with leading zeros, so text that Parse accepted may come back longer
// or in another case.
std::string Hash128::ToString() const {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(hi),
                static_cast<unsigned long long>(lo));
  return buf;
}

// ---- AssetBundleCache ----

namespace {

struct CacheEntry {
  std::string url;
  Hash128 version;
  std::shared_ptr<const BundleData> data;
  // Size counted into Cache::bytes when stored; the same figure is subtracted on removal, which
  // keeps the total exact.
  std::size_t bytes = 0;
};

struct Cache {
  std::list<CacheEntry> entries;  // most recently used first
  std::size_t bytes = 0;
  std::size_t maxBytes = 512u << 20;

  // Drops from the least recently used end. With a limit of 100, storing 60 beside an older 50
  // makes 110, so the 50 goes. An entry larger than the limit is dropped too, even if just stored.
  // Data still held elsewhere lives on through its shared pointer.
  void Trim() {
    while (bytes > maxBytes && !entries.empty()) {
      bytes -= entries.back().bytes;
      entries.pop_back();
    }
  }
};

Cache& TheCache() {
  static Cache c;
  return c;
}

int gDecodes = 0;

}  // namespace

std::shared_ptr<const BundleData> AssetBundleCache::Find(const std::string& url, Hash128 version) {
  if (!version.isValid()) return nullptr;
  auto& c = TheCache();
  for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
    if (it->version == version && it->url == url) {
      // Moves the node to the front without copying it, which keeps the list in order of use for
      // Trim.
      c.entries.splice(c.entries.begin(), c.entries, it);
      return c.entries.front().data;
    }
  }
  return nullptr;
}

void AssetBundleCache::Store(const std::string& url, Hash128 version, std::shared_ptr<const BundleData> data) {
  if (!version.isValid() || !data) return;
  auto& c = TheCache();
  for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
    if (it->version == version && it->url == url) {
      // Replacing takes the old size off first, so a key has one entry and is counted once.
      c.bytes -= it->bytes;
      c.entries.erase(it);
      break;
    }
  }
  // Must be read before `data` is moved into the entry below.
  std::size_t size = data->bytes ? data->bytes->size() : 0;
  c.entries.push_front(CacheEntry{url, version, std::move(data), size});
  c.bytes += size;
  c.Trim();
}

void AssetBundleCache::ClearCache() {
  auto& c = TheCache();
  c.entries.clear();
  c.bytes = 0;
}

std::size_t AssetBundleCache::entryCount() { return TheCache().entries.size(); }
std::size_t AssetBundleCache::cachedBytes() { return TheCache().bytes; }
// Lowering the limit evicts at once rather than at the next Store.
void AssetBundleCache::SetMaximumBytes(std::size_t bytes) {
  TheCache().maxBytes = bytes;
  TheCache().Trim();
}
std::size_t AssetBundleCache::maximumBytes() { return TheCache().maxBytes; }

// ---- DownloadHandlerAssetBundle ----

int DownloadHandlerAssetBundle::decodeCount() { return gDecodes; }

bool DownloadHandlerAssetBundle::CompleteContent(std::string* error) {
  done_ = true;
  // A crc_ of 0 means no check. This checksum covers the whole download, apart from those inside
  // the bundle.
  if (crc_ != 0) {
    uLong c = crc32(0L, Z_NULL, 0);
    std::size_t n = data_.size();
    const std::uint8_t* p = data_.data();
    while (n > 0) {
      uInt chunk = static_cast<uInt>(n > (1u << 30) ? (1u << 30) : n);
      c = crc32(c, p, chunk);
      p += chunk;
      n -= chunk;
    }
    if (static_cast<std::uint32_t>(c) != crc_) {
      if (error) *error = "CRC Mismatch";
      return false;
    }
  }
  std::string err;
  // The swap below frees the download buffer, which clear() would not, so two copies are not held
  // during parsing. The checksum above has to run before it.
  auto block = ByteBlock::Copy(data_.data(), data_.size());
  // The decoded copy holds the bytes from here on.
  std::vector<std::uint8_t>().swap(data_);
  // Counts attempts, including ones that fail to parse; cache hits add nothing.
  ++gDecodes;
  bundle_ = ParseBundle(std::move(block), &err);
  if (!bundle_) {
    if (error) *error = "Failed to decode AssetBundle: " + err;
    return false;
  }
  // Reached only after a successful parse, so a bad download is never cached.
  if (version_.isValid()) AssetBundleCache::Store(url_, version_, bundle_);
  return true;
}

// ---- AssetBundleWebRequest ----

std::shared_ptr<AssetBundleWebRequest> AssetBundleWebRequest::GetAssetBundle(std::string url, Hash128 version,
                                                                             std::uint32_t crc) {
  std::shared_ptr<AssetBundleWebRequest> r(new AssetBundleWebRequest());
  r->url_ = std::move(url);
  r->version_ = version;
  r->crc_ = crc;
  return r;
}

AssetBundleWebRequest::~AssetBundleWebRequest() = default;

AsyncOperationPtr AssetBundleWebRequest::SendWebRequest() {
  // A repeated call returns the same operation and sends nothing new.
  if (op_) return op_;
  if (auto cached = AssetBundleCache::Find(url_, version_)) {
    data_ = std::move(cached);
    fromCache_ = true;
    op_ = std::make_shared<AsyncOperation>();
    // Weak, so the queued step does not keep a dropped request alive; returning true ends the step
    // after one run.
    std::weak_ptr<AssetBundleWebRequest> weak = shared_from_this();
    BundleSystem::Current().AddStep([weak]() {
      if (auto self = weak.lock()) self->FinishFromCache();
      return true;
    });
    return op_;
  }
  web_ = WebRequest::Create(url_, WebRequest::kHttpVerbGET);
  web_->timeout = timeout;
  web_->downloadHandler = std::make_shared<DownloadHandlerAssetBundle>(url_, version_, crc_);
  op_ = web_->SendWebRequest();
  return op_;
}

// Both the queued step and Poll may get here; the flag makes the second call do nothing.
void AssetBundleWebRequest::FinishFromCache() {
  if (cacheDone_) return;
  cacheDone_ = true;
  if (op_ && !op_->isDone()) op_->Complete();
}

void AssetBundleWebRequest::Poll(int timeoutMs) {
  if (!op_) return;
  // A cached result needs no waiting, so it completes at once and the timeout is unused.
  if (fromCache_) {
    FinishFromCache();
    return;
  }
  if (web_ && !web_->isDone()) WebRequestSystem::Current().Poll(timeoutMs);
}

// Take the bundle before this call: one not yet opened can no longer be, as its data is let go.
// One already opened stays in bundle_.
void AssetBundleWebRequest::Dispose() {
  if (web_) web_->Dispose();
  web_.reset();
  data_.reset();
}

bool AssetBundleWebRequest::isDone() const {
  if (fromCache_) return cacheDone_;
  return web_ && web_->isDone();
}

// Also InProgress before anything is sent.
WebRequestResult AssetBundleWebRequest::result() const {
  if (fromCache_) return cacheDone_ ? WebRequestResult::Success : WebRequestResult::InProgress;
  return web_ ? web_->result() : WebRequestResult::InProgress;
}

// Gives 0 for a cached result, since no HTTP request was made.
long AssetBundleWebRequest::responseCode() const { return web_ ? web_->responseCode() : 0; }

std::string AssetBundleWebRequest::error() const { return web_ ? web_->error() : std::string(); }

float AssetBundleWebRequest::downloadProgress() const {
  if (fromCache_) return cacheDone_ ? 1.0f : 0.0f;
  return web_ ? web_->downloadProgress() : 0.0f;
}

const std::shared_ptr<AssetBundle>& AssetBundleWebRequest::assetBundlePtr() {
  if (!opened_ && isDone() && result() == WebRequestResult::Success) {
    // Set before opening, so a failure is logged once and later calls return null without trying
    // again.
    opened_ = true;
    std::shared_ptr<const BundleData> data = data_;
    // data_ is set on a cache hit; for a download the parsed data comes from the handler.
    if (!data && web_) {
      if (auto h = std::dynamic_pointer_cast<DownloadHandlerAssetBundle>(web_->downloadHandler)) data = h->bundleData();
    }
    if (data) {
      std::string err;
      bundle_ = AssetBundle::Open(data, &err);
      if (!bundle_) Debug::LogError("The AssetBundle '" + url_ + "' can't be loaded: " + err);
    }
  }
  return bundle_;
}

AssetBundle* AssetBundleWebRequest::assetBundle() { return assetBundlePtr().get(); }

}  // namespace engine
