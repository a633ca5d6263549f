// Drawing for scripts: cameras, sprite and mesh renderers, meshes, shaders,
// materials, render textures, Blit and screen capture, under Engine. Materials,
// meshes and render textures are shared with Lua (std::shared_ptr); cameras and
// renderers are components the engine owns.
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/assets/assets.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderers.h"
#include "engine/render/shader.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

namespace {

using engine::render::Camera;
using engine::render::Material;
using engine::render::Mesh;
using engine::render::RenderTexture;
using engine::render::SpriteRenderer;

// A texture argument: a Texture2D or a RenderTexture (or nil).
std::shared_ptr<engine::Object> AsTexture(engine::Object* o) {
  // Nil passes through as a null pointer and raises no error, which lets a script assign nil to a
  // texture property.
  if (!o) return nullptr;
  // The parameter accepts any engine object, so a Material or a Mesh would get this far. The two
  // casts are the real type check, and a new texture class has to be added here before scripts can
  // pass it.
  if (!dynamic_cast<engine::Texture2D*>(o) && !dynamic_cast<RenderTexture*>(o))
    throw Error(std::string("a texture is needed, got ") + o->TypeName());
  // Shares the ownership that already exists. Building a new shared_ptr from the raw pointer would
  // start a second count and delete the object twice. The object must already be held by a
  // shared_ptr, as those made with make_shared are.
  return o->shared_from_this();
}

// Registers the value type and constants that the later groups use in their signatures, such as
// Vector4 for a material's SetVector and MeshTopology for a mesh's SetIndices.
void RegisterEnums(State& s) {
  Class<engine::Vector4>(s, "Engine.Vector4")
      .Constructor([](std::optional<float> x, std::optional<float> y, std::optional<float> z, std::optional<float> w) {
        // Missing components become 0, so Vector4(1, 2) gives (1, 2, 0, 0) and Vector4() gives all
        // zeros.
        return engine::Vector4{x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)};
      })
      .Field("x", &engine::Vector4::x)
      .Field("y", &engine::Vector4::y)
      .Field("z", &engine::Vector4::z)
      .Field("w", &engine::Vector4::w);
  // The template form is given just the C++ enum and the Lua name; the entries are not listed at
  // the call.
  Enum<engine::render::CameraClearFlags>(s, "Engine.CameraClearFlags");
  Enum<engine::FilterMode>(s, "Engine.FilterMode");
  Enum<engine::TextureWrapMode>(s, "Engine.TextureWrapMode");
  Enum<engine::render::SpriteDrawMode>(s, "Engine.SpriteDrawMode");
  Enum<engine::render::MeshTopology>(s, "Engine.MeshTopology");
  namespace q = engine::render::RenderQueue;
  // RenderQueue is a namespace of constants and not an enum type, so its names are spelled out by
  // hand. A constant added to the namespace stays unknown to scripts until it is added to this
  // list too.
  Enum(s, "Engine.RenderQueue", {{"Background", q::Background}, {"Geometry", q::Geometry}, {"AlphaTest", q::AlphaTest},
                                 {"Transparent", q::Transparent}, {"Overlay", q::Overlay}});
}

