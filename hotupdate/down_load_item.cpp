#include "hotupdate/down_load_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <cstring>
#include <filesystem>

#include "engine/io/file_read.h"
#include "engine/io/safe_write.h"
#include "engine/web/web_request_system.h"
#include "foundation/log.h"
#include "hotupdate/down_load_manager.h"
#include "hotupdate/file_workers.h"
#include "hotupdate/package_files.h"
#include "platform/sdk_bridge.h"

namespace fs = std::filesystem;

namespace VDX {

namespace {

std::string InfoPath(const std::string& part) { return part + ".info"; }

bool IsHttpUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

int StatusOf(const std::string& statusLine) {
  // "HTTP/1.1 206 Partial Content"
  auto sp = statusLine.find(' ');
  if (sp == std::string::npos) return 0;
  return std::atoi(statusLine.c_str() + sp + 1);
}

// A body this large keeps its validator beside the partial file, so that a
// transfer cut off (even by a killed app) asks only for the rest. Smaller
// files start over: fetching them again costs less than the extra file.
constexpr std::uint64_t kResumableSize = 1u << 20;

// Streams the body into the partial file, written and digested on a worker
// (hotupdate::DigestingFileWriter), so the frame thread only hands the bytes
// on and the file is never read back to be verified. Only a 200 (start over)
// or a 206 that continues exactly where the partial file ends is written; an
// error page never is.
class PartFileHandler : public engine::DownloadHandler {
 public:
  // `infoKnown`: whether `hadInfo` was looked at (it is not when there is no
  // part: a record left without one is then removed by the worker, once the
  // file is in place, instead of looked for on the frame thread).
  PartFileHandler(std::string part, std::string target, std::uint64_t offset, bool hadInfo, bool infoKnown,
                  engine::WebRequest* request, bool fileUrl)
      : part_(std::move(part)),
        target_(std::move(target)),
        offset_(offset),
        hadInfo_(hadInfo),
        infoKnown_(infoKnown),
        request_(request),
        fileUrl_(fileUrl) {}

  void ReceiveContentLength(std::uint64_t) override {}  // never buffered in memory

  void ReceiveData(const char* bytes, std::size_t size) override {
    if (!decided_) Decide();
    if (wrote_) writer_.Write(bytes, size);
  }

  bool CompleteContent(std::string* error) override {
    if (!decided_) Decide();  // an empty body
    // The body is complete: once written whole, the part becomes the file
    // (renamed by the worker, off the frame).
    if (wrote_ && error_.empty()) writer_.RenameWhenDone(target_, staleInfo_ ? InfoPath(part_) : std::string());
    // Not synced: a downloaded file lost to a power cut fails its digest at
    // the next check and is fetched again; the activation copy is what must
    // be durable, and it is.
    Close();
    MarkDone();
    if (!error_.empty()) {
      if (error) *error = error_;
      return false;
    }
    return true;
  }

  // Whether the body was taken (a 200 or a matching 206).
  bool wrote() const { return wrote_; }
  bool hadInfo() const { return hadInfo_ || wroteInfo_; }
  // No more bytes; the worker finishes the file and wakes a frame loop that
  // waits for the web requests' activity, since the transfer waits for it.
  void Close() {
    if (writer_.isOpen())
      writer_.SetOnSettled([token = engine::WebRequestSystem::Current().ExpectWake()] { token->Wake(); });
    writer_.Close();
  }
  bool Settled() const { return writer_.Settled(); }
  void Wait() const { writer_.Wait(); }
  // Once settled: why writing the file failed (empty when it did not). A
  // partial file that could not be written whole is not resumed from.
  std::string WriteError() {
    std::string e = writer_.error();
    if (!e.empty() && !dropped_) {
      dropped_ = true;
      std::error_code ec;
      fs::remove(part_, ec);
      if (hadInfo() || !infoKnown_) fs::remove(InfoPath(part_), ec);
    }
    return e;
  }
  // The transfer was given up: no more bytes come. Once this returns no
  // worker touches the part.
  void Settle() {
    Close();
    Wait();
    WriteError();
    std::error_code ec;
    if (writer_.renamed() && hadInfo()) fs::remove(InfoPath(part_), ec);
  }
  // Once settled without an error: the MD5 of the whole file.
  std::string Md5() const { return writer_.Md5(); }
  // Once settled without an error: whether the part was renamed to the
  // target, and if not, why.
  bool Renamed() const { return writer_.renamed(); }
  std::string RenameError() const { return writer_.renameError(); }

