// Script bindings of the hot-update layer: VDX.DownLoadManager and its item and
// record types, VDX.HotCandyManager and the candy records. Opened after the
// engine and resource bindings (DownLoadManager is a component; the manifest
// types come from the resource layer).
#pragma once
#include "lua/state.h"

namespace VDX {

void RegisterHotUpdateLua(lua::State& state);

}  // namespace VDX
