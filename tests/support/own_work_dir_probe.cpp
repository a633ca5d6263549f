// Started by the working-directory test: built with own_work_dir.cpp as every
// test binary is, it writes relative to its working directory and prints it.
#include <cstdio>
#include <filesystem>
#include <fstream>

int main() {
  std::filesystem::create_directories("Persistent");
  std::ofstream("Persistent/player_prefs.db") << "x";
  std::printf("cwd=%s\n", std::filesystem::current_path().c_str());
  return 0;
}
