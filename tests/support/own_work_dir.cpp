// Compiled into every test binary (vdx_add_test_suite): the binary works in a
// fresh directory under the system's temporary folder, removed when it exits.
// Code that writes relative to the working directory (the persistent data path
// without a player is "Persistent") then leaves nothing in the tree, however
// and from wherever the binary is started.
#include <errno.h>  // program_invocation_short_name
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnWorkDir {
 public:
  OwnWorkDir() {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    // Named after the binary: a directory left by one that crashed says whose it is.
    std::string pattern =
        ((ec ? std::filesystem::path("/tmp") : tmp) / ("vdx-work-" + std::string(program_invocation_short_name) + "-XXXXXX"))
            .string();
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) {
      std::fprintf(stderr, "test working directory %s: %s\n", pattern.c_str(), std::strerror(errno));
      return;
    }
    path_ = pattern;
    owner_ = ::getpid();
  }
  ~OwnWorkDir() {
    // A forked child that exits normally runs this too: only the process that
    // made the directory removes it.
    if (path_.empty() || ::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
  pid_t owner_ = 0;
};

OwnWorkDir gOwnWorkDir;

}  // namespace
