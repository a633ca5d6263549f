// Engine value types: copied into Lua (each value is its own userdata), with
// arithmetic metamethods so scripts can write a + b, v * 2, a == b.
#include <cstdio>
#include <string>

#include "engine/core/math.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

using engine::Color;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

namespace {
// Formats two to four numbers with one helper: all four are passed to snprintf, which ignores
// arguments that the format does not use. The format must therefore consume at most four values,
// all as floating point. The floats are promoted to double in the call, as %f expects.
std::string Fmt(const char* f, float a, float b, float c = 0, float d = 0) {
  char buf[128];
  // Text that does not fit into the buffer is cut and still terminated, so the conversion to a
  // string below is well defined.
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}
}  // namespace

// Vector3 is declared before Quaternion, whose Euler and Rotate take vectors. For the arithmetic
// metamethods Lua passes the operands in written order, so the parameter order of each lambda
// fixes which side of the operator a type belongs on.
void RegisterEngineMath(State& s) {
  // x and y are bound as data members, while magnitude, sqrMagnitude and normalized are computed
  // by getters and cannot be assigned. __mul and __div take the vector first and the number
  // second, as in v * 2. Without __eq, two separate userdata with equal coordinates would compare
  // as different. A vector of 1 and 2.5 prints as (1.00, 2.50).
  Class<Vector2>(s, "Engine.Vector2")
      .Constructor<>()
      .Constructor<float, float>()
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .Property("magnitude", &Vector2::magnitude)
      .Property("sqrMagnitude", &Vector2::sqrMagnitude)
      .Property("normalized", &Vector2::normalized)
      .StaticProperty("zero", &Vector2::zero)
      .StaticProperty("one", &Vector2::one)
      .StaticFunction("Dot", &Vector2::Dot)
      .StaticFunction("Distance", &Vector2::Distance)
      .StaticFunction("Lerp", &Vector2::Lerp)
      .StaticFunction("LerpUnclamped", &Vector2::LerpUnclamped)
      .StaticFunction("Scale", &Vector2::Scale)
      .MetaMethod("__add", [](const Vector2& a, const Vector2& b) { return a + b; })
      .MetaMethod("__sub", [](const Vector2& a, const Vector2& b) { return a - b; })
      .MetaMethod("__unm", [](const Vector2& a) { return -a; })
      .MetaMethod("__mul", [](const Vector2& a, float k) { return a * k; })
      .MetaMethod("__div", [](const Vector2& a, float k) { return a / k; })
      .MetaMethod("__eq", [](const Vector2& a, const Vector2& b) { return a == b; })
      .ToString([](const Vector2& v) { return Fmt("(%.2f, %.2f)", v.x, v.y); });

  // Follows the pattern of Vector2, with Cross and the direction constants in addition. The
  // constructor with two numbers leaves z to the C++ type. Two decimals are a matter of display
  // only: vectors that print alike can still be unequal, since __eq compares the values
  // themselves.
  Class<Vector3>(s, "Engine.Vector3")
      .Constructor<>()
      .Constructor<float, float>()
      .Constructor<float, float, float>()
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .Property("magnitude", &Vector3::magnitude)
      .Property("sqrMagnitude", &Vector3::sqrMagnitude)
      .Property("normalized", &Vector3::normalized)
      .StaticProperty("zero", &Vector3::zero)
      .StaticProperty("one", &Vector3::one)
      .StaticProperty("up", &Vector3::up)
      .StaticProperty("right", &Vector3::right)
      .StaticProperty("forward", &Vector3::forward)
      .StaticFunction("Dot", &Vector3::Dot)
      .StaticFunction("Cross", &Vector3::Cross)
      .StaticFunction("Distance", &Vector3::Distance)
      .StaticFunction("Lerp", &Vector3::Lerp)
      .StaticFunction("LerpUnclamped", &Vector3::LerpUnclamped)
      .StaticFunction("Scale", &Vector3::Scale)
      .MetaMethod("__add", [](const Vector3& a, const Vector3& b) { return a + b; })
      .MetaMethod("__sub", [](const Vector3& a, const Vector3& b) { return a - b; })
      .MetaMethod("__unm", [](const Vector3& a) { return -a; })
      .MetaMethod("__mul", [](const Vector3& a, float k) { return a * k; })
      .MetaMethod("__div", [](const Vector3& a, float k) { return a / k; })
      .MetaMethod("__eq", [](const Vector3& a, const Vector3& b) { return a == b; })
      .ToString([](const Vector3& v) { return Fmt("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); });

  // Euler has two overloads, told apart by their arguments: three numbers or one Vector3. The *
  // operator is bound for two quaternions only, so turning a vector goes through the Rotate
  // method, which applies the C++ product of quaternion and vector. eulerAngles has no setter
  // here; a script builds a new value with Euler instead.
  Class<Quaternion>(s, "Engine.Quaternion")
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .Property("eulerAngles", &Quaternion::eulerAngles)
      .Property("normalized", &Quaternion::normalized)
      .StaticProperty("identity", &Quaternion::identity)
      .StaticFunction("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
      .StaticFunction("Euler", [](const Vector3& e) { return Quaternion::Euler(e); })
      .StaticFunction("AngleAxis", &Quaternion::AngleAxis)
      .StaticFunction("Slerp", &Quaternion::Slerp)
      .StaticFunction("Angle", &Quaternion::Angle)
      .Method("Inverse", &Quaternion::Inverse)
      .Method("Rotate", [](const Quaternion& q, const Vector3& v) { return q * v; })
      .MetaMethod("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
      .MetaMethod("__eq", [](const Quaternion& a, const Quaternion& b) { return a == b; })
      .ToString([](const Quaternion& q) { return Fmt("(%.3f, %.3f, %.3f, %.3f)", q.x, q.y, q.z, q.w); });

  // Three numbers give an opaque colour, because the first lambda fills in 1 for alpha: 1, 0, 0
  // becomes {1, 0, 0, 1} and prints as RGBA(1.000, 0.000, 0.000, 1.000). No arithmetic operators
  // are bound for colours, only equality and LerpUnclamped.
  Class<Color>(s, "Engine.Color")
      .Constructor<>()
      .Constructor([](float r, float g, float b) { return Color{r, g, b, 1}; })
      .Constructor([](float r, float g, float b, float a) { return Color{r, g, b, a}; })
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticProperty("white", &Color::white)
      .StaticProperty("black", &Color::black)
      .StaticProperty("clear", &Color::clear)
      .StaticFunction("LerpUnclamped", &Color::LerpUnclamped)
      .MetaMethod("__eq", [](const Color& a, const Color& b) { return a == b; })
      .ToString([](const Color& c) { return Fmt("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a); });

  // The last two constructor arguments are a size, not a second corner: 10, 20, 30, 40 gives width
  // 30 and height 40. The edge and center properties are getters only, so a script moves or
  // resizes a rectangle through x, y, width and height.
  Class<Rect>(s, "Engine.Rect")
      .Constructor<>()
      .Constructor([](float x, float y, float w, float h) { return Rect{x, y, w, h}; })
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height)
      .Property("xMin", &Rect::xMin)
      .Property("yMin", &Rect::yMin)
      .Property("xMax", &Rect::xMax)
      .Property("yMax", &Rect::yMax)
      .Property("center", &Rect::center)
      .MetaMethod("__eq", [](const Rect& a, const Rect& b) { return a == b; });
}

}  // namespace lua
