// Cut-off transfers resumed with range requests against nginx (real entity
// tags and modification dates): only the rest is sent, a file changed on the
// server is sent whole, and the whole-file MD5 still decides.
#include <random>

#include "tests/hotupdate/hotupdate_fixture.h"
#include "tests/hotupdate/nginx_server.h"

using namespace VDX;
using vdxtest::PkgFile;
namespace fs = std::filesystem;

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

class ResumeTest : public vdxtest::HotUpdateFixture {
 protected:
  void SetUp() override {
    if (!vdxtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh)";
    HotUpdateFixture::SetUp();
    nginx = std::make_unique<vdxtest::NginxServer>();
    StartPlayer();
    WriteBuiltin({{"Default", "default_package/default_package.bytes", "builtin"}});
    HotCandyManager::candyStatus->willDownGroupNames = {"Default"};
  }
  // Starts the download and stops it (as a killed app would) once `cutAt`
  // bytes of the file are on disk beside the target.
  void StartAndCut(const std::string& manifest, const fs::path& part, std::uint64_t cutAt) {
    DownLoadManager::Instance()->DownLoadJson(nginx->Url("/slow"), Down().string(), "", manifest, [](bool) {});
    std::error_code ec;
    const fs::path whole = part.parent_path() / part.stem();
    // The server sends slowly (see NginxServer), so the cut lands part way.
    StepUntil([&] { return fs::exists(whole, ec) || (fs::exists(part, ec) && fs::file_size(part, ec) >= cutAt); },
              100000, 60);
    // The process ends: the transfer dies with it and nothing calls back.
    player.reset();
    DownLoadManager::RunScript = [](std::string_view) {};
    ASSERT_FALSE(fs::exists(whole, ec)) << "the transfer finished before the cut";
    ASSERT_TRUE(fs::exists(part, ec));
  }
  std::optional<bool> RunAgain(const std::string& manifest) {
    StartPlayer();
    HotCandyManager::candyStatus->willDownGroupNames = {"Default"};
    std::optional<bool> result;
    DownLoadManager::Instance()->DownLoadJson(nginx->Url("/slow"), Down().string(), "", manifest,
                                              [&](bool ok) { result = ok; });
    StepUntil([&] { return result.has_value(); }, 100000, 60);
    return result;
  }
  std::unique_ptr<vdxtest::NginxServer> nginx;
};

TEST_F(ResumeTest, CutTransferAsksOnlyForTheRest) {
  const std::size_t size = 4 * 1024 * 1024;
  const PkgFile file{"Default", "default_package/big.bytes", RandomBytes(size, 7)};
  WriteText(nginx->root() / "slow" / file.name, file.bytes);
  const std::string manifest = ManifestOf({file}).ToJson();
  const fs::path part = DownLoadAsset::PartPath((Down() / file.name).string());
  ASSERT_NO_FATAL_FAILURE(StartAndCut(manifest, part, size / 2));
  EXPECT_FALSE(fs::exists(Down() / file.name));  // the part never counts as the file
  const auto partSize = fs::file_size(part);
  ASSERT_LT(partSize, size);

  EXPECT_EQ(RunAgain(manifest), std::optional<bool>(true));
  EXPECT_EQ(ReadText(Down() / file.name), file.bytes);
  EXPECT_FALSE(fs::exists(part));
  // Server side: the first transfer's bytes (at least what reached the disk)
  // plus the rest, not the whole file twice.
  const auto sent = nginx->BytesSent("/slow/" + file.name);
  EXPECT_LT(sent, size + size / 4) << "sent " << sent;
  EXPECT_GE(sent, size);
}

TEST_F(ResumeTest, FileChangedOnTheServerIsSentWhole) {
  const std::size_t size = 2 * 1024 * 1024;
  const PkgFile old{"Default", "default_package/big.bytes", RandomBytes(size, 1)};
  WriteText(nginx->root() / "slow" / old.name, old.bytes);
  const fs::path part = DownLoadAsset::PartPath((Down() / old.name).string());
  ASSERT_NO_FATAL_FAILURE(StartAndCut(ManifestOf({old}).ToJson(), part, size / 2));

  // A newer package replaces the file (new entity tag) before the next run.
  const PkgFile fresh{"Default", old.name, RandomBytes(size, 2)};
  fs::remove(nginx->root() / "slow" / old.name);
  WriteText(nginx->root() / "slow" / fresh.name, fresh.bytes);
  fs::last_write_time(nginx->root() / "slow" / fresh.name, fs::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(RunAgain(ManifestOf({fresh}).ToJson()), std::optional<bool>(true));
  EXPECT_EQ(ReadText(Down() / fresh.name), fresh.bytes);
  // The cut part of the old file plus the new one whole.
  EXPECT_GE(nginx->BytesSent("/slow/" + fresh.name), size + size / 2);
}

}  // namespace