// Registers shaders and the materials built on them. Texture arguments all go through AsTexture,
// so an object of the wrong type raises an error before the material is touched.
void RegisterShadersAndMaterials(State& s) {
  // There is no constructor: a script gets a shader by name from Find or by handing source text to
  // Parse. Both give a shared pointer that can be passed to the Material constructor.
  Class<engine::render::Shader, engine::Object>(s, "Engine.Shader")
      .StaticFunction("Find", [](const std::string& n) { return engine::render::Shader::FindShared(n); })
      .StaticFunction("PropertyToID", &engine::render::Shader::PropertyToID)
      .StaticFunction("Parse",
                      [](const std::string& text, std::optional<std::string> source) {
                        // Receives the parser's message, since a failed parse is reported by a
                        // null result and not by an exception.
                        std::string error;
                        // The second argument labels where the text came from; a script that gives
                        // none gets the label "script".
                        auto sh = engine::render::Shader::Parse(text, source.value_or("script"), &error);
                        // Must come before Register, so that a failed parse raises an error in the
                        // script and a null shader is never registered.
                        if (!sh) throw Error(error);
                        // Registers the shader as part of parsing, so the script has no separate
                        // step to make. The same shared object is then returned.
                        engine::render::Shader::Register(sh);
                        return sh;
                      })
      .Property("isSupported", &engine::render::Shader::isSupported)
      .Property("passCount", &engine::render::Shader::passCount)
      .Field("renderQueue", &engine::render::Shader::renderQueue)
      .Method("FindPass", &engine::render::Shader::FindPass);

  // One constructor serves two uses, chosen by the run-time type of its argument. mainTexture is a
  // shortcut for the texture property named "_MainTex" when read, and the getters and setters
  // further down take property names as strings. Textures are returned through GetTextureShared,
  // so a script holding one shares its ownership.
  Class<Material, engine::Object>(s, "Engine.Material")
      .Constructor([](engine::Object* from) -> std::shared_ptr<Material> {
        // A material argument gives a new material made by CopyOf, separate from the object that
        // was passed in.
        if (auto* m = dynamic_cast<Material*>(from)) return Material::CopyOf(*m);
        // A shader argument gives a new material on that shader. shared_from_this returns a
        // pointer to the Object base, and the static cast back is sound because the dynamic cast
        // has just proved the type.
        if (auto* sh = dynamic_cast<engine::render::Shader*>(from))
          return std::make_shared<Material>(std::static_pointer_cast<engine::render::Shader>(sh->shared_from_this()));
        // Also reached by Material(nil): dynamic_cast of a null pointer gives null, so both tests
        // above fail without a separate null check.
        throw Error("Material needs a shader or a material to copy");
      })
      .Property("shader", [](const Material& m) { return m.sharedShader(); },
                [](Material& m, std::shared_ptr<engine::render::Shader> sh) { m.set_shader(std::move(sh)); })
      .Property("color", &Material::color, &Material::set_color)
      .Property("mainTexture", [](const Material& m) { return m.GetTextureShared("_MainTex"); },
                [](Material& m, engine::Object* t) { m.set_mainTexture(AsTexture(t)); })
      .Property("mainTextureOffset", &Material::mainTextureOffset, &Material::set_mainTextureOffset)
      .Property("mainTextureScale", &Material::mainTextureScale, &Material::set_mainTextureScale)
      .Property("renderQueue", &Material::renderQueue, &Material::set_renderQueue)
      .Property("passCount", &Material::passCount)
      .Method("SetFloat", [](Material& m, const std::string& n, float v) { m.SetFloat(n, v); })
      .Method("SetInt", [](Material& m, const std::string& n, int v) { m.SetInt(n, v); })
      .Method("SetColor", [](Material& m, const std::string& n, engine::Color c) { m.SetColor(n, c); })
      .Method("SetVector", [](Material& m, const std::string& n, engine::Vector4 v) { m.SetVector(n, v); })
      .Method("SetTexture", [](Material& m, const std::string& n, engine::Object* t) { m.SetTexture(n, AsTexture(t)); })
      .Method("SetTextureOffset", &Material::SetTextureOffset)
      .Method("SetTextureScale", &Material::SetTextureScale)
      .Method("GetFloat", [](const Material& m, const std::string& n) { return m.GetFloat(n); })
      .Method("GetInt", [](const Material& m, const std::string& n) { return m.GetInt(n); })
      .Method("GetColor", [](const Material& m, const std::string& n) { return m.GetColor(n); })
      .Method("GetVector", [](const Material& m, const std::string& n) { return m.GetVector(n); })
      .Method("GetTexture", [](const Material& m, const std::string& n) { return m.GetTextureShared(n); })
      .Method("GetTextureOffset", &Material::GetTextureOffset)
      .Method("GetTextureScale", &Material::GetTextureScale)
      .Method("HasProperty", [](const Material& m, const std::string& n) { return m.HasProperty(n); });
}

// Registers meshes, whose data crosses to Lua as whole lists. Each getter returns a copy, so
// editing the list from mesh.vertices changes nothing until it is assigned back. A loop should
// read the property once into a local, since each read copies the full array again.
void RegisterMeshes(State& s) {
  Class<Mesh, engine::Object>(s, "Engine.Mesh")
      .Constructor([] { return std::make_shared<Mesh>(); })
      .Property("vertices", [](const Mesh& m) { return m.vertices(); },
                [](Mesh& m, std::vector<engine::Vector3> v) { m.set_vertices(std::move(v)); })
      .Property("uv", [](const Mesh& m) { return m.uv(); },
                [](Mesh& m, std::vector<engine::Vector2> v) { m.set_uv(std::move(v)); })
      .Property("colors", [](const Mesh& m) { return m.colors(); },
                [](Mesh& m, std::vector<engine::Color> v) { m.set_colors(std::move(v)); })
      .Property("triangles", [](const Mesh& m) { return m.triangles(); },
                [](Mesh& m, std::vector<int> t) {
                  // The setter reports a refused list by returning false, which a property
                  // assignment could not show to the script. It is raised as an error that names
                  // the mesh.
                  if (!m.set_triangles(std::move(t))) throw Error("Mesh '" + m.name() + "': invalid triangles");
                })
      .Property("vertexCount", &Mesh::vertexCount)
      .Method("SetIndices",
              [](Mesh& m, std::vector<int> idx, engine::render::MeshTopology topology, std::optional<int> sub) {
                // An omitted submesh means submesh 0, as in GetIndices. The outcome is returned to
                // the script and not raised as an error, so this differs from assigning triangles.
                return m.SetIndices(std::move(idx), topology, sub.value_or(0));
              })
      .Method("GetIndices", [](const Mesh& m, std::optional<int> sub) { return m.GetIndices(sub.value_or(0)); })
      .Method("RecalculateBounds", &Mesh::RecalculateBounds)
      .Method("MarkDynamic", &Mesh::MarkDynamic)
      .Method("Clear", &Mesh::Clear);
}

