// The host's view of the script table `Application`. Each operation calls the
// table's function of the same name as a method (the table first); a missing
// function raises "no such function <name>" at the moment of the call.
#pragma once

namespace VDX {

class IApplication {
 public:
  virtual ~IApplication() = default;
  virtual void run() = 0;  // declared only: the host never calls it
  virtual void onKeyBack() = 0;
  virtual void onSizeChange() = 0;
  virtual void update(float dt) = 0;
  virtual void lateUpdate(float dt) = 0;
  virtual void onEnterBackground() = 0;
  virtual void onEnterForeground() = 0;
};

}  // namespace VDX
