// Preferences, built-in resources, web requests and tweens for scripts.
// Assets and requests are shared with Lua (std::shared_ptr): a script holding one
// keeps it alive until Lua collects it and the next tick releases it. Callbacks
// handed to the engine (completion handlers, tween callbacks) become harmless
// once the script environment is destroyed.
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/transform.h"
#include "engine/assets/assets.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"
#include "engine/tween/tween.h"
#include "engine/web/web_request.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

namespace {

using engine::AsyncOperation;
using engine::Tween;
using engine::TweenPtr;
using engine::Vector3;

// Registers stored preferences. The setters are bound directly, while the getters are wrapped so
// that the fallback value may be left out.
void RegisterPrefs(State& s) {
  using engine::PlayerPrefs;
  Class<PlayerPrefs>(s, "Engine.PlayerPrefs")
      .StaticFunction("SetString", &PlayerPrefs::SetString)
      .StaticFunction("GetString", [](const std::string& k, std::optional<std::string> d) {
        // The fallback is an empty string when the script gives none. A missing key then looks the
        // same as a stored empty string; HasKey tells them apart.
        return PlayerPrefs::GetString(k, d.value_or(""));
      })
      .StaticFunction("SetInt", &PlayerPrefs::SetInt)
      .StaticFunction("GetInt", [](const std::string& k, std::optional<int> d) { return PlayerPrefs::GetInt(k, d.value_or(0)); })
      .StaticFunction("SetFloat", &PlayerPrefs::SetFloat)
      .StaticFunction("GetFloat", [](const std::string& k, std::optional<float> d) {
        // Without a fallback this passes 0, as GetInt does, so a stored zero and a missing key
        // look alike here too.
        return PlayerPrefs::GetFloat(k, d.value_or(0.0f));
      })
      .StaticFunction("HasKey", &PlayerPrefs::HasKey)
      .StaticFunction("DeleteKey", &PlayerPrefs::DeleteKey)
      .StaticFunction("DeleteAll", &PlayerPrefs::DeleteAll)
      .StaticFunction("Save", &PlayerPrefs::Save);
}

// Registers the operation type that ResourceRequest and WebRequestAsyncOperation derive from, so
// completion handlers are bound once for both.
void RegisterAsync(State& s) {
  Class<AsyncOperation>(s, "Engine.AsyncOperation")
      .Property("isDone", &AsyncOperation::isDone)
      .Property("progress", &AsyncOperation::progress)
      .Field("priority", &AsyncOperation::priority)
      .Field("allowSceneActivation", &AsyncOperation::allowSceneActivation)
      .Method("AddCompletedHandler", [](AsyncOperation& op, Function f) {
        // Captures the Lua function by value, because the handler can run long after this call has
        // returned. The script's function receives the finished operation itself, by pointer, so
        // one handler can serve several operations.
        op.AddCompletedHandler([f](AsyncOperation& done) { f(&done); });
      });
}

// Registers the asset types and the loader. Assets come before Resources, whose load functions
// hand them out, and AssetType comes first because it is the optional filter of those functions.
void RegisterResources(State& s) {
  using engine::Resources;
  Enum<engine::AssetType>(s, "Engine.AssetType");
  // bytes returns a copy of the content. dataSize is converted to double, which holds whole
  // numbers exactly up to 2^53, far beyond the size of a real asset.
  Class<engine::TextAsset, engine::Object>(s, "Engine.TextAsset")
      .Property("text", &engine::TextAsset::text)
      .Property("bytes", [](const engine::TextAsset& t) { return t.bytes(); })
      .Property("dataSize", [](const engine::TextAsset& t) { return static_cast<double>(t.dataSize()); });
  // Textures are made with make_shared, which is what lets AsTexture in render_bindings.cpp call
  // shared_from_this on one that a script passes to a material.
  Class<engine::Texture2D, engine::Object>(s, "Engine.Texture2D")
      .Constructor([](int w, int h) { return std::make_shared<engine::Texture2D>(w, h); })
      .Property("width", &engine::Texture2D::width)
      .Property("height", &engine::Texture2D::height)
      .Method("GetPixel", &engine::Texture2D::GetPixel)
      .Method("SetPixel", &engine::Texture2D::SetPixel)
      .Method("Apply", &engine::Texture2D::Apply)
      .Method("LoadImage", [](engine::Texture2D& t, const std::vector<std::uint8_t>& png) { return t.LoadImage(png); })
      .Method("EncodeToPNG", &engine::Texture2D::EncodeToPNG)
      .Field("filterMode", &engine::Texture2D::filterMode)
      .Field("wrapMode", &engine::Texture2D::wrapMode);
  // Has no constructor; scripts build sprites with Create. Apart from border, the properties have
  // no setters, so another rect or pivot needs a new sprite.
  Class<engine::Sprite, engine::Object>(s, "Engine.Sprite")
      .StaticFunction("Create",
                      [](std::shared_ptr<engine::Texture2D> tex, engine::Rect r, std::optional<engine::Vector2> pivot,
                         std::optional<float> ppu) {
                        // The defaults are a pivot of (0.5, 0.5), the middle of the sprite, and
                        // 100 pixels per unit, so a rect 200 pixels wide covers 2 units. The
                        // texture pointer is moved because the parameter is already the binding's
                        // own copy.
                        return engine::Sprite::Create(std::move(tex), r, pivot.value_or(engine::Vector2{0.5f, 0.5f}),
                                                      ppu.value_or(100.0f));
                      })
      .Property("texture", [](const engine::Sprite& sp) { return sp.texture(); })
      .Property("rect", &engine::Sprite::rect)
      .Property("pivot", &engine::Sprite::pivot)
      .Property("pixelsPerUnit", &engine::Sprite::pixelsPerUnit)
      .Field("border", &engine::Sprite::border);
  // Registered without members, so scripts can hold a template and pass it on but cannot look
  // inside it.
  Class<engine::GameObjectTemplate, engine::Object>(s, "Engine.GameObjectTemplate");

  // Derives from AsyncOperation, so it relies on RegisterAsync having described isDone, progress
  // and AddCompletedHandler.
  Class<engine::ResourceRequest, AsyncOperation>(s, "Engine.ResourceRequest")
      .Property("asset", [](const engine::ResourceRequest& r) { return r.asset(); })
      .Property("path", [](const engine::ResourceRequest& r) { return r.path(); });
  Class<Resources>(s, "Engine.Resources")
      .StaticFunction("Load", [](const std::string& path, std::optional<engine::AssetType> type) {
        // Without a type the search is not narrowed: AssetType::Any is passed. A script gives a
        // type when the same path could name assets of different kinds.
        return Resources::Load(path, type.value_or(engine::AssetType::Any));
      })
      .StaticFunction("LoadAsync", [](const std::string& path, std::optional<engine::AssetType> type) {
        // Shares Load's default, so switching a script from Load to LoadAsync keeps the same
        // filter; the asset is then read from the returned request.
        return Resources::LoadAsync(path, type.value_or(engine::AssetType::Any));
      })
      .StaticFunction("Exists", [](const std::string& path, std::optional<engine::AssetType> type) {
        // Should be asked with the same type as the later Load, since Exists(path) with no type
        // asks about any kind.
        return Resources::Exists(path, type.value_or(engine::AssetType::Any));
      })
      .StaticFunction("UnloadAsset", &Resources::UnloadAsset)
      .StaticFunction("UnloadUnusedAssets", &Resources::UnloadUnusedAssets);
}

// Registers web requests and their handlers. A script makes a request, sets headers and handlers,
// calls SendWebRequest, and reads the result and the download handler once the request is done.
// Each base handler is registered before the handlers that derive from it.
void RegisterWeb(State& s) {
  using engine::WebRequest;
  Enum<engine::WebRequestResult>(s, "Engine.WebRequestResult");
  // The base offers what upload handlers have in common and has no constructor; scripts create
  // UploadHandlerRaw.
  Class<engine::UploadHandler>(s, "Engine.UploadHandler")
      .Field("contentType", &engine::UploadHandler::contentType)
      .Property("data", [](const engine::UploadHandler& u) { return u.data(); });
  Class<engine::UploadHandlerRaw, engine::UploadHandler>(s, "Engine.UploadHandlerRaw")
      .Constructor([](const std::vector<std::uint8_t>& body) { return std::make_shared<engine::UploadHandlerRaw>(body); });
  // The base for reading a response. Scripts construct the buffer or texture variant, and the
  // texture variant adds the decoded image as a property.
  Class<engine::DownloadHandler>(s, "Engine.DownloadHandler")
      .Property("text", &engine::DownloadHandler::text)
      .Property("data", [](const engine::DownloadHandler& d) { return d.data(); })
      .Property("isDone", &engine::DownloadHandler::isDone);
  Class<engine::DownloadHandlerBuffer, engine::DownloadHandler>(s, "Engine.DownloadHandlerBuffer")
      .Constructor([] { return std::make_shared<engine::DownloadHandlerBuffer>(); });
  Class<engine::DownloadHandlerTexture, engine::DownloadHandler>(s, "Engine.DownloadHandlerTexture")
      .Constructor([] { return std::make_shared<engine::DownloadHandlerTexture>(); })
      .Property("texture", [](const engine::DownloadHandlerTexture& d) { return d.texture(); });
  // Leads back from the operation to its request, so a completion handler, which receives just the
  // operation, can still reach the response.
  Class<engine::WebRequestAsyncOperation, AsyncOperation>(s, "Engine.WebRequestAsyncOperation")
      .Property("webRequest", [](const engine::WebRequestAsyncOperation& op) { return op.webRequest(); });

  // The handler fields can be assigned, so a request made with the plain constructor can be fitted
  // with handlers afterwards. responseCode and downloadedBytes are converted to double; a byte
  // count over 2^31, such as 3000000000, stays exact that way.
  Class<WebRequest>(s, "Engine.WebRequest")
      .Constructor([](std::optional<std::string> url, std::optional<std::string> method) {
        // With a URL the method defaults to GET. Without one the empty form of Create is used and
        // a method argument is not looked at, so such a script sets the url and method fields
        // itself.
        return url ? WebRequest::Create(*url, method.value_or(WebRequest::kHttpVerbGET)) : WebRequest::Create();
      })
      .StaticFunction("Get", [](const std::string& url) { return WebRequest::Get(url); })
      .StaticFunction("GetTexture", [](const std::string& url) { return WebRequest::GetTexture(url); })
      .StaticFunction("Post", [](const std::string& url, const std::string& body, std::optional<std::string> type) {
        // The default type describes the body as plain bytes. A script posting JSON passes
        // "application/json" as the third argument.
        return WebRequest::Post(url, body, type.value_or("application/octet-stream"));
      })
      .StaticFunction("Put", [](const std::string& url, const std::string& body) { return WebRequest::Put(url, body); })
      .StaticFunction("Head", [](const std::string& url) { return WebRequest::Head(url); })
      .StaticFunction("Delete", [](const std::string& url) { return WebRequest::Delete(url); })
      .StaticFunction("ClearCookieCache", [](std::optional<std::string> url) {
        // A URL limits the clearing to that address; the call without one uses the engine's form
        // with no argument.
        if (url) WebRequest::ClearCookieCache(*url);
        else WebRequest::ClearCookieCache();
      })
      .Field("url", &WebRequest::url)
      .Field("method", &WebRequest::method)
      .Field("timeout", &WebRequest::timeout)
      .Field("redirectLimit", &WebRequest::redirectLimit)
      .Field("useHttpContinue", &WebRequest::useHttpContinue)
      .Field("uploadHandler", &WebRequest::uploadHandler)
      .Field("downloadHandler", &WebRequest::downloadHandler)
      .Method("SetRequestHeader", &WebRequest::SetRequestHeader)
      .Method("GetRequestHeader", &WebRequest::GetRequestHeader)
      .Method("GetResponseHeader", &WebRequest::GetResponseHeader)
      .Method("SendWebRequest", &WebRequest::SendWebRequest)
      .Method("Abort", &WebRequest::Abort)
      .Method("Dispose", &WebRequest::Dispose)
      .Property("isDone", &WebRequest::isDone)
      .Property("result", &WebRequest::result)
      .Property("isNetworkError", &WebRequest::isNetworkError)
      .Property("isHttpError", &WebRequest::isHttpError)
      .Property("responseCode", [](const WebRequest& r) { return static_cast<double>(r.responseCode()); })
      .Property("error", [](const WebRequest& r) { return r.error(); })
      .Property("downloadProgress", &WebRequest::downloadProgress)
      .Property("uploadProgress", &WebRequest::uploadProgress)
      .Property("downloadedBytes", [](const WebRequest& r) { return static_cast<double>(r.downloadedBytes()); })
      .Property("finalUrl", [](const WebRequest& r) { return r.finalUrl(); });
}

// Turns a Lua function into the callback type the tween library stores. The tween, sequence and
// delayed-call bindings all pass their functions through here, so they treat a missing function
// alike.
engine::TweenCallback Callback(const Function& f) {
  // An invalid function becomes an empty callback, not a wrapper that would try to call it later.
  if (!f.valid()) return {};
  // Captures by value, so the Lua function stays referenced for as long as the tween keeps the
  // callback. It is called without arguments and its results are ignored.
  return [f] { f(); };
}

// Registers tweens, sequences, the Twirl factory functions and the shortcuts on Transform. Tween
// comes before Sequence, which derives from it, and the factories and shortcuts return TweenPtr,
// so the settings below apply to whatever they create.
void RegisterTweens(State& s) {
  using engine::Twirl;
  Enum<engine::Ease>(s, "Engine.Ease");
  Enum<engine::LoopType>(s, "Engine.LoopType");
  Enum<engine::PathType>(s, "Engine.PathType");
  Enum<engine::PathMode>(s, "Engine.PathMode");

  // The setters return what the engine's own setter returns, while Kill and Goto return nothing
  // and so end a chain. Omitted flags differ by method: SetRelative() means true, Kill() means do
  // not complete, Goto(sec) means do not play on, and Duration() and Elapsed() include loops.
  Class<Tween>(s, "Engine.Tween")
      .Method("SetEase", [](Tween& t, engine::Ease e) { return t.SetEase(e); })
      .Method("SetEase", [](Tween& t, Function curve) {
        // Wraps a script's curve as a float function that the tween calls as it runs. With
        // function(x) return x * x end, an input of 0.5 gives 0.25. The curve is captured by value
        // because it is used long after this call.
        return t.SetEase(std::function<float(float)>([curve](float x) { return curve.Call<float>(x); }));
      })
      .Method("SetLoops", [](Tween& t, int loops, std::optional<engine::LoopType> type) {
        // The loop type defaults to Restart, so SetLoops(3) passes three loops with that type.
        return t.SetLoops(loops, type.value_or(engine::LoopType::Restart));
      })
      .Method("SetDelay", &Tween::SetDelay)
      .Method("SetUpdate", &Tween::SetUpdate)
      .Method("SetAutoKill", &Tween::SetAutoKill)
      .Method("SetRelative", [](Tween& t, std::optional<bool> r) { return t.SetRelative(r.value_or(true)); })
      .Method("SetId", &Tween::SetId)
      .Method("OnStart", [](Tween& t, Function f) { return t.OnStart(Callback(f)); })
      .Method("OnUpdate", [](Tween& t, Function f) { return t.OnUpdate(Callback(f)); })
      .Method("OnStepComplete", [](Tween& t, Function f) { return t.OnStepComplete(Callback(f)); })
      .Method("OnComplete", [](Tween& t, Function f) { return t.OnComplete(Callback(f)); })
      .Method("OnKill", [](Tween& t, Function f) { return t.OnKill(Callback(f)); })
      .Method("Kill", [](Tween& t, std::optional<bool> complete) { t.Kill(complete.value_or(false)); })
      .Method("Complete", &Tween::Complete)
      .Method("Pause", &Tween::Pause)
      .Method("Play", &Tween::Play)
      .Method("Restart", &Tween::Restart)
      .Method("Goto", [](Tween& t, float sec, std::optional<bool> play) { t.Goto(sec, play.value_or(false)); })
      .Method("IsActive", &Tween::IsActive)
      .Method("IsPlaying", &Tween::IsPlaying)
      .Method("IsComplete", &Tween::IsComplete)
      .Method("Duration", [](const Tween& t, std::optional<bool> loops) { return t.Duration(loops.value_or(true)); })
      .Method("Elapsed", [](const Tween& t, std::optional<bool> loops) { return t.Elapsed(loops.value_or(true)); })
      .Method("CompletedLoops", &Tween::CompletedLoops)
      .Property("id", [](const Tween& t) { return t.id(); });

  using engine::Sequence;
  // Tweens are added with Append, Prepend, Join and Insert. The two callback methods go through
  // Callback, so a missing function becomes an empty callback in the sequence.
  Class<Sequence, Tween>(s, "Engine.Sequence")
      .Method("Append", &Sequence::Append)
      .Method("Prepend", &Sequence::Prepend)
      .Method("Join", &Sequence::Join)
      .Method("Insert", &Sequence::Insert)
      .Method("AppendInterval", &Sequence::AppendInterval)
      .Method("PrependInterval", &Sequence::PrependInterval)
      .Method("AppendCallback", [](Sequence& q, Function f) { return q.AppendCallback(Callback(f)); })
      .Method("InsertCallback", [](Sequence& q, float at, Function f) { return q.InsertCallback(at, Callback(f)); });

  // To and Kill are each registered twice under one name, for different argument types: To by the
  // type of the end value, Kill by an id string or a Transform.
  Class<Twirl>(s, "Engine.Twirl")
      .StaticFunction("To",
                      [](Function get, Function set, float end, float duration) -> TweenPtr {
                        // The tween reads its value through the script's getter and writes each
                        // new one through the setter. Both functions are captured by value, as the
                        // tween outlives this call. The getter must return a number, since its
                        // result is converted to float.
                        return Twirl::To(std::function<float()>([get] { return get.Call<float>(); }),
                                         std::function<void(float)>([set](float v) { set(v); }), end, duration);
                      })
      .StaticFunction("To",
                      [](Function get, Function set, const Vector3& end, float duration) -> TweenPtr {
                        // The same arrangement for vectors: the getter has to return a Vector3,
                        // and the setter receives one.
                        return Twirl::To(std::function<Vector3()>([get] { return get.Call<Vector3>(); }),
                                         std::function<void(Vector3)>([set](Vector3 v) { set(v); }), end, duration);
                      })
      .StaticFunction("DelayedCall", [](float delay, Function f, std::optional<bool> ignoreTimeScale) {
        // An omitted third argument passes false, so the delay does not ignore the time scale.
        return Twirl::DelayedCall(delay, Callback(f), ignoreTimeScale.value_or(false));
      })
      .StaticFunction("Sequence", [] { return Twirl::Sequence(); })
      .StaticFunction("KillAll", [](std::optional<bool> complete) { return Twirl::KillAll(complete.value_or(false)); })
      .StaticFunction("Kill", [](const std::string& id, std::optional<bool> complete) {
        // Stops tweens by the id a script gave with SetId. Without the second argument they are
        // killed without being completed.
        return Twirl::Kill(id, complete.value_or(false));
      })
      .StaticFunction("Kill", [](engine::Transform* target, std::optional<bool> complete) {
        // Matches by address, so the pointer is turned into void* from Transform* itself. Going
        // through a base class first could give another address under multiple inheritance and
        // find nothing.
        return Twirl::Kill(static_cast<const void*>(target), complete.value_or(false));
      })
      .StaticFunction("CompleteAll", &Twirl::CompleteAll)
      .StaticFunction("PauseAll", &Twirl::PauseAll)
      .StaticFunction("PlayAll", &Twirl::PlayAll)
      .StaticFunction("TotalActiveTweens", &Twirl::TotalActiveTweens)
      .StaticFunction("TotalPlayingTweens", &Twirl::TotalPlayingTweens);

  // The transform shortcuts, as transform methods (transform:DOMove(v, 0.5)).
  using engine::Transform;
  // Adds to the existing Transform class, so tweens can be started as transform:DOMove(v, 0.5).
  // Each shortcut passes the transform's address as the target, and the explicit TweenPtr return
  // type gives scripts the Tween methods whatever concrete pointer the engine function returns.
  // DOScale is registered for a single number and for a vector.
  Class<Transform>::Extend(s)
      .Method("DOMove", [](Transform& t, const Vector3& v, float d) -> TweenPtr { return engine::DOMove(&t, v, d); })
      .Method("DOMoveX", [](Transform& t, float v, float d) -> TweenPtr { return engine::DOMoveX(&t, v, d); })
      .Method("DOMoveY", [](Transform& t, float v, float d) -> TweenPtr { return engine::DOMoveY(&t, v, d); })
      .Method("DOLocalMove", [](Transform& t, const Vector3& v, float d) -> TweenPtr {
        return engine::DOLocalMove(&t, v, d);
      })
      .Method("DOLocalMoveY", [](Transform& t, float v, float d) -> TweenPtr { return engine::DOLocalMoveY(&t, v, d); })
      .Method("DOScale", [](Transform& t, float v, float d) -> TweenPtr { return engine::DOScale(&t, v, d); })
      .Method("DOScale", [](Transform& t, const Vector3& v, float d) -> TweenPtr { return engine::DOScale(&t, v, d); })
      .Method("DOLocalRotate", [](Transform& t, const Vector3& v, float d) -> TweenPtr {
        return engine::DOLocalRotate(&t, v, d);
      })
      .Method("DOPath",
              [](Transform& t, std::vector<Vector3> pts, float d, std::optional<engine::PathType> type,
                 std::optional<engine::PathMode> mode, std::optional<int> res) -> TweenPtr {
                // With the options left out, DOPath(points, 2) runs as Linear, Full3D and a
                // resolution of 10. The points were already copied from Lua into this parameter,
                // so they are moved on and a later change to the script's table has no effect on
                // the path.
                return engine::DOPath(&t, std::move(pts), d, type.value_or(engine::PathType::Linear),
                                      mode.value_or(engine::PathMode::Full3D), res.value_or(10));
              })
      .Method("DOLocalPath",
              [](Transform& t, std::vector<Vector3> pts, float d, std::optional<engine::PathType> type,
                 std::optional<engine::PathMode> mode, std::optional<int> res) -> TweenPtr {
                // Repeats DOPath's defaults; change them in both places so that the world and
                // local versions stay alike.
                return engine::DOLocalPath(&t, std::move(pts), d, type.value_or(engine::PathType::Linear),
                                           mode.value_or(engine::PathMode::Full3D), res.value_or(10));
              })
      .Method("DOKill", [](Transform& t, std::optional<bool> complete) {
        // Ends the tweens on this transform without completing them unless the script passes true.
        return engine::DOKill(&t, complete.value_or(false));
      });
}

}  // namespace

// Runs the service groups in order. RegisterAsync has to stay ahead of resources and web requests,
// because both register operation types that name AsyncOperation as their base. Preferences and
// tweens stand apart from the other groups. What joins the groups is the pattern they follow:
// optional Lua arguments are filled with defaults in small lambdas, and Lua functions are captured
// by value so they can be called after the binding has returned.
void RegisterEngineServices(State& s) {
  RegisterPrefs(s);
  RegisterAsync(s);
  RegisterResources(s);
  RegisterWeb(s);
  RegisterTweens(s);
}

}  // namespace lua
