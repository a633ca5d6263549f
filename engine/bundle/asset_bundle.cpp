/*
 * Parsed bundle data becomes a live AssetBundle whose entries are decoded on demand and cached.
 * Synchronous loads parse and then pass through Open, which refuses a second bundle of the same
 * name and puts the new one in the shared loaded list. Asynchronous loads are queued in
 * BundleSystem, whose EarlyUpdate works through them and ends at the same Open. Asset loads go
 * through Materialize, and a decoder may re-enter it through BundleDecodeContext to fetch what it
 * depends on. Unload empties the bundle and takes it off the list.
 */
#include "engine/bundle/asset_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/assets/asset_kind.h"
#include "engine/assets/assets.h"
#include "engine/assets/bundle_assets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/io/file_read.h"

namespace engine {

namespace {

// Loaded bundles in load order. Main thread only.
std::vector<std::shared_ptr<AssetBundle>>& Loaded() {
  static std::vector<std::shared_ptr<AssetBundle>> list;
  return list;
}

// Erasing may drop the last reference to the bundle, so Unload holds one of its own across this
// call.
void RemoveLoaded(const AssetBundle* b) {
  auto& l = Loaded();
  l.erase(std::remove_if(l.begin(), l.end(), [b](const auto& p) { return p.get() == b; }), l.end());
}

// A bundle's assets as seen by a decoder: a sprite finds its texture here.
class BundleDecodeContext : public AssetDecodeContext {
 public:
  explicit BundleDecodeContext(AssetBundle& bundle) : bundle_(bundle) {}
  // Runs inside a decode, so Materialize is re-entered and may resize or fill the object table
  // before the outer decode returns.
  std::shared_ptr<Object> LoadDependency(const std::string& name, const ObjectType* type) override {
    return bundle_.LoadAsset(name, type);
  }
  std::string Origin(const std::string& assetName) const override { return bundle_.bundleName() + ":" + assetName; }

 private:
  AssetBundle& bundle_;
};

std::shared_ptr<AssetBundle> OpenOrLog(std::shared_ptr<const BundleData> data, const std::string& source) {
  std::string err;
  auto b = AssetBundle::Open(std::move(data), &err);
  if (!b) Debug::LogError("The AssetBundle '" + source + "' can't be loaded: " + err);
  return b;
}

}  // namespace

// ---- requests ----

struct AssetBundleCreateRequest::FileRead {
  std::string path;
  // Stays -1 until EarlyUpdate opens the file on the request's first turn; the destructor closes
  // whatever was opened.
  int fd = -1;
  std::shared_ptr<ByteBlock> block;
  std::size_t got = 0;
  ~FileRead() {
    if (fd >= 0) ::close(fd);
  }
};

// Result and error are stored before Complete so that completion handlers can read them. Clearing
// read_ also marks a file request as done: EarlyUpdate skips requests without one.
void AssetBundleCreateRequest::Finish(std::shared_ptr<AssetBundle> b, std::string error) {
  bundle_ = std::move(b);
  error_ = std::move(error);
  read_.reset();
  Complete();
}

// ---- AssetBundle ----

AssetBundle::AssetBundle(std::shared_ptr<const BundleData> data) : data_(std::move(data)) {
  if (data_) set_name(data_->name);
}

AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::Open(std::shared_ptr<const BundleData> data, std::string* error) {
  if (!data) {
    if (error) *error = "no data";
    return nullptr;
  }
  // Names must be unique among loaded bundles because FindLoaded looks them up by name and returns
  // the first match.
  if (FindLoaded(data->name)) {
    if (error) *error = "another AssetBundle with the same name is already loaded: " + data->name;
    return nullptr;
  }
  // Loaded bundles belong to the running player: its bundle system unloads them
  // when the player shuts down, so a later player can load them again.
  if (Player* player = Player::Current()) player->GetSystem<BundleSystem>();
  auto b = std::make_shared<AssetBundle>(std::move(data));
  b->loaded_ = true;
  Loaded().push_back(b);
  return b;
}

// The loaded list owns the bundle, so the raw pointer returned is good until the bundle is
// unloaded or destroyed.
AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
  std::shared_ptr<ByteBlock> block;
  FileReadError readError;
  if (!ReadWholeFile(
          path,
          [&block](std::size_t n) {
            // The reader asks for a buffer once it knows the size, so the file lands directly in
            // the block that the bundle data is parsed from.
            block = ByteBlock::Allocate(n);
            return block->mutableData();
          },
          &readError)) {
    Debug::LogError("Unable to open archive file: " + path + " (" + readError.message + ")");
    return nullptr;
  }
  std::string err;
  auto data = ParseBundle(std::move(block), &err);
  if (!data) {
    Debug::LogError("Failed to read data for the AssetBundle '" + path + "': " + err);
    return nullptr;
  }
  return OpenOrLog(std::move(data), path).get();
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes) {
  std::string err;
  auto data = ParseBundle(ByteBlock::Copy(bytes.data(), bytes.size()), &err);
  if (!data) {
    Debug::LogError("Failed to read data for the AssetBundle from memory: " + err);
    return nullptr;
  }
  // Copied out because data is moved away in the next call, which still needs the name for its
  // message.
  std::string name = data->name;
  return OpenOrLog(std::move(data), name).get();
}

