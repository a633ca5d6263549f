// One file transfer of the download manager. DownLoadAsset streams the body to
// a partial file beside the target ("<name>.part", never counted as the file)
// and renames it into place once the body is complete; a cut-off transfer is
// resumed with a range request validated by the entity tag or modification
// date the server sent, and a server that ignores the range sends it all again.
// The body is written and digested on a worker thread as it arrives.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/coroutine.h"
#include "engine/web/web_request.h"

namespace VDX {

class DownLoadItem;
using DownLoadItemCallback = std::function<void(DownLoadItem*)>;

class DownLoadItem {
 public:
  DownLoadItem() = default;
  DownLoadItem(std::string urlBase, std::string fileName, std::string savePath);
  virtual ~DownLoadItem() = default;

  const std::string& Url() const { return m_Url; }
  const std::string& SavePath() const { return m_SavePath; }
  const std::string& FileName() const { return m_FileName; }
  const std::string& SaveFilePath() const { return m_SaveFilePath; }
  std::int64_t FileLength() const { return m_FileLength; }
  std::int64_t CurLength() const { return m_CurLength; }
  bool StartDownLoad() const { return m_StartDownLoad; }

  // The base transfer waits one frame and ends without calling back.
  virtual engine::Task Download(DownLoadItemCallback callback);
  virtual float GetProcess() const = 0;
  virtual std::int64_t GetCurLength() const = 0;
  virtual void Destory() = 0;

  std::string m_Url;
  std::string m_SavePath;
  std::string m_FileName;
  std::string m_SaveFilePath;
  std::int64_t m_FileLength = 0;
  std::int64_t m_CurLength = 0;
  bool m_StartDownLoad = false;
};

class DownLoadAsset : public DownLoadItem {
 public:
  DownLoadAsset(std::string urlBase, std::string fileName, std::string savePath, float fileSize);

  ~DownLoadAsset() override;

  engine::Task Download(DownLoadItemCallback callback) override;
  // Sends the request ahead of Download(), which then logs the start and
  // waits for it as usual: the manager asks for its next file while the one
  // before is still being written. Nothing is logged or called back here.
  void Prepare();
  bool Prepared() const { return prepared_ != nullptr; }
  float GetProcess() const override;
  std::int64_t GetCurLength() const override;
  void Destory() override;
  // Stops this transfer for good (the download it belongs to was replaced):
  // the request is aborted and its file's writer settles before this returns
  // (the part stays to resume from, or the file is in place when its body was
  // whole); the task then ends without a log line or a callback.
  void Cancel();

  // Whole seconds a transfer of `fileSize` may take: fileSize / 1024 * 5 + 30.
  static int TimeoutSeconds(float fileSize);
  // Replaces the file at `filePath` with `bytes` (the directory must exist).
  static bool CreateFile(const std::string& filePath, const std::string& bytes);
  // Where the received part of a file waits.
  static std::string PartPath(const std::string& saveFilePath) { return saveFilePath + ".part"; }

  float m_fileSize = 0.0f;
  engine::WebRequestPtr m_WebRequest;
  // Bytes of this transfer taken from an earlier cut-off one (0: a full transfer).
  std::uint64_t resumedFrom = 0;
  std::string lastError;
  // MD5 of the file this transfer put in place, digested as it arrived
  // (empty when it put none there).
  std::string receivedMd5;
  // Called (in the web requests' poll) when the body has arrived whole and
  // only its file's writing is left; set before Prepare() or Download().
  std::function<void()> BodyReceived;

 private:
  struct SentAhead;
  std::shared_ptr<SentAhead> prepared_;
  bool cancelled_ = false;
};

}  // namespace VDX
