/*
 * Parses shader text made of '@' directives and GLSL into Shader objects, registers them by name
 * and builds their GL programs on demand. Parse makes no GL calls; UsablePass compiles a pass the
 * first time it is asked for, with generated declarations ahead of the pass's own source, and
 * hands out the error shader's pass when that fails. FindShared searches the registry first and
 * the built-in resources second. The same process-wide registry also numbers property names.
 */
#include "engine/render/shader.h"

#include <cctype>
#include <sstream>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/render/render_device.h"

namespace engine::render {
namespace {

// ids and names are inverses: names[ids[n]] is n. The error shader is held outside byName, so
// Unregister can't drop it.
struct Registry {
  std::map<std::string, std::shared_ptr<Shader>> byName;
  std::shared_ptr<Shader> error;
  bool builtinsDone = false;
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};

// A function-local static, so it exists as soon as static initialisation elsewhere first asks for
// it.
Registry& Reg() {
  static Registry r;
  return r;
}

// Bundles may load before anything draws: shader and material assets become
// the renderer's from the start wherever the renderer is linked.
[[maybe_unused]] const bool kAssetRealizersInstalled = (InstallAssetRealizers(), true);

// Text of whitespace alone comes back empty. The casts matter because isspace is undefined for
// negative char values, such as UTF-8 bytes where char is signed.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits on runs of whitespace, so blank text gives no words and quotes do not group.
std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Leaves out untouched when the word is unknown.
bool BlendFactor(const std::string& w, GLenum& out) {
  static const std::map<std::string, GLenum> k = {
      {"zero", GL_ZERO}, {"one", GL_ONE}, {"srccolor", GL_SRC_COLOR}, {"oneminussrccolor", GL_ONE_MINUS_SRC_COLOR},
      {"srcalpha", GL_SRC_ALPHA}, {"oneminussrcalpha", GL_ONE_MINUS_SRC_ALPHA}, {"dstcolor", GL_DST_COLOR},
      {"oneminusdstcolor", GL_ONE_MINUS_DST_COLOR}, {"dstalpha", GL_DST_ALPHA},
      {"oneminusdstalpha", GL_ONE_MINUS_DST_ALPHA}};
  auto it = k.find(Lower(w));
  if (it == k.end()) return false;
  out = it->second;
  return true;
}

// Takes one preset word, two factors used for both colour and alpha, or four given separately.
// "One Zero" sets both sources to GL_ONE and both destinations to GL_ZERO. A false return can
// leave st half changed, so the caller has to discard it, as Parse does by dropping the whole
// shader.
bool ParseBlend(const std::vector<std::string>& a, RenderState& st) {
  if (a.size() == 1) {
    std::string m = Lower(a[0]);
    st.blend = m != "off";
    // The factors keep their earlier values; only the blend flag changes.
    if (m == "off") return true;
    if (m == "alpha") { st.srcColor = st.srcAlpha = GL_SRC_ALPHA; st.dstColor = st.dstAlpha = GL_ONE_MINUS_SRC_ALPHA; return true; }
    if (m == "premultiplied") { st.srcColor = st.srcAlpha = GL_ONE; st.dstColor = st.dstAlpha = GL_ONE_MINUS_SRC_ALPHA; return true; }
    if (m == "additive") { st.srcColor = st.srcAlpha = GL_SRC_ALPHA; st.dstColor = st.dstAlpha = GL_ONE; return true; }
    if (m == "multiply") { st.srcColor = st.srcAlpha = GL_DST_COLOR; st.dstColor = st.dstAlpha = GL_ZERO; return true; }
    return false;
  }
  if (a.size() != 2 && a.size() != 4) return false;
  st.blend = true;
  if (!BlendFactor(a[0], st.srcColor) || !BlendFactor(a[1], st.dstColor)) return false;
  if (a.size() == 4) return BlendFactor(a[2], st.srcAlpha) && BlendFactor(a[3], st.dstAlpha);
  st.srcAlpha = st.srcColor;
  st.dstAlpha = st.dstColor;
  return true;
}

// "off" maps to Always, so every fragment passes the comparison; depth writing is a separate
// setting, made by @zwrite.
bool ParseCompare(const std::string& w, CompareFunction& out) {
  static const std::map<std::string, CompareFunction> k = {
      {"off", CompareFunction::Always}, {"always", CompareFunction::Always}, {"never", CompareFunction::Never},
      {"less", CompareFunction::Less}, {"lequal", CompareFunction::LessEqual}, {"equal", CompareFunction::Equal},
      {"gequal", CompareFunction::GreaterEqual}, {"greater", CompareFunction::Greater},
      {"notequal", CompareFunction::NotEqual}};
  auto it = k.find(Lower(w));
  if (it == k.end()) return false;
  out = it->second;
  return true;
}

bool ParseQueue(const std::string& w, int& out) {
  static const std::map<std::string, int> k = {
      {"background", RenderQueue::Background}, {"geometry", RenderQueue::Geometry},
      {"alphatest", RenderQueue::AlphaTest}, {"transparent", RenderQueue::Transparent},
      {"overlay", RenderQueue::Overlay}};
  // "Transparent+1" and plain numbers.
  std::string base = w;
  int add = 0;
  // Starting at 1 leaves a leading sign to the number: "-5" finds no offset here and is read whole
  // by the last stoi.
  size_t sign = w.find_first_of("+-", 1);
  if (sign != std::string::npos) {
    base = w.substr(0, sign);
    // The sign is part of the parsed text, so "+1" adds 1 and "-10" takes away 10. A sign with
    // nothing after it makes stoi throw and the queue is refused.
    try { add = std::stoi(w.substr(sign)); } catch (...) { return false; }
  }
  auto it = k.find(Lower(base));
  if (it != k.end()) { out = it->second + add; return true; }
  // stoi stops at the first character that isn't a digit, so the length check is what rejects
  // "2000x" and "2000+1".
  try { size_t used; out = std::stoi(w, &used); return used == w.size(); } catch (...) { return false; }
}

// Builds the text placed ahead of a stage's source, with #version first as GLSL ES requires. A
// texture property _MainTex yields the sampler plus the vec4s _MainTex_ST and _MainTex_TexelSize.
// Stage source must not declare these names again. Both stages get the same uniforms at the same
// precision, which linking them into one program needs.
std::string Prelude(const std::vector<ShaderProperty>& props, bool vertex) {
  std::string p = "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                  "uniform mat4 u_MVP;\nuniform vec4 _Time;\n";
  for (const auto& pr : props) {
    switch (pr.type) {
      case ShaderPropertyType::Texture:
        p += "uniform sampler2D " + pr.name + ";\nuniform vec4 " + pr.name + "_ST;\nuniform vec4 " + pr.name +
             "_TexelSize;\n";
        break;
      case ShaderPropertyType::Color:
      case ShaderPropertyType::Vector: p += "uniform vec4 " + pr.name + ";\n"; break;
      case ShaderPropertyType::Int: p += "uniform int " + pr.name + ";\n"; break;
      // Covers both Float and Range, which look the same to GLSL.
      default: p += "uniform float " + pr.name + ";\n"; break;
    }
  }
  // Fixed locations let the same vertex layout serve every program built here.
  if (vertex)
    p += "layout(location = 0) in vec3 a_position;\nlayout(location = 1) in vec2 a_uv;\n"
         "layout(location = 2) in vec4 a_color;\n";
  return p;
}

// "0:12(5): error: ..." (Mesa) or "ERROR: 0:12: ..." -> 12 and the message.
std::string DescribeLog(const std::string& log, int& line) {
  // Stays 0 when no line of the log carries a position.
  line = 0;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) {
    size_t at = l.find("0:");
    if (at == std::string::npos) continue;
    size_t i = at + 2, j = i;
    while (j < l.size() && std::isdigit(static_cast<unsigned char>(l[j]))) ++j;
    // "0:" without digits after it is no position, so the search moves to the next line.
    if (j == i) continue;
    line = std::stoi(l.substr(i, j - i));
    // For "0:12(5): error: x" the digits end at the bracket, the next ": " follows it, and the
    // message is "error: x".
    size_t msg = l.find(": ", j);
    return Trim(msg == std::string::npos ? l : l.substr(msg + 2));
  }
  return Trim(log);
}

}  // namespace