// Nothing is opened here; a bad path shows up later, as a failed request in EarlyUpdate.
AssetBundleCreateRequestPtr AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto req = std::make_shared<AssetBundleCreateRequest>();
  auto read = std::make_shared<AssetBundleCreateRequest::FileRead>();
  read->path = path;
  req->read_ = read;
  BundleSystem::Current().AddCreate(req);
  return req;
}

AssetBundleCreateRequestPtr AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
  auto req = std::make_shared<AssetBundleCreateRequest>();
  auto block = ByteBlock::Copy(bytes.data(), bytes.size());
  // Held weakly: if the caller drops the request before the step runs, the step ends without
  // opening a bundle. Returning true tells EarlyUpdate that the step is finished.
  std::weak_ptr<AssetBundleCreateRequest> weak = req;
  BundleSystem::Current().AddStep([weak, block]() {
    auto r = weak.lock();
    if (!r) return true;
    std::string err;
    auto data = ParseBundle(block, &err);
    if (!data) {
      Debug::LogError("Failed to read data for the AssetBundle from memory: " + err);
      r->Finish(nullptr, err);
      return true;
    }
    std::string name = data->name;
    auto b = Open(std::move(data), &err);
    if (!b) Debug::LogError("The AssetBundle '" + name + "' can't be loaded: " + err);
    r->Finish(b, b ? std::string() : err);
    return true;
  });
  return req;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (const auto& b : Loaded()) out.push_back(b.get());
  return out;
}

std::shared_ptr<AssetBundle> AssetBundle::FindLoaded(const std::string& bundleName) {
  for (const auto& b : Loaded())
    if (b->data_ && b->data_->name == bundleName) return b;
  return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Unload erases from the loaded list, so the loop walks a copy, which also keeps the bundles
  // alive meanwhile.
  auto copy = Loaded();
  for (auto& b : copy) b->Unload(unloadAllObjects);
}

const std::string& AssetBundle::bundleName() const {
  // Gives the returned reference something to point at once Unload has dropped data_.
  static const std::string empty;
  return data_ ? data_->name : empty;
}

const std::vector<std::string>& AssetBundle::GetAllDependencies() const {
  static const std::vector<std::string> empty;
  return data_ ? data_->dependencies : empty;
}

// Entries of different kinds may share a name, which is listed once, at its first position: a
// texture and a sprite both called "hero" give one "hero".
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  if (!data_) return out;
  for (const auto& e : data_->entries)
    if (e.kind != AssetKind::Scene && std::find(out.begin(), out.end(), e.name) == out.end()) out.push_back(e.name);
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  if (!data_) return out;
  for (const auto& e : data_->entries)
    if (e.kind == AssetKind::Scene) out.push_back(e.name);
  return out;
}

bool AssetBundle::Contains(std::string_view assetName) const { return data_ && data_->Find(assetName) != nullptr; }

bool AssetBundle::isStreamedSceneAssetBundle() const {
  // Without this an empty bundle would pass the loop and count as a scene bundle.
  if (!data_ || data_->entries.empty()) return false;
  for (const auto& e : data_->entries)
    if (e.kind != AssetKind::Scene) return false;
  return true;
}

