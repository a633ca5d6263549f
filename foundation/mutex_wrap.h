// A named system-wide lock used as a single-instance guard. It is an exclusive
// flock(2) on a file in the user's runtime directory, so a second holder (another
// process, or a second Create here) is refused while it is held, and the kernel
// releases it when the holding process ends, however it ends.
#pragma once
#include <memory>
#include <string>

#include "foundation/types.h"

namespace VDX {

class MutexWrap {
 public:
  // Null for a null, empty or white-space id, and when the lock is already held.
  static std::unique_ptr<MutexWrap> Create(const NullableString& id);
  // The lock file that stands for `id` (any text maps to one file name inside the
  // runtime directory).
  static std::string LockFilePath(const std::string& id);

  ~MutexWrap();
  MutexWrap(const MutexWrap&) = delete;
  MutexWrap& operator=(const MutexWrap&) = delete;

  // Releases the lock and closes the handle.
  void Close();
  // Closes the handle without an explicit release (the lock goes with the handle).
  void Relase();
  // Whether this wrapper still has its handle.
  bool IsHeld() const { return mutex >= 0; }

  // The lock file's descriptor, or -1.
  int mutex = -1;

 private:
  MutexWrap() = default;
};

}  // namespace VDX
