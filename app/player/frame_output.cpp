/*
 * Times the player's frames and, unless drawing is off, renders them and writes PNG files. The
 * constructor checks the options, points a clock at the frame-start field and sets up the window,
 * device and frame listener. Run then drives the player, and OnFrame is reached either from that
 * listener or, with no renderer, from an end-of-frame system. Finish sums up the collected times,
 * so it belongs after Run and while the renderer still exists. A failed capture clears ok_ and
 * lets the run go on.
 */
#include "app/player/frame_output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/player.h"
#include "engine/display/sdl_window.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"

namespace vdx_player {
namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Marks the start of each frame's work (the first engine system of the frame).
class FrameClock : public engine::EngineSystem {
 public:
  // Points at FrameOutput's frameStart_, so that object must live as long as frames are stepped.
  // While it is null the update does nothing.
  double* start = nullptr;
  void EarlyUpdate() override {
    if (start) *start = NowMs();
  }
};

}  // namespace

FrameOutput::FrameOutput(engine::Player& player, const FrameOutputOptions& options)
    : player_(player), options_(options) {
  if (!options_.every.empty()) {
    try {
      everyN_ = std::stoi(options_.every.at(0));
    } catch (...) {
      // Text that does not parse or does not fit an int becomes 0, so "abc" and "-2" are both
      // refused by the one check below.
      everyN_ = 0;
    }
    if (everyN_ <= 0) throw std::runtime_error("--screenshot-every: N must be a whole number above 0");
    everyDir_ = options_.every.at(1);
    std::error_code ec;
    std::filesystem::create_directories(everyDir_, ec);
    // The error code from creating the directory is not looked at: what counts is whether a
    // directory is there now, so an existing one is fine.
    if (!std::filesystem::is_directory(everyDir_))
      throw std::runtime_error("--screenshot-every: cannot create directory " + everyDir_);
  }
  if (options_.noRender) {
    if (options_.window || !options_.screenshot.empty() || everyN_ > 0)
      throw std::runtime_error("--no-render cannot be combined with --window or screenshots");
    player_.GetSystem<FrameClock>().start = &frameStart_;
    // Leaves before any device is made. listener_ stays 0, and Run adds the system that calls
    // OnFrame instead.
    return;
  }
  player_.GetSystem<FrameClock>().start = &frameStart_;
  if (options_.window) {
    std::string error;
    window_ = engine::DesktopWindow::Open("Glint", engine::Screen::width(), engine::Screen::height(), &error);
    if (!window_) throw std::runtime_error(error);
  }
  engine::render::RenderDevice::Ensure();
  const auto& info = engine::render::RenderDevice::Info();
  std::printf("player: rendering %s on %s (%s)\n", window_ ? "in a window" : "headless", info.renderer.c_str(),
              info.version.c_str());
  player_.GetSystem<engine::render::RenderSystem>();
  // The callback holds this, so it must be removed before the object goes; the destructor does
  // that.
  listener_ = engine::render::RenderSystem::AddFrameListener([this] { OnFrame(); });
}

FrameOutput::~FrameOutput() {
  if (listener_) engine::render::RenderSystem::RemoveFrameListener(listener_);
}

int FrameOutput::Run(int frames, bool realtime) {
  // The window steps the player itself at the target frame rate, so realtime has no effect on this
  // path.
  if (window_) return window_->Run(player_, frames, engine::Application::targetFrameRate());
  if (options_.noRender) {
    // No renderer: the frame ends when Step returns.
    struct Tail : engine::EngineSystem {
      FrameOutput* self;
      // A local class has the access rights of the member function around it, which is why it may
      // call the private OnFrame.
      void EndOfFrame() override { self->OnFrame(); }
    };
    player_.GetSystem<Tail>().self = this;
  }
  return player_.Run(frames, realtime);
}

void FrameOutput::OnFrame() {
  // Taken before any capture, so writing a PNG does not count towards this frame's time.
  frameMs_.push_back(NowMs() - frameStart_);
  const int frame = player_.frameCount();
  // With N = 30 this picks frames 30, 60, 90 and so on.
  if (everyN_ > 0 && frame % everyN_ == 0) {
    char name[32];
    // Six padded digits keep the names in frame order when sorted, up to frame 999999.
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    std::string path = (std::filesystem::path(everyDir_) / name).string();
    std::string error;
    if (!engine::render::ScreenCapture::CaptureScreenshot(path, &error)) {
      std::fprintf(stderr, "player: %s\n", error.c_str());
      ok_ = false;
    }
  }
}

void FrameOutput::Finish() {
  if (!options_.screenshot.empty()) {
    std::string error;
    if (engine::render::ScreenCapture::CaptureScreenshot(options_.screenshot, &error)) {
      std::printf("player: screenshot %s\n", std::filesystem::absolute(options_.screenshot).string().c_str());
    } else {
      std::fprintf(stderr, "player: %s\n", error.c_str());
      ok_ = false;
    }
  }
  // An empty list would mean a division by zero and reading past the end. Times of 10, 20 and 30
  // ms give mean 20 and worst 30.
  if (!frameMs_.empty()) {
    double mean = std::accumulate(frameMs_.begin(), frameMs_.end(), 0.0) / static_cast<double>(frameMs_.size());
    double worst = *std::max_element(frameMs_.begin(), frameMs_.end());
    std::printf("player: %zu frames, frame time mean %.2f ms, worst %.2f ms\n", frameMs_.size(), mean, worst);
  }
}

}  // namespace vdx_player
