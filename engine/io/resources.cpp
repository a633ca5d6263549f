#include "engine/io/resources.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "engine/assets/asset_kind.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/io/file_read.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Bytes an asynchronous load reads per frame, so that a large file spreads over
// frames and reports progress instead of stalling one.
constexpr std::size_t kAsyncReadPerFrame = 4u << 20;

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string ToLower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A resource path is a relative name inside the resources directory.
bool SafeRelative(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
  fs::path p(path);
  if (p.is_absolute() || p.has_root_name()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

// The resource name of a file: without its extension (a kind's ending such as
// ".prefab.json" counts as one).
std::string BaseName(const std::string& fileName) {
  if (std::size_t ending = BuiltinEndingLength(fileName)) return fileName.substr(0, fileName.size() - ending);
  return fs::path(fileName).stem().string();
}

struct Resolved {
  fs::path file;
  AssetType type;  // what the load produces (Sprite when a sprite was asked for)
};

std::optional<Resolved> Resolve(const std::string& path, AssetType wanted) {
  if (!SafeRelative(path)) {
    Debug::LogError("Resources: refused resource path \"" + path + "\" (not a relative name inside Resources)");
    return std::nullopt;
  }
  fs::path rel(path);
  fs::path dir = Resources::RootPath() / rel.parent_path();
  std::string stem = rel.filename().string();
  std::error_code ec;
  std::optional<Resolved> best;
  std::string bestName;
  int bestRank = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    if (EndsWith(ToLower(name), ".meta") || BaseName(name) != stem) continue;
    const AssetKindInfo* kind = BuiltinKindOfFile(name, wanted);
    if (!kind) continue;
    // Among the files of one name an untyped load takes the lowest-ranked kind.
    const int rank = wanted == AssetType::Any ? kind->builtinRank : 0;
    if (!best || rank < bestRank || (rank == bestRank && name < bestName)) {
      best = Resolved{it->path(), kind->builtinType};
      bestName = name;
      bestRank = rank;
    }
  }
  return best;
}

// ---- the cache ----

struct Key {
  std::string path;
  AssetType type;
  bool operator<(const Key& o) const { return path != o.path ? path < o.path : type < o.type; }
};

std::map<Key, std::shared_ptr<Object>>& Cache() {
  static std::map<Key, std::shared_ptr<Object>> cache;
  return cache;
}
// Which kind an untyped load of a path found, so the next one hits the cache.
std::map<std::string, AssetType>& AnyResolved() {
  static std::map<std::string, AssetType> m;
  return m;
}
// The cache entry of each asset, so that unloading one is a lookup, not a scan.
std::unordered_map<const Object*, Key>& Owners() {
  static std::unordered_map<const Object*, Key> m;
  return m;
}

void CacheStore(const Key& key, const std::shared_ptr<Object>& asset) {
  auto& slot = Cache()[key];
  if (slot) Owners().erase(slot.get());
  slot = asset;
  Owners()[asset.get()] = key;
}

std::map<Key, std::shared_ptr<Object>>::iterator CacheErase(std::map<Key, std::shared_ptr<Object>>::iterator it) {
  auto any = AnyResolved().find(it->first.path);
  if (any != AnyResolved().end() && any->second == it->first.type) AnyResolved().erase(any);
  Owners().erase(it->second.get());
  return Cache().erase(it);
}

// Cache names include the resources directory: players of different games in
// one process (tests) never share assets.
std::string KeyOf(const std::string& path) { return Resources::RootPath().string() + '\n' + path; }

std::shared_ptr<Object> Cached(const std::string& path, AssetType type) {
  const std::string key = KeyOf(path);
  if (type == AssetType::Any) {
    auto r = AnyResolved().find(key);
    if (r == AnyResolved().end()) return nullptr;
    type = r->second;
  }
  auto it = Cache().find({key, type});
  if (it == Cache().end()) return nullptr;
  if (it->second->IsDestroyed()) {  // destroyed behind our back
    CacheErase(it);
    return nullptr;
  }
  return it->second;
}

std::shared_ptr<Object> Decode(const std::string& path, const Resolved& r, std::vector<std::uint8_t>&& bytes);

// The texture of a sprite: the cached one, or decoded from `bytes` and cached.
std::shared_ptr<Texture2D> TextureFor(const std::string& path, const Resolved& r, std::vector<std::uint8_t>&& bytes) {
  if (auto t = std::dynamic_pointer_cast<Texture2D>(Cached(path, AssetType::Texture2D))) return t;
  return std::dynamic_pointer_cast<Texture2D>(Decode(path, Resolved{r.file, AssetType::Texture2D}, std::move(bytes)));
}

// Makes the asset from the file's bytes and caches it; null (logged) when the
// file cannot be used as that kind.
std::shared_ptr<Object> Decode(const std::string& path, const Resolved& r, std::vector<std::uint8_t>&& bytes) {
  std::string name = fs::path(path).filename().string();
  std::shared_ptr<Object> asset;
  switch (r.type) {
    case AssetType::TextAsset:
    case AssetType::Any:
      asset = std::make_shared<TextAsset>(std::move(bytes), name);
      break;
    case AssetType::Texture2D: {
      auto tex = std::make_shared<Texture2D>();
      std::string err;
      if (!tex->LoadImage(bytes, &err)) {
        Debug::LogError("Resources: cannot decode image " + r.file.string() + ": " + err);
        return nullptr;
      }
      tex->set_name(name);
      asset = tex;
      break;
    }
    case AssetType::Sprite: {
      auto tex = TextureFor(path, r, std::move(bytes));
      if (!tex) return nullptr;
      asset = Sprite::Create(tex, Rect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())});
      asset->set_name(name);
      break;
    }
    case AssetType::Template: {
      std::string text(bytes.begin(), bytes.end());
      auto tree = Template::Parse(text, r.file.string());
      if (!tree) return nullptr;  // Parse logs the reason
      asset = std::make_shared<GameObjectTemplate>(tree, name);
      break;
    }
    case AssetType::Shader: {
      // Built-in files have no neighbours to depend on.
      struct NoDependencies : AssetDecodeContext {
        std::shared_ptr<Object> LoadDependency(const std::string&, const ObjectType*) override { return nullptr; }
        std::string Origin(const std::string& a) const override { return "Resources/" + a; }
      } context;
      std::string err;
      const AssetKindInfo* kind = FindAssetKind(AssetKind::Shader);
      std::string text(bytes.begin(), bytes.end());
      try {
        asset = kind->decode(text, name, context, err);
      } catch (const std::exception& e) {
        err = e.what();
      }
      if (!asset) {
        Debug::LogError("Resources: cannot decode shader " + r.file.string() + (err.empty() ? "" : ": " + err));
        return nullptr;
      }
      break;
    }
  }
  CacheStore({KeyOf(path), r.type}, asset);
  return asset;
}