 private:
  void Decide() {
    decided_ = true;
    const int code = fileUrl_ ? 200 : StatusOf(request_->statusLine_);
    int flags = O_WRONLY | O_CREAT;
    std::uint64_t prefix = 0;
    if (code == 206 && offset_ > 0) {
      const std::string range = request_->GetResponseHeader("Content-Range");
      if (range.rfind("bytes " + std::to_string(offset_) + "-", 0) != 0) {
        error_ = "unexpected Content-Range \"" + range + "\"";
        std::error_code ec;
        fs::remove(part_, ec);
        fs::remove(InfoPath(part_), ec);
        return;
      }
      // Read too: the part already there is digested before the rest.
      flags = O_RDWR | O_APPEND;
      prefix = offset_;
    } else if (code == 200) {
      flags |= O_TRUNC;
      std::string validator = request_->GetResponseHeader("ETag");
      if (validator.empty() || validator.rfind("W/", 0) == 0) validator = request_->GetResponseHeader("Last-Modified");
      const std::string length = request_->GetResponseHeader("Content-Length");
      const bool small = !length.empty() && std::strtoull(length.c_str(), nullptr, 10) < kResumableSize;
      std::error_code ec;
      if (validator.empty() || fileUrl_ || small) {
        if (hadInfo_) fs::remove(InfoPath(part_), ec);
        staleInfo_ = !infoKnown_;
      } else {
        wroteInfo_ = engine::SafeWriteFile(InfoPath(part_), validator);
      }
    } else {
      return;  // an error page or an unknown answer: nothing is written
    }
    // Opened by the worker with the first bytes: a failed open is reported
    // once the file settles, like a failed write.
    writer_.OpenLater(part_, flags, prefix);
    wrote_ = true;
  }