// Registers cameras, renderers and the mesh filter. Renderer comes before SpriteRenderer and
// MeshRenderer, which name it as their base.
void RegisterCameraAndRenderers(State& s) {
  // Plain values such as depth and rect are bound straight to the member. targetTexture is held by
  // shared pointer, so a camera keeps its render texture alive after the script lets go of it.
  Class<Camera, engine::Component>(s, "Engine.Camera")
      .StaticProperty("main", &Camera::main)
      .StaticProperty("allCamerasCount", &Camera::allCamerasCount)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("rect", &Camera::rect)
      .Property("clearFlags", [](const Camera& c) { return c.clearFlags; },
                [](Camera& c, engine::render::CameraClearFlags f) { c.clearFlags = f; })
      .Property("targetTexture", [](const Camera& c) { return c.targetTexture; },
                [](Camera& c, std::shared_ptr<RenderTexture> rt) { c.targetTexture = std::move(rt); })
      .Property("pixelWidth", &Camera::pixelWidth)
      .Property("pixelHeight", &Camera::pixelHeight)
      .Property("aspect", &Camera::aspect)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Method("Render", &Camera::Render);

  // Offers the material in two ways. sharedMaterial reads and writes the pointer directly, while
  // material goes through the renderer's own material() and set_material().
  Class<engine::render::Renderer, engine::Component>(s, "Engine.Renderer")
      .Field("sortingOrder", &engine::render::Renderer::sortingOrder)
      .Field("sortingLayerID", &engine::render::Renderer::sortingLayerID)
      .Property("sortingLayerName", &engine::render::Renderer::sortingLayerName, &engine::render::Renderer::set_sortingLayerName)
      .Property("isVisible", [](const engine::render::Renderer& r) { return r.isVisible; })
      .Property("sharedMaterial", [](const engine::render::Renderer& r) { return r.sharedMaterial; },
                [](engine::render::Renderer& r, std::shared_ptr<Material> m) { r.sharedMaterial = std::move(m); })
      .Property("material", [](engine::render::Renderer& r) {
        // Called for its effect on sharedMaterial; the return value is dropped. It has to run
        // before the next line, which would otherwise return the pointer held before the call. The
        // shared pointer is what lets Lua hold a share in the material.
        r.material();
        return r.sharedMaterial;
      }, [](engine::render::Renderer& r, std::shared_ptr<Material> m) { r.set_material(std::move(m)); });

  // The sprite is held by shared pointer. size goes through accessor functions, while color and
  // the flips are bound to the members directly.
  Class<SpriteRenderer, engine::render::Renderer>(s, "Engine.SpriteRenderer")
      .Property("sprite", [](const SpriteRenderer& r) { return r.sprite; },
                [](SpriteRenderer& r, std::shared_ptr<engine::Sprite> sp) { r.sprite = std::move(sp); })
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Property("drawMode", [](const SpriteRenderer& r) { return r.drawMode; },
                [](SpriteRenderer& r, engine::render::SpriteDrawMode m) { r.drawMode = m; })
      .Property("size", &SpriteRenderer::size, &SpriteRenderer::set_size);

  Class<engine::render::MeshFilter, engine::Component>(s, "Engine.MeshFilter")
      .Property("mesh", [](engine::render::MeshFilter& f) {
        // Works like Renderer's material property: mesh() runs first for its effect on sharedMesh,
        // then the shared pointer is returned. A script that wants the pointer without that call
        // reads sharedMesh.
        f.mesh();
        return f.sharedMesh;
      }, [](engine::render::MeshFilter& f, std::shared_ptr<Mesh> m) { f.set_mesh(std::move(m)); })
      .Property("sharedMesh", [](const engine::render::MeshFilter& f) { return f.sharedMesh; },
                [](engine::render::MeshFilter& f, std::shared_ptr<Mesh> m) { f.sharedMesh = std::move(m); });
  // Adds no members of its own; what a script can do with it comes from Renderer.
  Class<engine::render::MeshRenderer, engine::render::Renderer>(s, "Engine.MeshRenderer");

  // Has static functions and no constructor, so scripts use it as a table of lookups between layer
  // names, IDs and values.
  Class<engine::render::SortingLayer>(s, "Engine.SortingLayer")
      .StaticFunction("NameToID", &engine::render::SortingLayer::NameToID)
      .StaticFunction("IDToName", &engine::render::SortingLayer::IDToName)
      .StaticFunction("GetLayerValueFromID", &engine::render::SortingLayer::GetLayerValueFromID)
      .StaticFunction("GetLayerValueFromName", &engine::render::SortingLayer::GetLayerValueFromName)
      .StaticFunction("SetLayers", &engine::render::SortingLayer::SetLayers);
}

