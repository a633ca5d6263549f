// Registers the host's components (entry, script host, data components) with the
// engine's component registry so that scene files can name them. Idempotent;
// programs call it once before loading a scene.
#pragma once

namespace VDX {
void RegisterHostComponents();
}
