/*
 * Downloads run as coroutines that poll a web request once per frame. The file download saves the
 * body to disk, checks the MD5 of the saved file and only then reports success; a failed request
 * or a wrong checksum uses up an attempt and tries again. The text request makes a single attempt
 * and keeps the body in memory. Both objects must be owned by a shared_ptr, since their routines
 * hold a reference to themselves while suspended.
 */
#include "seeds/net/file_downloader.h"

#include <exception>

#include "engine/web/web_request.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/log.h"
#include "seeds/util/md5_tool.h"

namespace SolitaireSeed {

namespace {

// Sends a GET and waits for it frame by frame, copying its progress into *progress.
engine::Task Fetch(engine::WebRequestPtr request, int timeoutSeconds, float* progress) {
  request->timeout = timeoutSeconds;
  request->SendWebRequest();
  // The progress pointer is used after each suspension, so its target must outlive this routine;
  // the callers pass a member of an object they keep alive. The read after the loop picks up the
  // final value, which the loop leaves without copying.
  while (!request->isDone()) {
    *progress = request->downloadProgress();
    co_await engine::NextFrame{};
  }
  *progress = request->downloadProgress();
}

}  // namespace

std::string FileDownloader::GetRequestURL() const {
  // With a fallback the attempts go fallback, main, fallback, ...
  if (!FallbackUrl.empty() && retryCount % 2 == 0) return FallbackUrl;
  return MainUrl;
}

engine::Task FileDownloader::DownloadFile(int timeoutSeconds) {
  auto self = shared_from_this();  // alive while the routine runs
  retryCount = 0;
  Status = DownloadStatus::Downloading;
  while (retryCount < MaxRetryTimes) {
    // Chosen before the count goes up, so the first attempt sees 0 and takes the fallback if there
    // is one. Swapping the two lines would start with the main address.
    const std::string url = GetRequestURL();
    ++retryCount;
    auto request = engine::WebRequest::Get(url);
    // Named, not awaited as a temporary: GCC 12 destroys temporaries of a
    // co_await expression twice, which would break the request's count.
    engine::Task fetch = Fetch(request, timeoutSeconds, &Progress);
    co_await std::move(fetch);
    if (request->result() != engine::WebRequestResult::Success) {
      Error = request->error();
      request->Dispose();
      continue;
    }
    const std::string body = request->downloadHandler->text();
    try {
      // Saved before the check because the MD5 is taken from the file on disk. A file at SavePath
      // is therefore no proof of success; callers must look at Status.
      FileTool::SaveFile(SavePath, body);
    } catch (const std::exception& e) {
      Log::E(std::string("An error occurred while saving the file: ") + e.what());
      // A failed save ends the routine at once, whatever attempts are left, unlike a network error
      // or a wrong checksum.
      Status = DownloadStatus::Failed;
      Error = e.what();
      request->Dispose();
      co_return;
    }
    const auto md5 = MD5Tool::BuildFileMd5(SavePath);
    // An empty result, meaning no checksum could be built, counts as a mismatch.
    if (!md5 || *md5 != Md5) {
      Error = "MD5 checksum failed";
      Log::E(*Error + ". Retrying download...");
      request->Dispose();
      continue;
    }
    Text = body;
    Error.reset();
    Status = DownloadStatus::Success;
    request->Dispose();
    co_return;
  }
  if (Status == DownloadStatus::Downloading) {
    Log::E("Failed to download file after " + std::to_string(MaxRetryTimes) + " attempts");
    Status = DownloadStatus::Failed;
  }
}

engine::Task WebDataRequest::SendRequest(std::string url, int timeoutSeconds) {
  auto self = shared_from_this();
  URL = std::move(url);
  auto request = engine::WebRequest::Get(URL);
  engine::Task fetch = Fetch(request, timeoutSeconds, &Progress);
  co_await std::move(fetch);
  if (request->result() == engine::WebRequestResult::Success) {
    Error.reset();
    Text = request->downloadHandler->text();
  } else {
    Error = request->error();
  }
  // Set on success and failure alike, after Text or Error, so code that polls it finds the outcome
  // already in place.
  IsDone = true;
  request->Dispose();
}

}  // namespace SolitaireSeed
