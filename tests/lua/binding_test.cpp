// The binding layer seen from scripts: registration, overloads, properties,
// static members, enums, identity and ownership.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lua/lua.h"

namespace {

// The object the scripts handle. The constructors and the destructor keep the number of live
// instances in alive, which is how the ownership tests see whether an object was really released.
// The other statics are targets for static bindings.
struct Counter {
  static int alive;
  static int total;
  static bool flag;
  static constexpr int kLimit = 7;
  int value = 0;
  std::string label = "c";
  Counter() { ++alive; }
  explicit Counter(int v) : value(v) { ++alive; }
  // Written out because the implicit copy constructor would not count the copy, while the
  // destructor would still subtract it.
  Counter(const Counter& o) : value(o.value), label(o.label) { ++alive; }
  ~Counter() { --alive; }
  int Add(int d) { return value += d; }
  std::string Describe() const { return label + ":" + std::to_string(value); }
  int getValue() const { return value; }
  void setValue(int v) { value = v; }
  static int Twice(int x) { return 2 * x; }
};
// Names beside the enums, as engine and framework headers write them: values
// with gaps, a negative one, and an enum nested in a class.
enum class Gate : int { Closed = -1, Open = 0, Locked = 40 };
// Found by argument-dependent lookup from the enum's own namespace, so NameOf and the Enum binding
// need no registration beyond this function beside the type.
constexpr auto EnumNames(Gate) {
  using enum Gate;
  return engine::MakeEnumNames<Gate>({{"Closed", Closed}, {"Open", Open}, {"Locked", Locked}});
}
struct Door {
  enum class Side : std::int32_t { Left = 1, Right = 2 };
  // A friend defined inside the class is still found by argument-dependent lookup, because an enum
  // nested in a class has that class associated with it.
  friend constexpr auto EnumNames(Side) {
    using enum Side;
    return engine::MakeEnumNames<Side>({{"Left", Left}, {"Right", Right}});
  }
};
static_assert(engine::NamedEnum<Gate> && engine::NamedEnum<Door::Side> && !engine::NamedEnum<int>);

int Counter::alive = 0;
int Counter::total = 0;
bool Counter::flag = false;

struct Shape {
  virtual ~Shape() = default;
  virtual std::string Kind() const { return "shape"; }
  int id = 1;
};
struct Circle : Shape {
  std::string Kind() const override { return "circle"; }
  double radius = 2.5;
};

// Lives for the whole program, so scripts can be handed a plain pointer to it without anyone
// passing on ownership. It is returned as Shape* to make the binding work out the derived type.
Circle gCircle;
Shape* AsShape() { return &gCircle; }

enum class Mode { Waiting = 0, Loading = 1, Ready = 2 };

// Constructed before any test runs, and therefore counted in alive until SetUp sets the count back
// to zero.
Counter gFixed(7);
// FixedConst and Fixed return the same address and differ only in const, so a test can check that
// both arrive in Lua as one object.
const Counter* FixedConst() { return &gFixed; }
Counter* Fixed() { return &gFixed; }

// A callable whose alignment is stricter than LuaJIT gives userdata memory; it
// reports whether it was placed (and is destroyed) at an aligned address.
struct alignas(64) WideCallable {
  static int misaligned;
  unsigned char pad[64] = {};
  bool Aligned() const { return reinterpret_cast<std::uintptr_t>(this) % alignof(WideCallable) == 0; }
  WideCallable() = default;
  WideCallable(const WideCallable&) = default;
  // The check sits in the destructor so that temporaries and copies made on the way into Lua are
  // examined as well, not just the one that gets called.
  ~WideCallable() { misaligned += Aligned() ? 0 : 1; }
  bool operator()() const { return Aligned(); }
};
int WideCallable::misaligned = 0;

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count is static and survives from test to test, and gFixed is in it too. From zero, the
    // tests can compare with exact numbers.
    Counter::alive = 0;
    lua::Class<Counter>(state, "VDX.Counter")
        .Constructor<>()
        .Constructor<int>()
        .Method("Add", &Counter::Add)
        .Method("Describe", &Counter::Describe)
        .Method("Pick", [](Counter&, int) { return std::string("int"); })
        .Method("Pick", [](Counter&, const std::string&) { return std::string("string"); })
        .Method("Pick", [](Counter&, int, int) { return std::string("two"); })
        .Method("Pick", [](Counter&, Counter&) { return std::string("counter"); })
        .Property("value", &Counter::getValue, &Counter::setValue)
        .Property("doubled", [](const Counter& c) { return c.value * 2; })
        .Field("label", &Counter::label)
        .StaticFunction("Twice", &Counter::Twice)
        .StaticField("total", &Counter::total)
        .StaticField("flag", &Counter::flag)
        .StaticReadOnly("kLimit", &Counter::kLimit)
        .StaticProperty("alive", [] { return Counter::alive; })
        .StaticFunction("Wide", [](std::uint64_t v) { return std::to_string(v); })
        .StaticFunction("Wide", [](const std::string& s) { return "text " + s; })
        .StaticFunction("Gated", [](Gate g) { return static_cast<int>(g); })
        .StaticFunction("Sided", [](Door::Side s) { return std::string(engine::NameOf(s, "?")); })
        .StaticFunction("Sided", [](const std::string& s) { return "text " + s; });
    // Shape is bound before Circle, which names it as its base.
    lua::Class<Shape>(state, "VDX.Shape").Method("Kind", &Shape::Kind).Field("id", &Shape::id);
    lua::Class<Circle, Shape>(state, "VDX.Shape.Circle").Field("radius", &Circle::radius);
    // Binding the same class under the same name again adds to it. Get arrives after Circle was
    // bound, so the inheritance test also shows that a derived class sees statics added to its
    // base later.
    lua::Class<Shape>(state, "VDX.Shape").StaticFunction("Get", &AsShape);
    // This form takes the names and values as a list, while the two below read them from the
    // EnumNames function of the enum.
    lua::Enum(state, "VDX.Mode", {{"Waiting", 0}, {"Loading", 1}, {"Ready", 2}});
    lua::Enum<Gate>(state, "VDX.Gate");
    lua::Enum<Door::Side>(state, "VDX.Door.Side");
  }

  // Host-side calls leave the stack as they found it.
  void TearDown() override { EXPECT_EQ(lua_gettop(state), 0); }

  template <class T>
  T Eval(const std::string& expr) { return state.Eval<T>(expr); }
  // The chunk name "test" is part of the error position that ArgumentErrorsNameTheArgument
  // expects, so the two have to change together.
  void Run(const std::string& code) { state.DoString(code, "test"); }

  lua::State state;
};

