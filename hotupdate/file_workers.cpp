#include "hotupdate/file_workers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "foundation/md5.h"

namespace VDX::hotupdate {

namespace {

// Threads a batch of file digests uses at most: past four, a phone's storage
// and memory bus, not its cores, set the pace.
constexpr std::size_t kMaxBatchThreads = 4;
// Fewer files than this per thread are not worth a thread's start.
constexpr std::size_t kMinFilesPerThread = 8;
// A download's bytes go to its worker in pieces of this size...
constexpr std::size_t kPiece = 256u << 10;
// ...and at most this much waits for the worker per file.
constexpr std::size_t kMaxPending = 4u << 20;

// Two long-lived threads for the downloads' files (two transfers run at once).
// A child made by fork() has none of its parent's threads: it gets its own.
class WriterThreads {
 public:
  static WriterThreads& Get() {
    static std::mutex guard;
    static WriterThreads* threads = nullptr;
    std::lock_guard<std::mutex> lock(guard);
    if (!threads || threads->owner_ != ::getpid()) threads = new WriterThreads();  // never torn down: idle at exit
    return *threads;
  }

  void Post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
  }

  std::vector<char> TakeBuffer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) {
      std::vector<char> b;
      b.reserve(kPiece);
      return b;
    }
    auto b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }
  void ReturnBuffer(std::vector<char> b) {
    b.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // Reused pieces are warm pages; fresh ones cost a fault per page.
    if (spare_.size() < 2 * kMaxPending / kPiece) spare_.push_back(std::move(b));
  }

 private:
  WriterThreads() : owner_(::getpid()) {
    for (int i = 0; i < 2; ++i) std::thread([this] { Run(); }).detach();
  }
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  pid_t owner_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::vector<char>> spare_;
};

}  // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& fn) {
  const std::size_t hw = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min({kMaxBatchThreads, hw, count / kMinFilesPerThread});
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(i);
  };
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the others (and this one) do the work
    }
  }
  run();
  for (auto& h : helpers) h.join();
}

struct DigestingFileWriter::State {
  std::mutex mutex;
  mutable std::condition_variable cv;
  std::deque<std::vector<char>> queue;
  std::size_t pendingBytes = 0;
  bool draining = false;
  bool closing = false;
  bool settled = true;
  std::atomic<bool> failed{false};
  // The threads that drain it (never the process-wide accessor from a worker:
  // a fork() while a worker held its lock would leave the child stuck).
  WriterThreads* threads = nullptr;
  // Set before the first piece is queued, then touched only by the one
  // thread draining.
  int fd = -1;
  int openFlags = -1;  // >= 0: the file is still to be opened with these
  std::string renameTo;
  std::string removeAfterRename;
  bool renamed = false;
  std::string renameError;
  std::uint64_t prefix = 0;
  std::string path;
  std::string error;
  std::string md5;
  Md5Hasher hasher;
  std::function<void()> onSettled;  // guarded by mutex

  void Fail(int err) {
    error = path + ": " + std::strerror(err);
    failed = true;
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  bool EnsureOpen() {
    if (openFlags < 0) return fd >= 0;
    const int flags = openFlags;
    openFlags = -1;
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
      Fail(errno);
      return false;
    }
    return true;
  }

