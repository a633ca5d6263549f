// An image fetched from the network ("netimage:<url>") and cached on disk under
// the MD5 of its URL, so that a later start reads it locally. Loads only
// asynchronously.
#pragma once
#include <string>

#include "engine/web/web_request.h"
#include "resources/res.h"

namespace VDX {

class NetImageRes : public Res {
 public:
  static inline const std::string RouteName = "netimage:";
  // <persistent data>/Cache/Image, absolute.
  static std::string SavePath();

  explicit NetImageRes(const std::string& fullName);

  float CalculateProgress() const override;
  void OnReleaseRes() override;

  std::string mSaveFileName;
  std::string url;
  std::string md5Name;
  engine::WebRequestPtr textureWebRequest;

 protected:
  bool CanLoad() const override { return true; }
  engine::Task LoadStepAsync(LoadOutcome& out) override;
  bool LoadsSynchronously() const override { return false; }
  void OnLoadTaskAbandoned() override;
  void OnLoadTaskEnded(bool loaded) override;

 private:
  std::string mDownloadUrl;  // of the last load: the cache file or the image URL
};

}  // namespace VDX