TEST_F(BindingTest, ConstructorsMethodsAndOverloads) {
  // The results go into a global because the locals end with the chunk and the host reads them
  // afterwards. Pick(1, 2) is told apart by the number of arguments, the other three by the type
  // of the single one.
  Run(R"(
    local c = VDX.Counter(3)
    assert(c:Add(2) == 5)
    assert(c:Describe() == "c:5")
    local d = VDX.Counter.New()
    assert(d.value == 0)
    results = { c:Pick(1), c:Pick("x"), c:Pick(1, 2), c:Pick(d) }
  )");
  EXPECT_EQ(Eval<std::vector<std::string>>("results"),
            (std::vector<std::string>{"int", "string", "two", "counter"}));
  // A boolean must not slip through as a number or a string. The message lists the receiver as the
  // first argument, since overload selection looks at the whole argument list.
  try {
    Run("VDX.Counter(1):Pick(true)");
    FAIL() << "no overload should take a boolean";
  } catch (const lua::LuaError& e) {
    EXPECT_NE(e.message().find("no overload of 'Pick' takes (VDX.Counter, boolean)"), std::string::npos)
        << e.message();
  }
}

TEST_F(BindingTest, PropertiesAndFields) {
  // Reading an unknown member gives nil, but writing one raises an error, so a misspelt assignment
  // does not vanish. In the patterns, %- stands for a plain hyphen, which Lua would otherwise take
  // as a repetition sign.
  Run(R"(
    local c = VDX.Counter(4)
    c.value = 9
    assert(c.value == 9 and c.doubled == 18)
    c.label = "n"
    assert(c:Describe() == "n:9")
    assert(c.missing == nil)
    local ok, err = pcall(function() c.doubled = 1 end)
    assert(not ok and err:find("property 'doubled' of VDX.Counter is read%-only"), err)
    ok, err = pcall(function() c.nothing = 1 end)
    assert(not ok and err:find("VDX.Counter has no field 'nothing'"), err)
  )");
}