  void HashPrefix() {
    std::vector<char> b(kPiece);
    std::uint64_t at = 0;
    while (at < prefix && !failed) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(b.size(), prefix - at));
      ssize_t n = ::pread(fd, b.data(), want, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Fail(n < 0 ? errno : EIO);
        return;
      }
      hasher.Update(b.data(), static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
    }
    prefix = 0;
  }

  void Process(const std::vector<char>& piece) {
    if (failed || !EnsureOpen()) return;
    if (prefix > 0) HashPrefix();
    if (failed || fd < 0) return;
    const char* p = piece.data();
    std::size_t left = piece.size();
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Fail(errno);
        return;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    hasher.Update(piece.data(), piece.size());
  }

  void Finish() {
    if (!failed) EnsureOpen();
    if (prefix > 0 && fd >= 0) HashPrefix();
    if (fd >= 0) {
      const int rc = ::close(fd);
      fd = -1;
      if (rc != 0 && !failed) Fail(errno);
    }
    if (failed) return;
    md5 = MD5::FormatMD5(hasher.Final());
    if (renameTo.empty()) return;
    if (::rename(path.c_str(), renameTo.c_str()) == 0) {
      renamed = true;
      if (!removeAfterRename.empty()) ::unlink(removeAfterRename.c_str());
    } else {
      renameError = std::error_code(errno, std::system_category()).message();
    }
  }

  // Runs on a writer thread; one drainer at a time works through the queue.
  void Drain() {
    std::function<void()> settledNow;
    {
      std::unique_lock<std::mutex> lock(mutex);
      DrainLocked(lock, settledNow);
    }
    if (settledNow) settledNow();
  }

  void DrainLocked(std::unique_lock<std::mutex>& lock, std::function<void()>& settledNow) {
    if (draining) return;
    draining = true;
    for (;;) {
      if (!queue.empty()) {
        auto piece = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        Process(piece);
        const std::size_t size = piece.size();
        threads->ReturnBuffer(std::move(piece));
        lock.lock();
        pendingBytes -= size;
        cv.notify_all();
        continue;
      }
      if (closing && !settled) {
        lock.unlock();
        Finish();
        lock.lock();
        settled = true;
        settledNow = std::move(onSettled);
        onSettled = nullptr;
        cv.notify_all();
      }
      break;
    }
    draining = false;
  }
};

DigestingFileWriter::DigestingFileWriter() : state_(std::make_shared<State>()) {}

DigestingFileWriter::~DigestingFileWriter() {
  if (!Settled()) {
    Close();
    Wait();
  }
  if (buffer_.capacity() > 0 && state_->threads) state_->threads->ReturnBuffer(std::move(buffer_));
}

bool DigestingFileWriter::Open(const std::string& path, int flags, std::uint64_t prefix, std::string* error) {
  auto& s = *state_;
  s.path = path;
  s.fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (s.fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  s.prefix = prefix;
  s.settled = false;
  s.threads = &WriterThreads::Get();
  buffer_ = s.threads->TakeBuffer();
  return true;
}

void DigestingFileWriter::OpenLater(const std::string& path, int flags, std::uint64_t prefix) {
  auto& s = *state_;
  s.path = path;
  s.openFlags = flags;
  s.prefix = prefix;
  s.settled = false;
  s.threads = &WriterThreads::Get();
  buffer_ = s.threads->TakeBuffer();
}

void DigestingFileWriter::RenameWhenDone(std::string target, std::string alsoRemove) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->settled || state_->closing) return;
  state_->renameTo = std::move(target);
  state_->removeAfterRename = std::move(alsoRemove);
}

bool DigestingFileWriter::renamed() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->settled && state_->renamed;
}

std::string DigestingFileWriter::renameError() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->settled ? state_->renameError : std::string();
}

bool DigestingFileWriter::isOpen() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return !state_->settled && !state_->closing;
}

void DigestingFileWriter::Write(const char* data, std::size_t size) {
  if (!state_->threads || state_->failed.load(std::memory_order_relaxed)) return;  // not open, or failed
  while (size > 0) {
    const std::size_t room = kPiece - buffer_.size();
    const std::size_t take = std::min(room, size);
    buffer_.insert(buffer_.end(), data, data + take);
    data += take;
    size -= take;
    if (buffer_.size() == kPiece) Submit(false);
  }
}

void DigestingFileWriter::Close() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->settled || state_->closing) return;
  }
  Submit(true);
}

void DigestingFileWriter::Submit(bool closing) {
  auto s = state_;
  {
    std::unique_lock<std::mutex> lock(s->mutex);
    // Bounded: a transfer faster than the disk and the digest waits here.
    s->cv.wait(lock, [&] { return s->pendingBytes < kMaxPending || s->failed; });
    if (!buffer_.empty()) {
      s->pendingBytes += buffer_.size();
      s->queue.push_back(std::move(buffer_));
      buffer_ = closing ? std::vector<char>() : s->threads->TakeBuffer();
    }
    if (closing) s->closing = true;
  }
  s->threads->Post([s] { s->Drain(); });
}

void DigestingFileWriter::SetOnSettled(std::function<void()> onSettled) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->settled) state_->onSettled = std::move(onSettled);
}

bool DigestingFileWriter::Settled() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->settled;
}

void DigestingFileWriter::Wait() const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->settled; });
}

std::string DigestingFileWriter::error() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->settled ? state_->error : std::string();
}

std::string DigestingFileWriter::Md5() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->settled ? state_->md5 : std::string();
}

}  // namespace VDX::hotupdate