// Walks the text once, with section deciding where lines that aren't directives go. The first
// error ends the parse with null and, if error is given, a message with the line number. The
// source name serves as the shader's name until @shader replaces it.
std::shared_ptr<Shader> Shader::Parse(const std::string& text, const std::string& sourceName, std::string* error) {
  auto sh = std::make_shared<Shader>();
  sh->set_name(sourceName);
  enum { kHeader, kVertex, kFragment } section = kHeader;
  // Points into passes_, whose growth may move the elements, so it is set again after each
  // emplace_back. It is non-null whenever section is a stage, since @vertex and @fragment are
  // refused before the first @pass.
  ShaderPass* pass = nullptr;
  std::istringstream in(text);
  int lineNo = 0;
  auto fail = [&](const std::string& why) -> std::shared_ptr<Shader> {
    if (error) *error = "Shader '" + sh->name() + "' line " + std::to_string(lineNo) + ": " + why;
    return nullptr;
  };
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    // getline removes only the newline, so files with CRLF endings still carry the carriage
    // return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    // A line starting with '@' is a directive even inside a stage. Other stage lines are kept
    // whole, blank ones included, so that line numbers in compile errors still match the file.
    if (t.empty() || t[0] != '@') {
      if (section == kVertex) pass->vertexSource += line + "\n";
      else if (section == kFragment) pass->fragmentSource += line + "\n";
      else if (!t.empty() && t.rfind("//", 0) != 0) return fail("text outside a stage: " + t);
      continue;
    }
    size_t sp = t.find_first_of(" \t");
    // For "@queue X" the space is at 6, so five characters from position 1 give "queue".
    std::string key = Lower(t.substr(1, sp == std::string::npos ? std::string::npos : sp - 1));
    std::string rest = sp == std::string::npos ? "" : Trim(t.substr(sp));
    std::vector<std::string> args = Words(rest);
    if (key == "shader") {
      // Quotes are optional, and the name comes from rest rather than args, so it may contain
      // spaces.
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
      if (rest.empty()) return fail("@shader needs a name");
      sh->set_name(rest);
      sh->declaredName_ = true;
    } else if (key == "queue") {
      if (args.size() != 1 || !ParseQueue(args[0], sh->renderQueue)) return fail("bad @queue: " + rest);
    } else if (key == "property") {
      // Properties belong to the whole shader: the prelude of each pass declares them all.
      if (pass) return fail("@property after the first @pass");
      if (args.size() < 2) return fail("@property needs a name and a type");
      ShaderProperty p;
      p.name = args[0];
      std::string type = Lower(args[1]);
      std::vector<float> nums;
      try {
        for (size_t i = 2; i < args.size(); ++i)
          if (type != "texture") nums.push_back(std::stof(args[i]));
      } catch (...) {
        return fail("bad default value for " + p.name);
      }
      // Missing trailing numbers fall back to d: "color 1 0" becomes (1, 0, 1, 1), while "vector 1
      // 0" becomes (1, 0, 0, 0).
      auto num = [&](size_t i, float d) { return i < nums.size() ? nums[i] : d; };
      if (type == "texture" || type == "2d") {
        p.type = ShaderPropertyType::Texture;
        if (args.size() > 2) p.defaultTexture = Lower(args[2]);
      } else if (type == "color") {
        p.type = ShaderPropertyType::Color;
        p.defaultValue = {num(0, 1), num(1, 1), num(2, 1), num(3, 1)};
      } else if (type == "vector") {
        p.type = ShaderPropertyType::Vector;
        p.defaultValue = {num(0, 0), num(1, 0), num(2, 0), num(3, 0)};
      } else if (type == "float" || type == "range") {
        p.type = type == "float" ? ShaderPropertyType::Float : ShaderPropertyType::Range;
        p.defaultValue.x = num(0, 0);
      } else if (type == "int") {
        p.type = ShaderPropertyType::Int;
        p.defaultValue.x = num(0, 0);
      } else {
        return fail("unknown property type " + args[1]);
      }
      // A second property of the same name would declare its uniform twice in the prelude, which
      // GLSL rejects.
      if (sh->FindProperty(p.name)) return fail("property " + p.name + " declared twice");
      sh->properties_.push_back(p);
    } else if (key == "pass") {
      sh->passes_.emplace_back();
      pass = &sh->passes_.back();
      // Unnamed passes are numbered by position, so the first one is "Pass0".
      pass->name = rest.empty() ? "Pass" + std::to_string(sh->passes_.size() - 1) : rest;
      // Uses the queue as read so far: a @queue further down leaves passes already begun as they
      // are. Directives later in the pass override these defaults.
      if (sh->renderQueue >= RenderQueue::GeometryLast) {  // transparent defaults
        ParseBlend({"alpha"}, pass->state);
        pass->state.zWrite = false;
        pass->state.cull = CullMode::Off;
      }
      // Leaves the previous pass's stage, so stray text before the next @vertex or @fragment is an
      // error again.
      section = kHeader;
    } else if (!pass) {
      return fail("@" + key + " before the first @pass");
    } else if (key == "blend") {
      if (!ParseBlend(args, pass->state)) return fail("bad @blend: " + rest);
    } else if (key == "ztest") {
      if (args.size() != 1 || !ParseCompare(args[0], pass->state.zTest)) return fail("bad @ztest: " + rest);
    } else if (key == "zwrite") {
      std::string v = args.empty() ? "" : Lower(args[0]);
      if (v != "on" && v != "off") return fail("bad @zwrite: " + rest);
      pass->state.zWrite = v == "on";
    } else if (key == "cull") {
      std::string v = args.empty() ? "" : Lower(args[0]);
      if (v == "off") pass->state.cull = CullMode::Off;
      else if (v == "back") pass->state.cull = CullMode::Back;
      else if (v == "front") pass->state.cull = CullMode::Front;
      else return fail("bad @cull: " + rest);
    } else if (key == "vertex") {
      section = kVertex;
      // The source starts on the line after the directive; Compile passes this number to #line.
      pass->vertexLine = lineNo + 1;
    } else if (key == "fragment") {
      section = kFragment;
      pass->fragmentLine = lineNo + 1;
    } else {
      return fail("unknown directive @" + key);
    }
  }
  if (sh->passes_.empty()) return fail("no @pass");
  for (auto& p : sh->passes_)
    if (p.vertexSource.empty() || p.fragmentSource.empty()) {
      lineNo = 0;
      return fail("pass '" + p.name + "' needs both @vertex and @fragment");
    }
  return sh;
}

