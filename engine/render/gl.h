// The one include for OpenGL ES 3.0 in the renderer. Entry points come from the
// system's libGLESv2 (glvnd dispatches them to whichever context is current: the
// headless EGL one or the window's), so no loader table of our own is needed.
#pragma once
#include <GLES3/gl3.h>
