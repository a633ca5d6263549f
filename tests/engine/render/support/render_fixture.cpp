/*
 * Runs a real player on a small screen for each render test and turns its output into values a
 * test can check. SetUp captures the log and starts the player, MakeCamera and Pattern build the
 * scene, and RenderScreen steps one frame and reads the screen back. Pixel, MaxDifference and
 * MatchesGolden then judge the picture, the last against a stored PNG.
 */
#include "engine/render/support/render_fixture.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/application.h"
#include "engine/core/transform.h"
#include "engine/render/render_system.h"

namespace rendertest {

void RenderTest::SetUp() {
  engine::Debug::SetStderrEnabled(false);
  // Registered before the player exists, so lines logged during its start are captured too.
  logToken_ = engine::Debug::AddLogHandler([this](const std::string& c, const std::string&, engine::LogType t) {
    logs.push_back({c, t});
  });
  engine::PlayerOptions o;
  o.gameDir = gameDir_.path();
  o.screenWidth = ScreenWidth();
  o.screenHeight = ScreenHeight();
  player = std::make_unique<engine::Player>(o);
  player->GetSystem<engine::render::RenderSystem>();
}

void RenderTest::TearDown() {
  // The player goes first, while the handler is still in place and stderr still off, so what it
  // logs on the way out lands in logs. The handler captures this and must be removed before the
  // fixture is destroyed.
  player.reset();
  engine::Debug::RemoveLogHandler(logToken_);
  engine::Debug::SetStderrEnabled(true);
}

engine::render::Camera* RenderTest::MakeCamera(float halfHeight, engine::Color background, const std::string& name) {
  auto* go = engine::GameObject::Create(name);
  go->tag = "MainCamera";
  go->transform()->set_position({0, 0, -10});
  auto* cam = go->AddComponent<engine::render::Camera>();
  cam->orthographicSize = halfHeight;
  cam->backgroundColor = background;
  return cam;
}

std::shared_ptr<engine::Texture2D> RenderTest::Pattern(const std::vector<std::string>& rows) {
  // The width comes from the first row, so rows must not be empty and no later row may be shorter
  // than the first.
  int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  auto t = std::make_shared<engine::Texture2D>(w, h);
  // Point filtering keeps hard edges between texels, so a sampled pixel has exactly one of the
  // pattern's colours.
  t->filterMode = engine::FilterMode::Point;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      engine::Color c;
      switch (rows[row][x]) {
        case 'r': c = {1, 0, 0, 1}; break;
        case 'g': c = {0, 1, 0, 1}; break;
        case 'b': c = {0, 0, 1, 1}; break;
        case 'w': c = {1, 1, 1, 1}; break;
        case 'k': c = {0, 0, 0, 1}; break;
        case 'y': c = {1, 1, 0, 1}; break;
        case 'c': c = {0, 1, 1, 1}; break;
        case 'm': c = {1, 0, 1, 1}; break;
        default: c = {0, 0, 0, 0}; break;
      }
      // Rows are given top first but texture y counts from the bottom: with two rows, row 0 goes
      // to y = 1 and row 1 to y = 0.
      t->SetPixel(x, h - 1 - row, c);
    }
  t->Apply();
  return t;
}

std::shared_ptr<engine::Texture2D> RenderTest::RenderScreen() {
  player->Step(1.0f / 60);  // the render system draws at the end of the frame
  return engine::render::ScreenCapture::CaptureScreenshotAsTexture();
}

int RenderTest::Errors() const {
  int n = 0;
  // The comparison is evaluated before the addition and counts as 1 or 0.
  for (auto& l : logs) n += l.type == engine::LogType::Error;
  return n;
}

bool RenderTest::Logged(const std::string& part) const {
  for (auto& l : logs)
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

std::array<int, 4> Pixel(const engine::Texture2D& t, int x, int y) {
  engine::Color c = t.GetPixel(x, y);
  // Adding 0.5 before the cast rounds to the nearest step: 0.5 becomes 128, where plain truncation
  // would give 127.
  auto b = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

int MaxDifference(const engine::Texture2D& a, const engine::Texture2D& b, int* atX, int* atY) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int worst = 0;
  const auto& pa = a.rawData();
  const auto& pb = b.rawData();
  for (size_t i = 0; i < pa.size(); ++i) {
    int d = std::abs(static_cast<int>(pa[i]) - static_cast<int>(pb[i]));
    // The strict comparison keeps the first place where the largest difference occurs. Equal
    // images leave atX and atY untouched.
    if (d > worst) {
      worst = d;
      // Four bytes make one pixel, so byte 10 belongs to pixel 2.
      size_t px = i / 4;
      if (atX) *atX = static_cast<int>(px % a.width());
      if (atY) *atY = a.height() - 1 - static_cast<int>(px / a.width());
    }
  }
  return worst;
}

::testing::AssertionResult MatchesGolden(const engine::Texture2D& image, const std::string& name, int tolerance) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(VDX_SOURCE_DIR) / "tests/engine/render/golden" / (name + ".png");
  const char* update = std::getenv("VDX_UPDATE_GOLDEN");
  bool rewrite = update && std::string(update) == "1";
  engine::Texture2D golden;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that can't be opened leaves bytes empty, so an absent golden and an undecodable one are
  // treated alike.
  bool have = !bytes.empty() && golden.LoadImage(bytes);
  int x = 0, y = 0;
  int diff = have ? MaxDifference(image, golden, &x, &y) : -1;
  // Checked before rewrite, so a golden that is still within tolerance is never replaced, even in
  // update mode.
  if (have && diff >= 0 && diff <= tolerance) return ::testing::AssertionSuccess();
  if (rewrite) {
    auto png = image.EncodeToPNG();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    return ::testing::AssertionSuccess() << "rewrote " << path;
  }
  // Leave the actual picture beside the build for a person to compare.
  fs::path actual = fs::path(VDX_BINARY_DIR) / ("golden_actual_" + name + ".png");
  auto png = image.EncodeToPNG();
  std::ofstream(actual, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
  if (!have) return ::testing::AssertionFailure() << "no golden image " << path << " (actual: " << actual << ")";
  if (diff < 0) return ::testing::AssertionFailure() << "size differs from " << path;
  return ::testing::AssertionFailure() << name << ": channel differs by " << diff << " at (" << x << ", " << y
                                       << "), tolerance " << tolerance << "; actual picture " << actual;
}

}  // namespace rendertest