// ---- asynchronous loads ----

class ResourceLoadSystem : public EngineSystem {
 public:
  struct Job {
    ResourceRequestPtr request;
    std::optional<Resolved> resolved;
    bool resolvedOnce = false;
    std::ifstream in;
    std::size_t total = 0;
    std::vector<std::uint8_t> bytes;
  };

  void Add(ResourceRequestPtr r) {
    auto job = std::make_unique<Job>();
    job->request = std::move(r);
    jobs_.push_back(std::move(job));
  }

  void EarlyUpdate() override {
    std::size_t budget = kAsyncReadPerFrame;
    // Jobs added while this runs (by completion handlers) wait for the next frame.
    std::size_t n = jobs_.size();
    for (std::size_t i = 0; i < n && !jobs_.empty();) {
      Job& job = *jobs_.front();
      if (!Step(job, budget)) break;  // out of budget: continue next frame
      auto done = std::move(jobs_.front());
      jobs_.pop_front();
      ++i;
      done->request->SetProgress(1.0f);
      done->request->Complete();
    }
  }

  void Shutdown() override { jobs_.clear(); }

 private:
  // Advances one job; true when it is finished (asset set or not found).
  bool Step(Job& job, std::size_t& budget) {
    ResourceRequest& req = *job.request;
    if (!job.resolvedOnce) {
      job.resolvedOnce = true;
      if (auto hit = Cached(req.path(), req.type())) {
        req.SetAsset(hit);
        return true;
      }
      job.resolved = Resolve(req.path(), req.type());
      if (!job.resolved) return true;
      job.in.open(job.resolved->file, std::ios::binary | std::ios::ate);
      if (!job.in) return true;
      job.total = static_cast<std::size_t>(job.in.tellg());
      job.in.seekg(0);
      job.bytes.reserve(job.total);
    }
    while (job.bytes.size() < job.total) {
      if (budget == 0) return false;
      std::size_t chunk = std::min(budget, job.total - job.bytes.size());
      std::size_t at = job.bytes.size();
      job.bytes.resize(at + chunk);
      job.in.read(reinterpret_cast<char*>(job.bytes.data() + at), static_cast<std::streamsize>(chunk));
      if (!job.in) return true;  // the file shrank or vanished: not found
      budget -= chunk;
      req.SetProgress(0.9f * static_cast<float>(job.bytes.size()) / static_cast<float>(job.total));
    }
    // Another load may have cached it meanwhile: keep one object per path and type.
    if (auto hit = Cached(req.path(), job.resolved->type)) {
      req.SetAsset(hit);
    } else {
      req.SetAsset(Decode(req.path(), *job.resolved, std::move(job.bytes)));
      if (req.type() == AssetType::Any && req.asset()) AnyResolved()[KeyOf(req.path())] = job.resolved->type;
    }
    return true;
  }

