// The engine's one whole-file reader. Every "read this file into memory" in the
// tree goes through it, so the checks live in one place: the path must name a
// regular file, and a read that ends before the file's size is a failure, never
// a short result handed back as the whole file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class FileReadFailure {
  None,
  Open,        // the file could not be opened (message: the system's reason)
  NotRegular,  // a directory, device or other non-file (message: "not a regular file")
  Read,        // a read error, or the file ended before its size (message: "short read")
};

struct FileReadError {
  FileReadFailure failure = FileReadFailure::None;
  std::string message;
};

// Reads the whole file into storage the caller provides once the size is known:
// `allocate(size)` returns room for exactly `size` bytes (it need not be
// zero-filled), and the read takes exactly that many bytes. False, with the reason in `error` when given, on any failure;
// `allocate` is not called when the file cannot be opened.
bool ReadWholeFile(const std::filesystem::path& path, const std::function<std::uint8_t*(std::size_t)>& allocate,
                   FileReadError* error = nullptr);

// Reads to the end of the file, past its stated size when it has grown (kernel
// files state a size of 0). `out` is left as it was on a failure.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, FileReadError* error = nullptr);
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   FileReadError* error = nullptr);

}  // namespace engine
