#include "foundation/support/temp_dir.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vdxtest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vdx-foundation-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    if (output) output->append(buf, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

LogCapture::LogCapture() {
  engine::Debug::SetMainThread();
  stderrWas_ = engine::Debug::StderrEnabled();
  engine::Debug::SetStderrEnabled(false);
  token_ = engine::Debug::AddLogHandler(
      [this](const std::string& condition, const std::string&, engine::LogType type) {
        lines_.push_back({type, condition});
      });
}

LogCapture::~LogCapture() {
  engine::Debug::RemoveLogHandler(token_);
  engine::Debug::SetStderrEnabled(stderrWas_);
}

}  // namespace vdxtest
