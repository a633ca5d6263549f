// The shaders every game has without shipping them: sprites, unlit textures and
// colours, and the copy used by Blit. Written in the same format as game shaders.
#include <stdexcept>

#include "engine/render/shader.h"

namespace engine::render {
namespace detail {
void MarkBuiltinShadersDone();
bool BuiltinShadersDone();
void RegisterShaderInternal(std::shared_ptr<Shader> s);
}  // namespace detail

namespace {

// Each entry is the full source of one shader, and the commas between entries matter: without one,
// two neighbouring literals would merge into a single source. a_position, a_uv, a_color, u_MVP and
// _MainTex_ST are used but not declared in these texts, so whatever builds the final GLSL has to
// add them. _MainTex_ST scales by xy, then shifts by zw: with (2, 2, 0.5, 0), the coordinate
// (0.25, 0.5) becomes (1, 1).
const char* const kBuiltins[] = {
    R"(@shader Sprites/Default
@queue Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@pass Main
@blend alpha
@vertex
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_color * _Color;
  gl_Position = u_MVP * vec4(a_position, 1.0);
}
@fragment
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * v_color; }
)",
    R"(@shader Unlit/Texture
@queue Geometry
@property _MainTex texture white
@pass Main
@vertex
out vec2 v_uv;
void main() {
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = u_MVP * vec4(a_position, 1.0);
}
@fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(texture(_MainTex, v_uv).rgb, 1.0); }
)",
    R"(@shader Unlit/Transparent
@queue Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@pass Main
@vertex
out vec2 v_uv;
void main() {
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = u_MVP * vec4(a_position, 1.0);
}
@fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
)",
    R"(@shader Unlit/Color
@queue Geometry
@property _Color color 1 1 1 1
@pass Main
@vertex
void main() { gl_Position = u_MVP * vec4(a_position, 1.0); }
@fragment
out vec4 fragColor;
void main() { fragColor = _Color; }
)",
    R"(@shader Unlit/VertexColor
@queue Geometry
@property _Color color 1 1 1 1
@pass Main
@cull off
@vertex
out vec4 v_color;
void main() {
  v_color = a_color * _Color;
  gl_Position = u_MVP * vec4(a_position, 1.0);
}
@fragment
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
)",
    R"(@shader Hidden/BlitCopy
@queue Overlay
@property _MainTex texture white
@pass Copy
@blend off
@ztest always
@zwrite off
@cull off
@vertex
out vec2 v_uv;
void main() {
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = u_MVP * vec4(a_position, 1.0);
}
@fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
)",
};

}  // namespace

void RegisterBuiltinShaders() {
  if (detail::BuiltinShadersDone()) return;
  // Set before the loop, so a call that arrives while registration is running returns at once
  // instead of registering the shaders twice.
  detail::MarkBuiltinShadersDone();
  for (const char* src : kBuiltins) {
    std::string error;
    auto s = Shader::Parse(src, "builtin", &error);
    // These sources are compiled into the program, so a parse failure is a programming error and
    // stops with the parser's message. Shaders earlier in the list are already registered by then.
    if (!s) throw std::logic_error("built-in shader: " + error);
    detail::RegisterShaderInternal(std::move(s));
  }
}

}  // namespace engine::render
