// Test helpers of the foundation suite: file shortcuts and running a command,
// beside the shared temporary directory and log capture.
#pragma once
#include <string>

#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace vdxtest {

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& data);
// Runs a shell command, returns its exit status and (optionally) its output.
int RunCommand(const std::string& command, std::string* output = nullptr);

}  // namespace vdxtest