  std::string part_;
  std::string target_;
  std::uint64_t offset_;
  bool hadInfo_;
  bool infoKnown_;
  bool staleInfo_ = false;  // a record may be left from an earlier transfer
  engine::WebRequest* request_;
  bool fileUrl_;
  bool decided_ = false;
  bool wrote_ = false;
  bool wroteInfo_ = false;
  bool dropped_ = false;
  std::string error_;
  hotupdate::DigestingFileWriter writer_;
};

}  // namespace

DownLoadItem::DownLoadItem(std::string urlBase, std::string fileName, std::string savePath)
    : m_Url(urlBase + "/" + fileName),
      m_SavePath(std::move(savePath)),
      m_FileName(std::move(fileName)),
      m_SaveFilePath(m_SavePath + "/" + m_FileName) {}

engine::Task DownLoadItem::Download(DownLoadItemCallback) { co_await engine::NextFrame{}; }

DownLoadAsset::DownLoadAsset(std::string urlBase, std::string fileName, std::string savePath, float fileSize)
    : DownLoadItem(std::move(urlBase), std::move(fileName), std::move(savePath)), m_fileSize(fileSize) {}

int DownLoadAsset::TimeoutSeconds(float fileSize) {
  // A manifest's size is outside input: a cast beyond an int's range is undefined.
  const double seconds = std::trunc(static_cast<double>(fileSize) / 1024.0 * 5.0 + 30.0);
  if (!(seconds < 2147483647.0)) return std::numeric_limits<int>::max();
  if (seconds < -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(seconds);
}

bool DownLoadAsset::CreateFile(const std::string& filePath, const std::string& bytes) {
  std::string error;
  if (!engine::SafeWriteFile(filePath, bytes, &error)) {
    Log::E("[DownLoadAsset] " + error);
    return false;
  }
  return true;
}

// A request sent ahead of the transfer's start.
struct DownLoadAsset::SentAhead {
  std::string part;
  std::shared_ptr<PartFileHandler> handler;
  engine::WebRequestAsyncOperationPtr op;
};

DownLoadAsset::~DownLoadAsset() {
  // Sent ahead but never started (the manager dropped its list): the request
  // stops, and its writer settles before anything else uses the part.
  BodyReceived = nullptr;
  if (prepared_ && m_WebRequest) m_WebRequest->Dispose();
}

void DownLoadAsset::Prepare() {
  if (prepared_) return;
  const std::string part = PartPath(m_SaveFilePath);
  const bool fileUrl = !IsHttpUrl(m_Url);
  std::error_code ec;
  // The name was checked by the manager; its subdirectories live inside the
  // download directory.
  fs::create_directories(fs::path(m_SaveFilePath).parent_path(), ec);
  resumedFrom = 0;
  receivedMd5.clear();
  std::string validator;
  bool hadInfo = false;
  // One look at the part (most files have none); its record is read only
  // beside a part.
  struct stat partStat {};
  const bool hasPart = ::stat(part.c_str(), &partStat) == 0 && S_ISREG(partStat.st_mode);
  if (hasPart) {
    hadInfo = engine::ReadWholeFile(InfoPath(part), validator);
    const auto size = static_cast<std::uint64_t>(partStat.st_size);
    if (!fileUrl && size > 0 && !validator.empty()) resumedFrom = size;
  }
  m_WebRequest = engine::WebRequest::Create(m_Url);
  auto handler =
      std::make_shared<PartFileHandler>(part, m_SaveFilePath, resumedFrom, hadInfo, hasPart, m_WebRequest.get(), fileUrl);
  m_WebRequest->downloadHandler = handler;
  if (resumedFrom > 0) {
    m_WebRequest->SetRequestHeader("Range", "bytes=" + std::to_string(resumedFrom) + "-");
    m_WebRequest->SetRequestHeader("If-Range", validator);
  }
  m_WebRequest->timeout = TimeoutSeconds(m_fileSize);
  // Sending logs nothing and completes at a later poll at the earliest.
  auto op = m_WebRequest->SendWebRequest();
  // The body is in and only its file's writing is left: the network is free
  // for the next file, whether this transfer has started yet or not.
  op->AddCompletedHandler([this, h = handler.get()](engine::AsyncOperation&) {
    if (BodyReceived && m_WebRequest && m_WebRequest->result() == engine::WebRequestResult::Success && h->wrote())
      BodyReceived();
  });
  prepared_ = std::make_shared<SentAhead>(SentAhead{part, std::move(handler), std::move(op)});
}

engine::Task DownLoadAsset::Download(DownLoadItemCallback callback) {
  Prepare();
  const std::shared_ptr<SentAhead> prepared = std::move(prepared_);
  prepared_.reset();
  const std::string part = prepared->part;
  const std::shared_ptr<PartFileHandler> handler = prepared->handler;
  const engine::WebRequestAsyncOperationPtr op = prepared->op;
  std::error_code ec;
  m_StartDownLoad = true;
  Log::I("[DownLoadAsset] 开始下载文件:" + m_Url);
  co_await engine::WaitUntilDone{op};
  if (cancelled_) co_return;
  m_StartDownLoad = false;
  handler->Close();
  auto result = m_WebRequest->result();
  if (result == engine::WebRequestResult::Success && handler->wrote()) {
    // The worker finishes the file while the frame goes on.
    if (!handler->Settled()) {
      engine::WaitUntil settled{[h = handler.get()] { return h->Settled(); }};
      co_await settled;
      if (cancelled_) co_return;
    }
  } else {
    // Settled before anything else looks at the partial file (a retry
    // resumes from its size).
    handler->Wait();
  }
  lastError = m_WebRequest->error();
  if (result == engine::WebRequestResult::Success) {
    if (std::string e = handler->WriteError(); !e.empty()) {
      lastError = e;
      result = engine::WebRequestResult::DataProcessingError;
    }
  } else {
    handler->WriteError();
  }
  if (result != engine::WebRequestResult::Success) {
    if (m_WebRequest->responseCode() == 416) {
      // The partial file is not a prefix of the server's file: start over.
      fs::remove(part, ec);
      fs::remove(InfoPath(part), ec);
    }
    Log::W("[DownLoadAsset] Download Error" + lastError + "   AssetName: " + m_FileName);
    if (auto& analytics = SDKBridge::Instance()->analyticManager)
      analytics->OnEvent("g_use_down_error", DownErrJson(m_FileName, lastError));
  } else if (handler->wrote()) {
    if (handler->Renamed()) {
      receivedMd5 = handler->Md5();
    } else {
      Log::E("[DownLoadAsset] " + m_SaveFilePath + ": " + handler->RenameError());
    }
    if (handler->hadInfo()) fs::remove(InfoPath(part), ec);
  }
  if (callback) callback(this);
}

float DownLoadAsset::GetProcess() const {
  if (!m_WebRequest) return 0.0f;
  return std::trunc(m_WebRequest->downloadProgress());
}

std::int64_t DownLoadAsset::GetCurLength() const {
  if (!m_WebRequest) return 0;
  return static_cast<std::int64_t>(m_WebRequest->downloadedBytes());
}

void DownLoadAsset::Cancel() {
  cancelled_ = true;
  m_StartDownLoad = false;
  BodyReceived = nullptr;
  if (!m_WebRequest) return;
  auto handler = std::dynamic_pointer_cast<PartFileHandler>(m_WebRequest->downloadHandler);
  m_WebRequest->Abort();
  if (handler) handler->Settle();
}

void DownLoadAsset::Destory() {
  if (m_WebRequest) m_WebRequest->Dispose();
  m_WebRequest.reset();
}

}  // namespace VDX