TEST_F(BindingTest, StaticMembers) {
  Counter::total = 5;
  // Unlike an instance, the class table accepts new names from scripts. Assignments to total and
  // flag go through to the C++ variables, which the host reads back after the script.
  Run(R"(
    assert(VDX.Counter.Twice(21) == 42)
    assert(VDX.Counter.total == 5)
    VDX.Counter.total = 11
    VDX.Counter.flag = true
    assert(VDX.Counter.kLimit == 7)
    local ok, err = pcall(function() VDX.Counter.kLimit = 1 end)
    assert(not ok and err:find("read%-only"), err)
    VDX.Counter.scriptAdded = "mine"
    assert(VDX.Counter.scriptAdded == "mine")
  )");
  EXPECT_EQ(Counter::total, 11);
  EXPECT_TRUE(Counter::flag);
}

TEST_F(BindingTest, InheritanceNestedTypesAndDynamicType) {
  Run(R"(
    local s = VDX.Shape.Get()
    -- pushed as Shape*, seen as the most derived bound type
    assert(s:Kind() == "circle")
    assert(s.radius == 2.5 and s.id == 1)
    assert(tostring(s):find("^VDX.Shape.Circle"))
    assert(VDX.Shape.Circle.Get == VDX.Shape.Get)  -- statics are inherited
    assert(VDX.Shape.Get() == s)                    -- one identity per object
  )");
}

TEST_F(BindingTest, ExtendAddsMembersUnderTheNameAndBaseDeclaredOnce) {
  // Extend takes neither name nor base and has to keep what the first binding declared. The area
  // is 3 * 2.5 * 2.5 = 18.75, which a double holds exactly, so comparing with == is fine.
  lua::Class<Circle>::Extend(state).Method("Area", [](const Circle& c) { return 3 * c.radius * c.radius; });
  Run(R"(
    local s = VDX.Shape.Get()
    assert(s:Area() == 18.75 and s:Kind() == "circle" and s.id == 1)  -- base members still reached
    assert(tostring(s):find("^VDX.Shape.Circle"))
  )");
  // A type local to this test, so no other code can have bound it.
  struct NeverBound {};
  try {
    lua::Class<NeverBound>::Extend(state);
    FAIL() << "extending a class that was never bound";
  } catch (const lua::Error& e) {
    EXPECT_NE(std::string(e.what()).find("must be bound before it is extended"), std::string::npos) << e.what();
  }
  // The refused Extend has to leave the Lua stack balanced too.
  EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(BindingTest, EnumsAreReadOnlyIntegers) {
  // Assigning to an existing name is the harder case: Lua calls __newindex only for keys absent
  // from the table, so the values cannot simply sit in the table that scripts see. The new name
  // checks the ordinary path.
  Run(R"(
    assert(VDX.Mode.Waiting == 0 and VDX.Mode.Loading == 1 and VDX.Mode.Ready == 2)
    local ok, err = pcall(function() VDX.Mode.Ready = 5 end)
    assert(not ok and err:find("enums are read%-only"), err)
    ok = pcall(function() VDX.Mode.Other = 5 end)
    assert(not ok and VDX.Mode.Ready == 2 and VDX.Mode.Other == nil)
  )");
}

TEST_F(BindingTest, EnumsBoundFromTheirNameTableReadTheEnumsOwnValues) {
  Run(R"(
    assert(VDX.Gate.Closed == -1 and VDX.Gate.Open == 0 and VDX.Gate.Locked == 40)
    assert(VDX.Door.Side.Left == 1 and VDX.Door.Side.Right == 2 and VDX.Door.Side.Up == nil)
    local ok, err = pcall(function() VDX.Door.Side.Left = 3 end)
    assert(not ok and err:find("cannot set VDX.Door.Side.Left: enums are read%-only"), err)
  )");
  EXPECT_STREQ(engine::NameOf(Gate::Locked), "Locked");
  // Gate has a fixed underlying type, so 7 is a valid value that merely has no name, and NameOf
  // answers with the fallback.
  EXPECT_STREQ(engine::NameOf(static_cast<Gate>(7), "?"), "?");
  EXPECT_STREQ(engine::NameOf(Door::Side::Right), "Right");
}

TEST_F(BindingTest, ArgumentErrorsNameTheArgument) {
  // An overloaded function reports the whole argument list, a single binding the argument that
  // failed. In c.Add(5, 1) the dot makes 5 the receiver, hence the error about self. 1e20 and 0/0
  // have to be refused before conversion, because casting them to int is undefined in C++.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"VDX.Counter.Twice('x')", "bad argument #1 to 'Twice' (number expected, got string)"},
      {"VDX.Counter(1):Add()", "bad argument #1 to 'Add' (number expected, got no value)"},
      {"local c = VDX.Counter(1); c.Add(5, 1)", "calling 'Add' on bad self (VDX.Counter expected, got number)"},
      {"VDX.Counter(1):Add({})", "bad argument #1 to 'Add' (number expected, got table)"},
      {"VDX.Counter(1).value = 'x'", "bad value for 'value' (number expected, got string)"},
      {"VDX.Counter.total = {}", "bad value for 'total' (number expected, got table)"},
      {"VDX.Counter('x')", "no overload of 'New' takes (string)"},
      {"VDX.Counter.Twice(1e20)", "bad argument #1 to 'Twice' (number has no integer representation)"},
      {"VDX.Counter.Twice(0/0)", "bad argument #1 to 'Twice' (number has no integer representation)"},
  };
  for (const Case& c : cases) {
    try {
      Run(c.code);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.code;
    } catch (const lua::LuaError& e) {
      EXPECT_NE(e.message().find(c.expected), std::string::npos) << c.code << " -> " << e.message();
      EXPECT_EQ(e.message().rfind("[string \"test\"]:1:", 0), 0u) << e.message();
    }
  }
}

