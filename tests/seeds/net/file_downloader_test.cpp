// The general downloaders: attempts, fallback order, write errors, text requests.
#include <gtest/gtest.h>

#include "seeds/net/cdn_server.h"
#include "seeds/net/file_downloader.h"
#include "seeds/system/support/seed_fixture.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/md5_tool.h"

using namespace SolitaireSeed;

namespace {

// Drives the download coroutines against a local CDN until they report done, then checks their
// status, the saved file and the server's log of requests. Each test fills in what the request
// needs before it starts the coroutine, and RunUntil lets it advance. The log shows how many
// attempts were made and in which order, which the downloader's final status alone would not.
class FileDownloaderTest : public seedtest::SeedFixture {
 protected:
  seedtest::CdnServer cdn;
  void SetUp() override {
    SeedFixture::SetUp();
    SeedSystem::Setting = SeedSetting::GetSeedSetting();
  }
};

TEST_F(FileDownloaderTest, SavesAndChecksTheFile) {
  cdn.Put("/f", "hello");
  auto d = std::make_shared<FileDownloader>();
  d->MainUrl = cdn.Base() + "/f";
  d->SavePath = (dir / "out" / "f").string();
  d->Md5 = MD5Tool::GetStringMd5("hello");
  SeedSystem::StartCoroutine(d->DownloadFile(5));
  ASSERT_TRUE(RunUntil([&] { return d->IsDone(); }));
  EXPECT_EQ(d->Status, DownloadStatus::Success);
  EXPECT_FALSE(d->HasError());
  EXPECT_FALSE(d->Error.has_value());
  EXPECT_EQ(d->Text, "hello");
  EXPECT_EQ(FileTool::ReadFile(d->SavePath), "hello");
  // The counter includes the first attempt, so a download that succeeds at once ends at 1, not 0.
  EXPECT_EQ(d->retryCount, 1);
}

TEST_F(FileDownloaderTest, AttemptsAlternateWithTheFallback) {
  auto d = std::make_shared<FileDownloader>();
  d->MainUrl = cdn.Base() + "/main";
  d->FallbackUrl = cdn.Base() + "/fallback";
  d->SavePath = (dir / "f").string();
  d->Md5 = "x";
  SeedSystem::StartCoroutine(d->DownloadFile(5));
  ASSERT_TRUE(RunUntil([&] { return d->IsDone(); }));
  EXPECT_EQ(d->Status, DownloadStatus::Failed);
  // Neither path was put on the server, so every attempt fails and is logged: three in all,
  // beginning with the fallback and not the main URL.
  EXPECT_EQ(cdn.Order(), (std::vector<std::string>{"/fallback", "/main", "/fallback"}));
  EXPECT_FALSE(d->GetError().empty());
}

TEST_F(FileDownloaderTest, WriteErrorIsNotRetried) {
  cdn.Put("/f", "hello");
  // A regular file takes the place of the parent directory, so the transfer and its MD5 are fine
  // and only the write can fail.
  FileTool::SaveFile((dir / "blocker").string(), "a file where a directory should be");
  auto d = std::make_shared<FileDownloader>();
  d->MainUrl = cdn.Base() + "/f";
  d->SavePath = (dir / "blocker" / "f").string();
  d->Md5 = MD5Tool::GetStringMd5("hello");
  SeedSystem::StartCoroutine(d->DownloadFile(5));
  ASSERT_TRUE(RunUntil([&] { return d->IsDone(); }));
  EXPECT_EQ(d->Status, DownloadStatus::Failed);
  // One hit means the failed write ended the download; a failed transfer would have been tried
  // again.
  EXPECT_EQ(cdn.Hits("/f"), 1);
  EXPECT_FALSE(d->GetError().empty());
}

TEST_F(FileDownloaderTest, WebDataRequestReportsErrors) {
  cdn.Put("/t", "text body");
  auto ok = std::make_shared<WebDataRequest>();
  auto missing = std::make_shared<WebDataRequest>();
  SeedSystem::StartCoroutine(ok->SendRequest(cdn.Base() + "/t", 5));
  SeedSystem::StartCoroutine(missing->SendRequest(cdn.Base() + "/none", 5));
  ASSERT_TRUE(RunUntil([&] { return ok->IsDone && missing->IsDone; }));
  EXPECT_EQ(ok->Text, "text body");
  EXPECT_FALSE(ok->HasError());
  EXPECT_EQ(ok->URL, cdn.Base() + "/t");
  EXPECT_TRUE(missing->HasError());
  EXPECT_FALSE(missing->GetError().empty());
}

}  // namespace
