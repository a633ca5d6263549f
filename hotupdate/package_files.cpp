/*
 * Verifies, copies, flushes and removes package files with POSIX calls. Names from a manifest are
 * first checked as text, then contents are compared by MD5 or byte by byte, with whole packages
 * checked in parallel. Copies go through a SafeWriter, and a batch can be flushed to disk in one
 * step afterwards. Directory trees are renamed to a side name and deleted on a background thread,
 * one removal at a time, and a single shared Remover keeps track of it.
 */
#include "hotupdate/package_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/io/safe_write.h"
#include "foundation/md5.h"
#include "hotupdate/file_workers.h"
#include "resources/project_manifest.h"
#include "resources/res_kit_util.h"

namespace fs = std::filesystem;

namespace VDX::hotupdate {

namespace {
// The one removal running in the background, waited for before the next one
// and at exit. A child made by fork() does not have its parent's thread and
// does not wait for it.
struct Removal {
  std::mutex mutex;
  std::condition_variable cv;
  // Guarded by mutex. owner needs no lock, as it is set before the thread starts and not changed
  // later.
  bool done = true;
  pid_t owner = 0;
};

class Remover {
 public:
  ~Remover() { Wait(); }
  void Wait() {
    // The local copy keeps the mutex and the condition variable alive during the wait.
    std::shared_ptr<Removal> r = current_;
    if (!r || r->owner != ::getpid()) return;
    std::unique_lock<std::mutex> lock(r->mutex);
    r->cv.wait(lock, [&] { return r->done; });
  }
  // Call Wait first: current_ remembers one removal, so starting another over it would leave the
  // earlier one untracked.
  void Start(const fs::path& dir) {
    auto r = std::make_shared<Removal>();
    r->done = false;
    r->owner = ::getpid();
    try {
      std::thread([r, dir] {
        std::error_code ec;
        fs::remove_all(dir, ec);
        std::lock_guard<std::mutex> lock(r->mutex);
        // Set under the lock, so a waiter cannot miss the change between testing done and going to
        // sleep.
        r->done = true;
        r->cv.notify_all();
      }).detach();
      current_ = std::move(r);
    } catch (const std::system_error&) {
      // No thread could be created, so the tree is deleted here and the caller waits for it.
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  }

 private:
  std::shared_ptr<Removal> current_;
};

Remover& TheRemover() {
  static Remover remover;
  return remover;
}

fs::path AsideOf(const fs::path& dir) {
  fs::path aside = dir;
  // Appends to the last component, so "data/candy" becomes its sibling "data/candy.removing" and
  // the rename stays in one parent directory. dir must not end in a slash, or the side name would
  // lie inside it.
  aside += ".removing";
  return aside;
}

void AtomicMin(std::atomic<std::size_t>& a, std::size_t v) {
  std::size_t cur = a.load(std::memory_order_relaxed);
  // A failed exchange reloads cur, so the loop ends once v is stored or a smaller value is there:
  // 7 and 4 arriving in either order leave 4.
  while (v < cur && !a.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}
}  // namespace

// Returns root / name, or an empty path for a refused name. "maps/a.bin" passes; "a//b", "a/",
// "./a" and "../a" each contain a part that is refused. Only the text is examined, not the disk.
fs::path PathInside(const fs::path& root, const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return {};
  if (name.find('\0') != std::string::npos || name.find(':') != std::string::npos) return {};
  std::size_t start = 0;
  while (true) {
    std::size_t end = name.find('/', start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return {};
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return root / name;
}

// An empty result means the file could not be opened or read. An empty file still gets a digest.
std::string FileMd5(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  Md5Hasher hasher;
  // One buffer per thread: a fresh megabyte for every small file costs more
  // than hashing it.
  static thread_local std::vector<char> buf(256 << 10);
  while (true) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return {};
    }
    if (n == 0) break;
    hasher.Update(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return MD5::FormatMD5(hasher.Final());
}

bool CopyFileSafely(const fs::path& from, const fs::path& to, bool durable, std::string* error, std::string* md5) {
  int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = from.string() + ": " + std::strerror(errno);
    return false;
  }
  engine::SafeWriteOptions options;
  options.durable = durable;
  options.createParents = true;
  engine::SafeWriter writer(to, options);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // One large buffer per thread, kept: package files come by the hundred.
  static thread_local std::vector<char> buf(1 << 20);
  // Hashing the bytes as they are copied saves a second read of the source.
  std::optional<Md5Hasher> hasher;
  if (md5) hasher.emplace();
  bool readOk = true;
  while (writer.ok()) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      readOk = false;
      if (error) *error = from.string() + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    if (hasher) hasher->Update(buf.data(), static_cast<std::size_t>(n));
    writer.Write(buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Returning before Commit keeps a partly read file from being committed.
  if (!readOk) return false;
  if (!writer.Commit()) {
    if (error) *error = writer.error();
    return false;
  }
  if (md5) *md5 = MD5::FormatMD5(hasher->Final());
  return true;
}

// A digest found in known stands in for reading the file, which is then not looked up on disk at
// all. A null manifest or an empty file list counts as no match.
bool PackageFilesMatch(const ProjectManifest* manifest, const fs::path& root,
                       const std::map<std::string, std::string>* known) {
  if (!manifest || manifest->DataList.empty()) return false;
  const auto& files = manifest->DataList;
  enum : char { kUnknown, kGood, kBad, kUnread };
  // One char per file lets the workers write their own elements without a lock; vector<bool> would
  // pack neighbours into shared bytes.
  std::vector<char> verdict(files.size(), kUnknown);
  // Past the first bad file nothing counts: later files are skipped.
  std::atomic<std::size_t> firstBad{files.size()};
  ParallelFor(files.size(), [&](std::size_t i) {
    // Lower indexes are still checked, so the lowest bad file wins: if 8 fails first and 3 fails
    // later, firstBad ends at 3.
    if (i > firstBad.load(std::memory_order_relaxed)) return;
    const FileData& file = files[i];
    bool good = ResKitUtil::IsSafeRelativeName(file.Name);
    if (good) {
      if (known) {
        if (auto it = known->find(file.Name); it != known->end()) {
          verdict[i] = it->second == file.Md5 ? kGood : kBad;
          if (verdict[i] == kBad) AtomicMin(firstBad, i);
          return;
        }
      }
      const fs::path path = root / file.Name;
      std::error_code ec;
      good = fs::is_regular_file(path, ec);
      if (good) {
        const std::string digest = FileMd5(path);
        if (digest.empty()) {
          verdict[i] = kUnread;
          AtomicMin(firstBad, i);
          return;
        }
        good = digest == file.Md5;
      }
    }
    verdict[i] = good ? kGood : kBad;
    if (!good) AtomicMin(firstBad, i);
  });
  const std::size_t bad = firstBad.load();
  if (bad == files.size()) return true;
  // The reader's own message for a file that is there but cannot be read.
  if (verdict[bad] == kUnread) MD5::BuildFileMd5((root / files[bad].Name).string());
  return false;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto size = fs::file_size(a, ec);
  if (ec || fs::file_size(b, ec) != size || ec) return false;
  int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  static thread_local std::vector<char> ba(128 << 10), bb(128 << 10);
  while (same) {
    ssize_t n = ::read(fa, ba.data(), ba.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The first file has ended, so the second must end here too; this catches one that grew
      // after the sizes were compared.
      same = n == 0 && ::read(fb, bb.data(), 1) == 0;
      break;
    }
    std::size_t got = 0;
    // read may return less than asked, so the second buffer is filled up to n before comparing.
    while (got < static_cast<std::size_t>(n)) {
      ssize_t m = ::read(fb, bb.data() + got, static_cast<std::size_t>(n) - got);
      if (m < 0 && errno == EINTR) continue;
      if (m <= 0) break;
      got += static_cast<std::size_t>(m);
    }
    same = got == static_cast<std::size_t>(n) && std::memcmp(ba.data(), bb.data(), got) == 0;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

namespace {
bool SyncOne(const fs::path& path, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok && error) *error = path.string() + ": " + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
}
}  // namespace

// syncfs flushes the whole file system that holds root, so the files must be on that one. If it
// fails, each file is synced by itself, using only the first path of each pair.
bool SyncFiles(const fs::path& root, const std::vector<std::pair<fs::path, fs::path>>& files, std::string* error) {
#if defined(__linux__) && (!defined(__ANDROID__) || __ANDROID_API__ >= 28)
  // One flush for the whole batch instead of a journal commit per file.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    if (ok) return true;
  }
#endif
  for (const auto& f : files)
    if (!SyncOne(f.first, error)) return false;
  return true;
}

void RemoveTreeAside(const fs::path& dir) {
  const fs::path aside = AsideOf(dir);
  Remover& remover = TheRemover();
  // The side name must be free before the rename, since a directory cannot be renamed onto one
  // that has content. After the rename dir is free for reuse while the deletion goes on.
  remover.Wait();
  std::error_code ec;
  if (fs::exists(aside, ec)) fs::remove_all(aside, ec);
  if (!fs::exists(dir, ec)) return;
  fs::rename(dir, aside, ec);
  // If the rename fails, the tree is deleted in place before returning.
  if (ec) {
    fs::remove_all(dir, ec);
    return;
  }
  remover.Start(aside);
}

void RemoveLeftoverAside(const fs::path& dir) {
  const fs::path aside = AsideOf(dir);
  std::error_code ec;
  if (!fs::exists(aside, ec)) return;
  Remover& remover = TheRemover();
  remover.Wait();
  // Checked again because the wait may have just finished removing that very directory.
  if (fs::exists(aside, ec)) remover.Start(aside);
}

// Syncing a file does not cover its directory entry; after a create or rename the directory needs
// its own fsync.
bool SyncDirectory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace VDX::hotupdate
