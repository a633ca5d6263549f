// Collects what reaches the engine log while a test runs (the shared capture).
#pragma once
#include "tests/support/log_capture.h"

namespace seedtest {
using vdxtest::LogCapture;
using vdxtest::LogLine;
}  // namespace seedtest
