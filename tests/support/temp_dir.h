// A fresh directory under the system's temporary folder, unique to this test
// (mkdtemp), removed with everything in it when the object goes.
#pragma once
#include <filesystem>
#include <string>

namespace vdxtest {

// A prefix that carries this process's id ("<prefix>-<pid>"): a program that
// may be interrupted before its TempDirs go (a benchmark stopped with ^C)
// names them so, and RemoveStaleTempDirs(prefix) at its next start removes
// those of processes that no longer run, never one in use.
std::string ProcessPrefix(const std::string& prefix);
void RemoveStaleTempDirs(const std::string& prefix);

class TempDir {
 public:
  // `prefix` names the directory for whoever looks at /tmp: "vdx-<prefix>-XXXXXX".
  explicit TempDir(const std::string& prefix = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  // The path of `name` inside, as text (what most APIs under test take).
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Writes `bytes` to `relative` inside, creating its folders; returns the path.
  std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
  // The whole file, or empty when it is missing.
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace vdxtest
