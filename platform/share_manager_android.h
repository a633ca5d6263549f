// Sharing on Android: nothing yet beyond the base.
#pragma once
#include "platform/share_manager.h"

namespace VDX {

class ShareManager_Android : public ShareManager {};

}  // namespace VDX