// Builds the pass's program and records its uniforms. On failure it logs, keeps the message in
// pass.error and sets pass.failed.
bool Shader::Compile(ShaderPass& pass) {
  // Set before the outcome is known, so a broken pass is not compiled and logged again on each
  // draw. ReleaseGpu clears it.
  pass.compiled = true;
  RenderDevice::Ensure();
  auto stage = [&](GLenum kind, const std::string& src, int firstLine, const char* label) -> GLuint {
    // #line makes the compiler count from the stage's place in the shader file, leaving the
    // prelude out of the reported numbers.
    std::string full = Prelude(properties_, kind == GL_VERTEX_SHADER) + "#line " + std::to_string(firstLine) +
                       "\n" + src;
    GLuint s = glCreateShader(kind);
    const char* p = full.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      int line = 0;
      std::string msg = DescribeLog(log, line);
      pass.error = "Shader '" + name() + "' pass '" + pass.name + "' " + label + " line " + std::to_string(line) +
                   ": " + msg;
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  GLuint vs = stage(GL_VERTEX_SHADER, pass.vertexSource, pass.vertexLine, "vertex");
  // Skipped when the vertex stage failed, so pass.error keeps the vertex message.
  GLuint fs = vs ? stage(GL_FRAGMENT_SHADER, pass.fragmentSource, pass.fragmentLine, "fragment") : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    pass.failed = true;
    Debug::LogError(pass.error);
    return false;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  // GL keeps attached shaders alive until their program is deleted, so they need no cleanup after
  // this point.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    int line = 0;
    pass.error = "Shader '" + name() + "' pass '" + pass.name + "' link line " + std::to_string(line) + ": " +
                 DescribeLog(log, line);
    glDeleteProgram(prog);
    pass.failed = true;
    Debug::LogError(pass.error);
    return false;
  }
  pass.program = prog;
  pass.mvpLocation = glGetUniformLocation(prog, "u_MVP");
  GLint count = 0;
  // Counts only uniforms the linked program uses; a property the source ignores gets no entry.
  glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
  int unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char nm[256];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof nm, nullptr, &size, &type, nm);
    std::string n = nm;
    // Has its own field, mvpLocation, so it stays out of the list.
    if (n == "u_MVP") continue;
    ShaderPass::Uniform u{n, glGetUniformLocation(prog, nm), type, -1};
    // Samplers take units 0, 1, 2 in the order they are listed; other uniforms keep -1.
    if (type == GL_SAMPLER_2D) u.textureUnit = unit++;
    pass.uniforms.push_back(u);
  }
  return true;
}