// A fraction given for an integer or an enum is refused alike by a single
// binding (call, method, setter) and by overload selection; a whole number in any spelling
// passes. 2^63 for a 64-bit unsigned parameter is matched without a cast
// through a signed type, which would overflow.
TEST_F(BindingTest, IntegerParametersRefuseFractions) {
  // Not zero on purpose: if the refused assignment of 0.1 were truncated and stored, total would
  // become 0 and the last check would notice.
  Counter::total = 3;
  // Gated(-1.0) reaches the negative enum value. Wide and Sided also have a string overload, so
  // these calls show that a fitting number selects the integer or enum one: Sided(2.0) gives
  // 'Right' and not "text 2".
  Run(R"(
    assert(VDX.Counter.Twice(3.0) == 6 and VDX.Counter.Twice(-0.0) == 0 and VDX.Counter.Twice('4') == 8)
    assert(VDX.Counter.Twice(2^20) == 2^21 and VDX.Counter(1):Add(-1) == 0)
    local c = VDX.Counter(1); c.value = 1e3; assert(c.value == 1000)
    assert(VDX.Counter.Wide(2^63) == '9223372036854775808' and VDX.Counter.Wide(0) == '0')
    assert(VDX.Counter(1):Pick(2.0) == 'int')
    assert(VDX.Counter.Gated(VDX.Gate.Locked) == 40 and VDX.Counter.Gated(-1.0) == -1)
    assert(VDX.Counter.Sided(VDX.Door.Side.Right) == 'Right' and VDX.Counter.Sided(2.0) == 'Right')
  )");
  // 2^64 is the first whole number above the 64-bit unsigned range. For Wide and Sided the string
  // overload must not catch a refused number, although Lua itself would convert it to text; the
  // call has to fail instead.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"VDX.Counter.Twice(1.5)", "bad argument #1 to 'Twice' (number has no integer representation)"},
      {"VDX.Counter.Twice(-0.5)", "bad argument #1 to 'Twice' (number has no integer representation)"},
      {"VDX.Counter.Twice('2.5')", "bad argument #1 to 'Twice' (number has no integer representation)"},
      {"VDX.Counter(1):Add(1e-9)", "bad argument #1 to 'Add' (number has no integer representation)"},
      {"VDX.Counter(1).value = 2.25", "bad value for 'value' (number has no integer representation)"},
      {"VDX.Counter.total = 0.1", "bad value for 'total' (number has no integer representation)"},
      {"VDX.Counter(1.5)", "no overload of 'New' takes (number)"},
      {"VDX.Counter(1):Pick(1.5)", "no overload of 'Pick' takes (VDX.Counter, number)"},
      {"VDX.Counter.Wide(2^64)", "no overload of 'Wide' takes (number)"},
      {"VDX.Counter.Wide(0.5)", "no overload of 'Wide' takes (number)"},
      // Enums alike: a fraction names no value.
      {"VDX.Counter.Gated(0.5)", "bad argument #1 to 'Gated' (number has no integer representation)"},
      {"VDX.Counter.Gated(VDX.Gate.Locked + 0.25)", "bad argument #1 to 'Gated' (number has no integer representation)"},
      {"VDX.Counter.Gated(2^70)", "bad argument #1 to 'Gated' (number has no integer representation)"},
      {"VDX.Counter.Sided(1.5)", "no overload of 'Sided' takes (number)"},
  };
  for (const Case& c : cases) {
    try {
      Run(c.code);
      ADD_FAILURE() << c.code;
    } catch (const lua::LuaError& e) {
      EXPECT_NE(e.message().find(c.expected), std::string::npos) << c.code << " -> " << e.message();
    }
  }
  EXPECT_EQ(Counter::total, 3);
}

