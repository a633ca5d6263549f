// The command lines of `seedtool solve` and `seedtool winnable`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace seedtool {

class SolveCommands {
 public:
  explicit SolveCommands(CLI::App& app);
  bool Chosen() const { return *solve_ || *winnable_; }
  // Runs the chosen command; returns its exit status.
  int Run() const;

 private:
  CLI::App* solve_;
  CLI::App* winnable_;
  int draw_ = 3;
  std::uint64_t maxStates_;
  double maxSeconds_ = 0;
  unsigned jobs_ = 0;
  bool moves_ = false;
  std::string table_;
  std::vector<std::string> deals_;
  std::int64_t from_ = 1;
  std::int64_t count_ = 0;
};

}  // namespace seedtool