// An index out of range means pass 0, so the shader needs at least one pass, which Parse
// guarantees for those it returns. The first request compiles the pass.
ShaderPass& Shader::UsablePass(int index) {
  if (index < 0 || index >= passCount()) index = 0;
  ShaderPass& p = passes_[index];
  if (!p.compiled) Compile(p);
  // The comparison stops endless recursion if the error shader itself fails to compile; its failed
  // pass is then returned as it is.
  if (p.failed && this != ErrorShader()) return ErrorShader()->UsablePass(0);
  return p;
}

// A pass that hasn't been compiled yet counts as supported, so the answer can turn false after the
// first draw.
bool Shader::isSupported() const {
  for (const auto& p : passes_)
    if (p.failed) return false;
  return true;
}

const ShaderProperty* Shader::FindProperty(const std::string& n) const {
  for (const auto& p : properties_)
    if (p.name == n) return &p;
  return nullptr;
}

// Matches case exactly and returns the first pass of that name, or -1, which UsablePass treats as
// pass 0.
int Shader::FindPass(const std::string& passName) const {
  for (size_t i = 0; i < passes_.size(); ++i)
    if (passes_[i].name == passName) return static_cast<int>(i);
  return -1;
}

// Keeps the sources, so the next UsablePass builds the program again, and a failed pass gets a new
// try.
void Shader::ReleaseGpu() {
  for (auto& p : passes_) {
    // Without a ready device there is no delete call, but the fields are still reset.
    if (p.program && RenderDevice::Ready()) glDeleteProgram(p.program);
    p.program = 0;
    p.compiled = p.failed = false;
    p.uniforms.clear();
  }
}