TEST_F(BindingTest, ScriptOwnedObjectIsFreedAfterCollectionAndTick) {
  // keep is a global and stays reachable, while tmp ends with the chunk. The count goes from 2 to
  // 1 when tmp is released and to 0 once keep is dropped as well.
  Run("keep = VDX.Counter(1); local tmp = VDX.Counter(2)");
  EXPECT_EQ(Counter::alive, 2);
  Run("collectgarbage(); collectgarbage()");
  // Collected by Lua, released by the host only at the tick.
  EXPECT_EQ(Counter::alive, 2);
  EXPECT_GE(state.PendingReleases(), 1u);
  state.Tick();
  EXPECT_EQ(Counter::alive, 1);
  Run("keep = nil; collectgarbage(); collectgarbage()");
  state.Tick();
  EXPECT_EQ(Counter::alive, 0);
}

TEST_F(BindingTest, SharedObjectsKeepOneIdentityAndShareOwnership) {
  auto c = std::make_shared<Counter>(5);
  state.SetGlobal("a", c);
  state.SetGlobal("b", c);
  EXPECT_TRUE(Eval<bool>("rawequal(a, b)"));
  // The pointer read back is a further owner, so it has to be reset along with c before Lua is the
  // last one holding the object.
  auto back = state.GetGlobal<std::shared_ptr<Counter>>("a");
  EXPECT_EQ(back.get(), c.get());
  // A weak pointer observes the object without keeping it alive, which the two expired checks
  // depend on.
  std::weak_ptr<Counter> weak = c;
  c.reset();
  back.reset();
  EXPECT_FALSE(weak.expired());  // Lua still holds it
  Run("a = nil; b = nil; collectgarbage(); collectgarbage()");
  state.Tick();
  EXPECT_TRUE(weak.expired());
}

TEST_F(BindingTest, BorrowedPointersAreNotOwnedByLua) {
  // A stack object, so Lua releasing it would destroy it a second time at the end of the test. The
  // count of 1 after the collection and the tick shows that it was left alone, and the value 3 + 1
  // = 4 that the script worked on the original.
  Counter host(3);
  state.SetGlobal("h", &host);
  Run("h:Add(1); h = nil; collectgarbage(); collectgarbage()");
  state.Tick();
  EXPECT_EQ(host.value, 4);
  EXPECT_EQ(Counter::alive, 1);
}

