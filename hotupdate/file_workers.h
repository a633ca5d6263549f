// Worker threads for the file work of the hot update: digests of many files
// at once, and downloads written and digested behind the transfer. The frame
// thread keeps every decision, log line and callback; the workers only read,
// write and hash, and report back through plain results.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VDX::hotupdate {

// Runs fn(0) .. fn(count - 1) on up to a few threads (the caller's among them)
// and returns when all have run. Each index runs once; the order is not fixed,
// so fn must only touch its own result slot.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& fn);

// Writes one file and digests its bytes (MD5) on a worker thread, so that the
// thread receiving the bytes only copies them. At most a few MiB wait at any
// time: Write() waits for the worker beyond that, so memory stays bounded
// whatever the file size.
class DigestingFileWriter {
 public:
  DigestingFileWriter();
  ~DigestingFileWriter();  // waits for the worker; the file is closed
  DigestingFileWriter(const DigestingFileWriter&) = delete;
  DigestingFileWriter& operator=(const DigestingFileWriter&) = delete;

  // Opens `path` with open(2) `flags` (O_CLOEXEC is added). With `prefix` > 0
  // the first `prefix` bytes already in the file are digested first (a resumed
  // transfer appends to them); the file must then be opened for reading too.
  bool Open(const std::string& path, int flags, std::uint64_t prefix, std::string* error);
  // The same, but the file is opened on the worker with the first bytes (the
  // receiving thread makes no file-system call); an open that fails is
  // reported by error() once settled.
  void OpenLater(const std::string& path, int flags, std::uint64_t prefix);
  bool isOpen() const;
  // Once the file is written and closed without an error, the worker renames
  // it to `target` (set before Close()), then removes `alsoRemove` if given
  // and there (a record that no longer belongs to the file). After Settled():
  // whether it renamed, and otherwise why the rename failed (empty when none
  // was asked for or the writing failed).
  void RenameWhenDone(std::string target, std::string alsoRemove = {});
  bool renamed() const;
  std::string renameError() const;
  // Queues bytes. Does nothing once a write has failed.
  void Write(const char* data, std::size_t size);
  // No more bytes: the rest is written and the file closed (close checked) on
  // the worker. Returns at once.
  void Close();
  // Called once on the worker right after the file settles (a frame loop
  // waiting for it is woken). Set before Close(); only while the file is open.
  void SetOnSettled(std::function<void()> onSettled);
  // Whether the worker is done with the file (closed, or never opened).
  bool Settled() const;
  // Waits until Settled().
  void Wait() const;
  // After Settled(): empty, or what failed ("<path>: <reason>").
  std::string error() const;
  // After Settled() without an error: MD5 of the whole file as 32 hex digits.
  std::string Md5() const;

  struct State;

 private:
  void Submit(bool closing);
  std::shared_ptr<State> state_;
  std::vector<char> buffer_;  // the piece being filled on the caller's side
};

}  // namespace VDX::hotupdate
