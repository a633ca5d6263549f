// Bundles fetched through a web request (http, https or file URLs), with a
// 128-bit cache version: a decoded copy is kept per URL and version, so a second
// request for the same URL and version neither reads nor decodes again. A
// request without a version (a zero hash) always fetches and never caches.
//
//   auto req = engine::AssetBundleWebRequest::GetAssetBundle(url, engine::Hash128::Parse(md5));
//   co_await engine::WaitUntilDone{req->SendWebRequest()};
//   if (auto* ab = req->assetBundle()) ...
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/bundle/asset_bundle.h"
#include "engine/web/web_request.h"

namespace engine {

struct Hash128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;

  // Up to 32 hexadecimal digits (an MD5 digest); anything else gives the zero hash.
  static Hash128 Parse(std::string_view hex);
  bool isValid() const { return hi != 0 || lo != 0; }
  std::string ToString() const;  // 32 lower-case hex digits
  bool operator==(const Hash128&) const = default;
};

// The decoded copies, least recently used dropped first beyond the byte budget.
class AssetBundleCache {
 public:
  static std::shared_ptr<const BundleData> Find(const std::string& url, Hash128 version);
  static void Store(const std::string& url, Hash128 version, std::shared_ptr<const BundleData> data);
  static bool IsVersionCached(const std::string& url, Hash128 version) { return Find(url, version) != nullptr; }
  static void ClearCache();
  static std::size_t entryCount();
  static std::size_t cachedBytes();
  static void SetMaximumBytes(std::size_t bytes);
  static std::size_t maximumBytes();
};

class AssetBundleWebRequest : public std::enable_shared_from_this<AssetBundleWebRequest> {
 public:
  // `crc`, when not 0, must equal the CRC-32 of the downloaded file.
  static std::shared_ptr<AssetBundleWebRequest> GetAssetBundle(std::string url, Hash128 version = {},
                                                               std::uint32_t crc = 0);
  ~AssetBundleWebRequest();

  const std::string& url() const { return url_; }
  Hash128 version() const { return version_; }
  int timeout = 0;  // seconds, for the web transfer

  // Starts the request (once). A cached version completes on the next frame
  // without any transfer.
  AsyncOperationPtr SendWebRequest();
  // Advances the request now, waiting at most `timeoutMs` for network activity
  // (for a caller that must wait without returning to the frame loop).
  void Poll(int timeoutMs);
  void Dispose();

  bool isDone() const;
  WebRequestResult result() const;
  bool isNetworkError() const { return result() == WebRequestResult::ConnectionError; }
  bool isHttpError() const { return result() == WebRequestResult::ProtocolError; }
  long responseCode() const;
  std::string error() const;
  float downloadProgress() const;
  bool fromCache() const { return fromCache_; }

  // The bundle; opened (and so listed as loaded) on the first call once done.
  // Null when the request failed, the bytes were not a bundle, or a bundle of
  // that name is loaded already.
  AssetBundle* assetBundle();
  const std::shared_ptr<AssetBundle>& assetBundlePtr();

 private:
  AssetBundleWebRequest() = default;
  void FinishFromCache();
  std::string url_;
  Hash128 version_;
  std::uint32_t crc_ = 0;
  std::shared_ptr<WebRequest> web_;
  std::shared_ptr<AsyncOperation> op_;
  std::shared_ptr<const BundleData> data_;
  std::shared_ptr<AssetBundle> bundle_;
  bool opened_ = false;
  bool fromCache_ = false;
  bool cacheDone_ = false;
  friend class DownloadHandlerAssetBundle;
};
using AssetBundleWebRequestPtr = std::shared_ptr<AssetBundleWebRequest>;

// Decodes the body as a bundle when the transfer completes, and stores the copy
// in the cache when the request carries a version.
class DownloadHandlerAssetBundle : public DownloadHandler {
 public:
  DownloadHandlerAssetBundle(std::string url, Hash128 version, std::uint32_t crc)
      : url_(std::move(url)), version_(version), crc_(crc) {}
  bool CompleteContent(std::string* error) override;
  const std::shared_ptr<const BundleData>& bundleData() const { return bundle_; }

  // Bundles decoded from downloads since start (tests and diagnostics).
  static int decodeCount();

 private:
  std::string url_;
  Hash128 version_;
  std::uint32_t crc_;
  std::shared_ptr<const BundleData> bundle_;
};

}  // namespace engine
