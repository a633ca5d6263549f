// The on-screen log of test builds: every message of the engine log, while
// `showLogInGui` is set and the engine is playing, joins one shared list that
// each GUI pass draws as boxes down the screen (font size 14, upper left). The
// list keeps at most 21 lines: before a message is added, the oldest goes when
// more than `maxNumShow` (20) are held.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"

struct strLog {
  std::string log;
  engine::LogType type = engine::LogType::Log;
};

class RunMapDebugger : public engine::Component {
 public:
  RunMapDebugger();
  ~RunMapDebugger() override;
  VDX_OBJECT_TYPE(RunMapDebugger, engine::Component)
  unsigned FrameHooks() const override { return 0; }

  bool showLogInGui = true;
  static inline std::vector<strLog> guiTextLines;
  static constexpr int maxNumShow = 20;

  void OnGUI() override;

 protected:
  void OnDestroyNow() override;

 private:
  void OnLog(const std::string& condition, engine::LogType type);
  void Unsubscribe();
  int token_ = 0;
};
