// Sharing: no operations and no state on any platform yet; the field exists so
// that scripts and later platforms have one place to reach.
#pragma once

namespace VDX {

class ShareManager {
 public:
  virtual ~ShareManager() = default;
};

class ShareManager_iOS : public ShareManager {};

}  // namespace VDX