  std::deque<std::unique_ptr<Job>> jobs_;
};

}  // namespace

fs::path Resources::RootPath() {
  if (Player* p = Player::Current()) {
    const PlayerOptions& o = p->options();
    return o.resourcesPath.empty() ? o.gameDir / "Resources" : o.resourcesPath;
  }
  return fs::path(Application::dataPath()) / "Resources";
}

std::shared_ptr<Object> Resources::Load(const std::string& path, AssetType type) {
  if (auto hit = Cached(path, type)) return hit;
  auto r = Resolve(path, type);
  if (!r) return nullptr;
  if (type == AssetType::Any) {
    if (auto hit = Cached(path, r->type)) {
      AnyResolved()[KeyOf(path)] = r->type;
      return hit;
    }
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(r->file, bytes)) {
    Debug::LogError("Resources: cannot read " + r->file.string());
    return nullptr;
  }
  auto asset = Decode(path, *r, std::move(bytes));
  if (asset && type == AssetType::Any) AnyResolved()[KeyOf(path)] = r->type;
  return asset;
}

ResourceRequestPtr Resources::LoadAsync(const std::string& path, AssetType type) {
  auto req = std::make_shared<ResourceRequest>(path, type);
  Player::Require().GetSystem<ResourceLoadSystem>().Add(req);
  return req;
}

bool Resources::Exists(const std::string& path, AssetType type) {
  return Cached(path, type) != nullptr || Resolve(path, type).has_value();
}

void Resources::UnloadAsset(Object* asset) {
  if (!asset) return;
  std::shared_ptr<Object> keep;  // destroy after the cache no longer names it
  auto owner = Owners().find(asset);
  if (owner != Owners().end()) {
    auto it = Cache().find(owner->second);
    if (it != Cache().end()) {
      keep = it->second;
      CacheErase(it);
    } else {
      Owners().erase(owner);
    }
  }
  if (!asset->IsDestroyed()) asset->DestroyNow();
}

int Resources::UnloadUnusedAssets() {
  int freed = 0;
  // Repeat: a freed sprite may leave its texture unused.
  for (bool again = true; again;) {
    again = false;
    for (auto it = Cache().begin(); it != Cache().end();) {
      if (it->second.use_count() == 1 || it->second->IsDestroyed()) {
        std::shared_ptr<Object> asset = it->second;
        it = CacheErase(it);
        if (!asset->IsDestroyed()) asset->DestroyNow();
        ++freed;
        again = true;
      } else {
        ++it;
      }
    }
  }
  return freed;
}

int Resources::CachedCount() { return static_cast<int>(Cache().size()); }

}  // namespace engine