// const X*, const X& and shared_ptr<const X> parameters take the same objects
// as their non-const forms, whoever made them (host pointer, script
// constructor, shared copy, derived class).
TEST_F(BindingTest, ConstClassParametersAcceptTheSameObjects) {
  lua::Class<Counter>(state, "VDX.Counter")
      .StaticFunction("ReadPtr", [](const Counter* c) { return c ? c->value : -1; })
      .StaticFunction("ReadRef", [](const Counter& c) { return c.value; })
      .StaticFunction("ReadShared", [](std::shared_ptr<const Counter> c) { return c ? c->value : -1; })
      .StaticFunction("ReadList",
                      [](const std::vector<const Counter*>& v) {
                        // The list mixes a host pointer, a shared object and a script-made one: 3
                        // + 4 + 1 = 8. The vector holds plain pointers, and the script's table
                        // keeps the third object reachable during the call.
                        int sum = 0;
                        for (const Counter* c : v) sum += c->value;
                        return sum;
                      })
      .StaticFunction("Which", [](const Counter*) { return std::string("counter"); })
      .StaticFunction("Which", [](const std::string&) { return std::string("string"); })
      .StaticFunction("FixedConst", &FixedConst)
      .StaticFunction("Fixed", &Fixed)
      .Method("Same", [](const Counter& self, const Counter* other) { return &self == other; });
  lua::Class<Shape>(state, "VDX.Shape").StaticFunction("KindOf", [](const Shape* s) { return s->Kind(); });
  // On the stack, so when ReadShared takes it as a shared_ptr, that pointer must not delete it.
  // The object made below is different: after SetGlobal, Lua is its only owner.
  Counter host(3);
  state.SetGlobal("hosted", &host);
  state.SetGlobal("shared", std::make_shared<Counter>(4));
  // nil has to arrive as a null pointer, for which ReadPtr answers -1. The other results are the
  // value each object was constructed with, or for the list their sum.
  struct Case {
    const char* expr;
    int expected;
  } cases[] = {
      {"VDX.Counter.ReadPtr(hosted)", 3},
      {"VDX.Counter.ReadRef(hosted)", 3},
      {"VDX.Counter.ReadShared(hosted)", 3},
      {"VDX.Counter.ReadPtr(VDX.Counter(5))", 5},
      {"VDX.Counter.ReadRef(VDX.Counter(5))", 5},
      {"VDX.Counter.ReadShared(shared)", 4},
      {"VDX.Counter.ReadPtr(nil)", -1},
      {"VDX.Counter.ReadList({hosted, shared, VDX.Counter(1)})", 8},
      {"VDX.Counter.ReadPtr(VDX.Counter.FixedConst())", 7},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(Eval<int>(c.expr), c.expected) << c.expr;
    } catch (const lua::LuaError& e) {
      ADD_FAILURE() << c.expr << " -> " << e.message();
    }
  }
  // rawequal skips any __eq metamethod, so it proves one and the same Lua value and not merely
  // equal ones. The last call checks that accepting const did not loosen the type check: an
  // unrelated class is still refused by name.
  Run(R"(
    assert(VDX.Counter.Which(hosted) == "counter" and VDX.Counter.Which("x") == "string")
    assert(hosted:Same(hosted) and not hosted:Same(shared))
    -- a const pointer result is the same object as the non-const one
    assert(rawequal(VDX.Counter.FixedConst(), VDX.Counter.Fixed()))
    assert(VDX.Shape.KindOf(VDX.Shape.Get()) == "circle")
    local ok, err = pcall(VDX.Counter.ReadRef, VDX.Shape.Get())
    assert(not ok and err:find("VDX.Counter expected, got VDX.Shape.Circle"), err)
  )");
}

TEST_F(BindingTest, CallablesNeedingStricterAlignmentArePlacedAligned) {
  WideCallable::misaligned = 0;
  {
    // A state of its own, closed at the end of this block. The callables stored in it are
    // destroyed there, so their destructors have reported before misaligned is read below.
    lua::State s;
    lua::Class<Counter> cls(s, "VDX.Counter");
    // Enough closures that an 8-byte aligned placement would miss at least once.
    for (int k = 0; k < 16; ++k) cls.StaticFunction("Wide" + std::to_string(k), WideCallable{});
    // Each callable returns whether its own address is a multiple of 64, so the script's assert
    // checks the placement during the call and the counter checks it again at destruction.
    s.DoString(R"(
      for k = 0, 15 do assert(VDX.Counter["Wide" .. k](), "callable " .. k .. " misaligned") end
    )", "test");
  }
  EXPECT_EQ(WideCallable::misaligned, 0);
}

}  // namespace