// Returns the cached object of an entry or decodes it now. Callers check data_ first and pass an
// index within its entries. Null means failure, already logged on the first attempt.
std::shared_ptr<Object> AssetBundle::Materialize(std::size_t index) {
  if (objects_.size() != data_->entries.size()) objects_.resize(data_->entries.size());
  if (std::shared_ptr<Object>& held = objects_[index]) {
    if (!IsNull(held.get())) return held;
    held.reset();  // destroyed by someone else: decode again
    // Keeps objectCount_ equal to the number of filled slots.
    --objectCount_;
  }
  // A lasting failure is neither retried nor logged again until Unload clears the record.
  if (failed_.count(index)) return nullptr;
  const BundleEntry& e = data_->entries[index];
  std::string_view payload;
  std::string err;
  if (!data_->Payload(e, payload, &err)) {
    const std::string line = "AssetBundle '" + data_->name + "': " + err;
    Debug::LogError(line);
    failed_[index] = line;
    return nullptr;
  }
  std::shared_ptr<Object> obj;
  // Only what the stored bytes decide is kept as failed: not a kind missing
  // now that may be registered later, nor running out of memory.
  bool lasting = false;
  try {
    if (const AssetKindInfo* kind = FindAssetKind(e.kind)) {
      BundleDecodeContext context(*this);
      // Set only once a decoder is found, so an unknown kind can be tried again. From here a null
      // result or an ordinary exception is remembered; bad_alloc resets the flag.
      lasting = true;
      obj = kind->decode(payload, e.name, context, err);
    }
  } catch (const std::bad_alloc&) {
    err = "out of memory";
    lasting = false;
    obj.reset();
  } catch (const std::exception& ex) {
    err = ex.what();
    obj.reset();
  }
  if (!obj) {
    const std::string line = "AssetBundle '" + data_->name + "': cannot decode " + AssetKindName(e.kind) + " '" +
                             e.name + "'" + (err.empty() ? std::string() : ": " + err);
    Debug::LogError(line);
    if (lasting) failed_[index] = line;
    return nullptr;
  }
  obj->set_name(e.name);
  // Decoding a sprite or atlas loads its texture first, which may have sized the
  // table already; the slot is empty, whatever happened meanwhile, unless the
  // same entry was decoded inside this decode.
  if (objects_.size() != data_->entries.size()) objects_.resize(data_->entries.size());
  if (!objects_[index]) ++objectCount_;
  objects_[index] = obj;
  return obj;
}

// Gives the first recorded failure among entries of that name. The text is empty when there is
// none, when the failure was not a lasting one, or after Unload.
std::string AssetBundle::LoadError(const std::string& name) const {
  if (!data_) return {};
  for (std::size_t i = data_->FirstIndexOf(name); i != BundleData::npos; i = data_->NextIndexOf(i))
    if (auto it = failed_.find(i); it != failed_.end()) return it->second;
  return {};
}