void Shader::OnDestroyNow() {
  ReleaseGpu();
  Object::OnDestroyNow();
}

// The entry goes in after the call for the built-ins, so it replaces one already registered under
// its name. Null is ignored.
void Shader::Register(std::shared_ptr<Shader> shader) {
  if (!shader) return;
  RegisterBuiltinShaders();
  Reg().byName[shader->name()] = std::move(shader);
}

// Drops only the registry's reference; others holding the shader keep it.
void Shader::Unregister(const std::string& n) { Reg().byName.erase(n); }

std::shared_ptr<Shader> Shader::FindShared(const std::string& n) {
  RegisterBuiltinShaders();
  auto& r = Reg();
  auto it = r.byName.find(n);
  // A destroyed shader still in the map counts as missing, so its file may be loaded again.
  if (it != r.byName.end() && !it->second->IsDestroyed()) return it->second;
  // A shader file of the name's path in the built-in resources; loading it
  // registers it under the name it declares.
  if (!n.empty() && Resources::Exists(n, AssetType::Shader)) {
    auto loaded = std::dynamic_pointer_cast<Shader>(Resources::Load(n, AssetType::Shader));
    if (loaded) {
      if (loaded->name() != n)
        Debug::LogError("Shader file Resources/" + n + ".shader declares the shader '" + loaded->name() + "'");
      // Searches again under the requested name, since loading may have changed the map. A file
      // that declares another name logs an error above and normally ends in the not-found case.
      it = r.byName.find(n);
      if (it != r.byName.end() && !it->second->IsDestroyed()) return it->second;
    }
  }
  Debug::LogError("Shader '" + n + "' not found");
  return nullptr;
}

// The raw pointer does not keep the shader alive; it relies on the registry or another owner still
// holding it.
Shader* Shader::Find(const std::string& n) { return FindShared(n).get(); }

// Parsed on first use and then kept. It declares no properties and draws flat magenta, so a broken
// shader shows its object's shape whatever the material holds.
Shader* Shader::ErrorShader() {
  auto& r = Reg();
  if (!r.error) {
    r.error = Parse(
        "@shader Hidden/InternalErrorShader\n@pass Main\n@cull off\n@vertex\n"
        "void main() { gl_Position = u_MVP * vec4(a_position, 1.0); }\n"
        "@fragment\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n",
        "Hidden/InternalErrorShader");
  }
  return r.error.get();
}

int Shader::PropertyToID(const std::string& n) {
  auto& r = Reg();
  // The next id is the current length of names: the first name gets 0, the second 1, and asking
  // again returns the same number.
  auto [it, fresh] = r.ids.try_emplace(n, static_cast<int>(r.names.size()));
  if (fresh) r.names.push_back(n);
  return it->second;
}

// An unknown id gives an empty string. Otherwise the reference points into names and may be
// invalidated when PropertyToID adds a name, so copy it to keep it longer.
const std::string& Shader::IDToProperty(int id) {
  static const std::string empty;
  auto& r = Reg();
  return id >= 0 && id < static_cast<int>(r.names.size()) ? r.names[id] : empty;
}

namespace detail {
void MarkBuiltinShadersDone() { Reg().builtinsDone = true; }
bool BuiltinShadersDone() { return Reg().builtinsDone; }
// Unlike Register, this does not call RegisterBuiltinShaders, so it can be used while the
// built-ins are being registered. The shader must not be null.
void RegisterShaderInternal(std::shared_ptr<Shader> s) { Reg().byName[s->name()] = std::move(s); }
}  // namespace detail

}  // namespace engine::render