// Registers render textures and the calls that draw into them or read back from them. Source
// textures are checked with AsTexture, since their parameter type admits any engine object.
void RegisterTargets(State& s) {
  Class<RenderTexture, engine::Object>(s, "Engine.RenderTexture")
      .Constructor([](int w, int h, std::optional<int> depth) {
        // An omitted depth is passed as 0. GetTemporary uses the same default, so
        // RenderTexture(64, 64) and GetTemporary(64, 64) ask for the same thing.
        return std::make_shared<RenderTexture>(w, h, depth.value_or(0));
      })
      .Property("width", &RenderTexture::width)
      .Property("height", &RenderTexture::height)
      .Property("depth", &RenderTexture::depth)
      .Property("filterMode", [](const RenderTexture& t) { return t.filterMode; },
                [](RenderTexture& t, engine::FilterMode f) { t.filterMode = f; })
      .Property("wrapMode", [](const RenderTexture& t) { return t.wrapMode; },
                [](RenderTexture& t, engine::TextureWrapMode w) { t.wrapMode = w; })
      .Method("Create", &RenderTexture::Create)
      .Method("Release", &RenderTexture::Release)
      .StaticProperty("active", [] {
        // The engine returns a raw pointer.
        RenderTexture* a = RenderTexture::active();
        // Turns the raw pointer into a shared one, so a script that keeps the active texture
        // shares its ownership. With no active texture the result is null, and shared_from_this is
        // not called on it. The setter passes a raw pointer on and takes no share itself.
        return a ? std::static_pointer_cast<RenderTexture>(a->shared_from_this()) : nullptr;
      }, [](RenderTexture* rt) { RenderTexture::set_active(rt); })
      .StaticFunction("GetTemporary", [](int w, int h, std::optional<int> depth) {
        // Temporary textures are handed back with ReleaseTemporary, so each call here should be
        // paired with one there.
        return RenderTexture::GetTemporary(w, h, depth.value_or(0));
      })
      .StaticFunction("ReleaseTemporary", [](RenderTexture* rt) { RenderTexture::ReleaseTemporary(rt); });

  Class<engine::render::Graphics>(s, "Engine.Graphics")
      .StaticFunction("Blit", [](engine::Object* src, RenderTexture* dst, Material* m, std::optional<int> pass) {
        // Called for its type check alone; the result is dropped. A source that is neither kind of
        // texture raises an error before any drawing, while nil passes the check.
        AsTexture(src);
        // -1 is passed when the script names no pass.
        engine::render::Graphics::Blit(src, dst, m, pass.value_or(-1));
      })
      .StaticFunction("Blit", [](engine::Object* src, RenderTexture* dst) {
        // The form without a material makes the same check and then calls the engine's
        // two-argument Blit, so no material or pass is invented for it.
        AsTexture(src);
        engine::render::Graphics::Blit(src, dst);
      })
      .StaticFunction("ReadPixels", [](engine::Texture2D* dest, engine::Rect r, int x, int y) {
        // The engine function takes a reference, so nil has to be refused before the pointer is
        // dereferenced.
        if (!dest) throw Error("ReadPixels needs a texture");
        engine::render::ReadPixels(*dest, r, x, y);
      });

  Class<engine::render::ScreenCapture>(s, "Engine.ScreenCapture")
      .StaticFunction("CaptureScreenshotAsTexture", &engine::render::ScreenCapture::CaptureScreenshotAsTexture)
      .StaticFunction("CaptureScreenshot",
                      [](const std::string& path) { return engine::render::ScreenCapture::CaptureScreenshot(path); });
}

}  // namespace

// Makes the drawing side of the engine available to scripts, one group at a time. Enums and
// Vector4 go first, then shaders and materials, meshes, cameras with their renderers, and finally
// the render targets. The groups meet in the objects they share: a material goes to a renderer or
// to Blit, a mesh to a mesh filter, and a render texture to a camera, a material or Blit. Those
// objects travel as shared pointers, and the AsTexture check guards the places where either kind
// of texture is accepted.
void RegisterEngineRender(State& s) {
  RegisterEnums(s);
  RegisterShadersAndMaterials(s);
  RegisterMeshes(s);
  RegisterCameraAndRenderers(s);
  RegisterTargets(s);
}

}  // namespace lua