std::shared_ptr<Object> AssetBundle::LoadAsset(const std::string& name, const ObjectType* type) {
  if (!loaded_ || !data_) return nullptr;
  for (std::size_t i = data_->FirstIndexOf(name); i != BundleData::npos; i = data_->NextIndexOf(i)) {
    const BundleEntry& e = data_->entries[i];
    if (e.kind == AssetKind::Scene) continue;
    if (type && !type->IsAssignableFrom(ObjectTypeOfKind(e.kind))) continue;
    // The first entry that fits name and type decides: if it fails to decode, later entries of the
    // same name are not tried. A null type accepts any kind but scenes.
    return Materialize(i);
  }
  return nullptr;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(const ObjectType* type) {
  std::vector<std::shared_ptr<Object>> out;
  if (!loaded_ || !data_) return out;
  for (std::size_t i = 0; i < data_->entries.size(); ++i) {
    const BundleEntry& e = data_->entries[i];
    if (e.kind == AssetKind::Scene) continue;
    if (type && !type->IsAssignableFrom(ObjectTypeOfKind(e.kind))) continue;
    // Entries that fail are left out, so the result can be shorter than the list of matching
    // entries.
    if (auto o = Materialize(i)) out.push_back(std::move(o));
  }
  return out;
}

AssetBundleRequestPtr AssetBundle::LoadAssetAsync(const std::string& name, const ObjectType* type) {
  auto req = std::make_shared<AssetBundleRequest>();
  // Neither the bundle nor the request is kept alive by the queued load. A dropped request cancels
  // it, and a bundle gone by then finishes the request with null.
  std::weak_ptr<AssetBundle> self = std::static_pointer_cast<AssetBundle>(shared_from_this());
  std::weak_ptr<AssetBundleRequest> weak = req;
  BundleSystem::Current().AddAssetLoad([self, weak, name, type]() {
    auto r = weak.lock();
    if (!r) return;
    auto b = self.lock();
    r->Finish(b && !b->IsDestroyed() ? b->LoadAsset(name, type) : nullptr);
  });
  return req;
}

AssetBundleRequestPtr AssetBundle::LoadAllAssetsAsync(const ObjectType* type) {
  auto req = std::make_shared<AssetBundleRequest>();
  std::weak_ptr<AssetBundle> self = std::static_pointer_cast<AssetBundle>(shared_from_this());
  std::weak_ptr<AssetBundleRequest> weak = req;
  BundleSystem::Current().AddAssetLoad([self, weak, type]() {
    auto r = weak.lock();
    if (!r) return;
    auto b = self.lock();
    // Filled before Finish so that handlers see the whole list; the single result is its first
    // asset, or null when nothing loaded.
    if (b && !b->IsDestroyed()) r->allAssets = b->LoadAllAssets(type);
    r->Finish(r->allAssets.empty() ? nullptr : r->allAssets.front());
  });
  return req;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (!loaded_) return;
  // Cleared first, so loads attempted while assets are being destroyed return null, and
  // OnDestroyNow finds its cleanup already done.
  loaded_ = false;
  auto keepAlive = shared_from_this();  // the loaded list may hold the last reference
  // Moved to a local so that code run by the destruction below meets an empty table. With false,
  // the bundle just drops its references, and assets held elsewhere live on.
  auto objects = std::move(objects_);
  objects_.clear();
  objectCount_ = 0;
  failed_.clear();
  if (unloadAllLoadedObjects) {
    for (auto& o : objects)
      if (o && !o->IsDestroyed()) Object::DestroyImmediate(o.get());
  }
  data_.reset();
  RemoveLoaded(this);
  Object::DestroyImmediate(this);
}

// Covers a bundle destroyed without Unload: its assets are released but not destroyed.
void AssetBundle::OnDestroyNow() {
  if (loaded_) {
    loaded_ = false;
    objects_.clear();
    objectCount_ = 0;
    failed_.clear();
    data_.reset();
    RemoveLoaded(this);
  }
  Object::OnDestroyNow();
}

// ---- BundleSystem ----

BundleSystem& BundleSystem::Current() { return Player::Require().GetSystem<BundleSystem>(); }

// Runs file reads, then asset loads, then other steps, so an asset load queued by a handler of a
// finished file read still runs this frame.
void BundleSystem::EarlyUpdate() {
  // File reads: one slice per request per frame.
  auto creates = creates_;
  std::vector<AssetBundleCreateRequestPtr> still;
  for (auto& req : creates) {
    auto read = req->read_;
    if (!read) continue;
    std::string err;
    if (read->fd < 0) {
      read->fd = ::open(read->path.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      if (read->fd < 0 || ::fstat(read->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = read->fd < 0 ? std::strerror(errno) : "not a regular file";
        Debug::LogError("Unable to open archive file: " + read->path + " (" + err + ")");
        req->Finish(nullptr, err);
        continue;
      }
      read->block = ByteBlock::Allocate(static_cast<std::size_t>(st.st_size));
    }
    // The block's size was fixed when the file was opened. With a slice of 4 bytes, a 10-byte file
    // would take three frames: 4, 4, then 2.
    std::size_t want = std::min(kReadSlice, read->block->size() - read->got);
    while (want > 0) {
      ssize_t n = ::read(read->fd, read->block->mutableData() + read->got, want);
      if (n < 0 && errno == EINTR) continue;
      // End of file or an error leaves want above zero, which is reported below as a short read.
      if (n <= 0) break;
      read->got += static_cast<std::size_t>(n);
      want -= static_cast<std::size_t>(n);
    }
    if (want > 0) {
      Debug::LogError("Unable to read archive file: " + read->path + " (short read)");
      req->Finish(nullptr, "short read");
      continue;
    }
    if (read->got < read->block->size()) {
      // Reading counts for nine tenths, leaving the rest for parsing and opening: 4 of 10 bytes
      // gives 0.36.
      req->SetProgress(static_cast<float>(read->got) / static_cast<float>(read->block->size()) * 0.9f);
      still.push_back(req);
      continue;
    }
    auto data = ParseBundle(read->block, &err);
    if (!data) {
      Debug::LogError("Failed to read data for the AssetBundle '" + read->path + "': " + err);
      req->Finish(nullptr, err);
      continue;
    }
    auto b = AssetBundle::Open(std::move(data), &err);
    if (!b) Debug::LogError("The AssetBundle '" + read->path + "' can't be loaded: " + err);
    req->Finish(b, b ? std::string() : err);
  }
  // Requests added by completion handlers above are kept for the next frame.
  for (std::size_t i = creates.size(); i < creates_.size(); ++i) still.push_back(creates_[i]);
  creates_ = std::move(still);

  // Taken out before running, so a load queued by one of these waits for the next frame instead of
  // changing the vector being walked.
  auto assetSteps = std::move(assetSteps_);
  assetSteps_.clear();
  for (auto& s : assetSteps) s();

  auto steps = std::move(steps_);
  steps_.clear();
  // A step that returns false goes back in the queue and runs again next frame.
  for (auto& s : steps)
    if (!s()) steps_.push_back(std::move(s));
}

// Pending requests are dropped without being finished, then every bundle still loaded is unloaded
// along with its assets.
void BundleSystem::Shutdown() {
  creates_.clear();
  assetSteps_.clear();
  steps_.clear();
  AssetBundle::UnloadAllAssetBundles(true);
}

}  // namespace engine
