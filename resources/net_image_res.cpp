/*
 * Turns an image URL into a texture, through a file cache keyed by the URL's hash. The constructor
 * derives the URL and the cache name; the load coroutine then picks the cached file or the
 * network, waits for the request, stores fresh bytes and reports the texture through its out
 * parameter. The running request is kept in a member so that progress can be read from it.
 */
#include "resources/net_image_res.h"

#include <filesystem>

#include "engine/core/application.h"
#include "engine/assets/assets.h"
#include "engine/io/safe_write.h"
#include "foundation/md5.h"
#include "resources/res_log.h"

namespace VDX {

namespace fs = std::filesystem;

std::string NetImageRes::SavePath() {
  return fs::absolute(fs::path(engine::Application::persistentDataPath()) / "./Cache/Image").lexically_normal().string();
}

NetImageRes::NetImageRes(const std::string& fullName) {
  mFullName = fullName;
  // "netimage:abc" loses its nine-character prefix and gives "abc"; a name without the prefix, or
  // shorter than it, is kept whole.
  url = fullName.compare(0, RouteName.size(), RouteName) == 0 ? fullName.substr(RouteName.size()) : fullName;
  mAssetName = url;
  md5Name = MD5::Hex(url);
  mAssetType = engine::TypeOf<engine::Texture2D>();
  reslog::I("[NetImageRes:NetImageRes] mAssetName：" + mAssetName);
}

engine::Task NetImageRes::LoadStepAsync(LoadOutcome& out) {
  // Failure is the preset result, so the early return and a missing texture both report it without
  // further code.
  out = {StepResult::Failed, nullptr};
  std::string saveDir = SavePath();
  std::string cacheFile = (fs::path(saveDir) / md5Name).string();
  std::error_code ec;
  bool fromCache = fs::is_regular_file(cacheFile, ec);
  mDownloadUrl = fromCache ? "file://" + cacheFile : url;
  textureWebRequest = engine::WebRequest::GetTexture(mDownloadUrl);
  // The local pointer keeps the request alive across the wait, even if the member is reset
  // meanwhile.
  auto request = textureWebRequest;
  engine::WaitUntilDone wait{request->SendWebRequest()};  // named, see AssetBundleRes::LoadStepAsync
  co_await wait;
  if (request->isNetworkError() || request->isHttpError() || request->result() != engine::WebRequestResult::Success) {
    textureWebRequest.reset();
    co_return;
  }
  reslog::I("[NetImageRes:DoLoadAsync] success url: " + mDownloadUrl);
  auto handler = std::dynamic_pointer_cast<engine::DownloadHandlerTexture>(request->downloadHandler);
  if (!fromCache && handler) {
    if (!fs::is_directory(saveDir, ec)) {
      fs::create_directories(saveDir, ec);
      reslog::I("[NetImageRes:DoLoadAsync] create Directory: " + saveDir);
    }
    reslog::I("[NetImageRes:DoLoadAsync] save path: " + cacheFile);
    // Written beside and renamed, so a failed or interrupted write never leaves
    // a truncated image that later starts would read as the cached copy. A
    // failed write only costs the cache: the downloaded texture is still used.
    const auto& bytes = handler->data();
    std::string error;
    if (!engine::SafeWriteFile(cacheFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               &error))
      reslog::W("[NetImageRes:DoLoadAsync] cache not saved: " + error);
  }
  std::shared_ptr<engine::Texture2D> texture = handler ? handler->texture() : nullptr;
  request->Dispose();
  textureWebRequest.reset();
  if (texture) out = {StepResult::Loaded, std::move(texture)};
}

void NetImageRes::OnLoadTaskAbandoned() { reslog::I("[NetImageRes:DoLoadAsync] failed"); }

void NetImageRes::OnLoadTaskEnded(bool loaded) {
  if (!loaded) reslog::I("[NetImageRes:DoLoadAsync] failed url: " + mDownloadUrl);
}

// Reads 0 again once a load step has finished, because both of its exits reset the request.
float NetImageRes::CalculateProgress() const { return textureWebRequest ? textureWebRequest->downloadProgress() : 0.0f; }

void NetImageRes::OnReleaseRes() {
  // An asset that is already destroyed must not be destroyed twice; its reference is dropped
  // either way.
  if (mAsset && !mAsset->IsDestroyed()) engine::Object::DestroyImmediate(mAsset.get());
  mAsset.reset();
}

}  // namespace VDX
