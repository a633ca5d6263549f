// A script calling a bound static method against the same call of a bare
// lua_CFunction, side by side in one run. Each iteration runs a Lua loop of
// kCalls calls so the host->Lua entry cost does not dominate. Run with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true on a
// shared machine. The verdicts: both host paths within 1.5 times the bare C API.
#include <benchmark/benchmark.h>

#include "bench/common/verdict.h"
#include "lua/lua.h"

namespace {

constexpr int kCalls = 1000;

struct MathTool {
  static double Add(double a, double b) { return a + b; }
};

int BareAdd(lua_State* L) {
  double a = luaL_checknumber(L, 1);
  double b = luaL_checknumber(L, 2);
  lua_pushnumber(L, a + b);
  return 1;
}

struct Fixture {
  lua::State state{false};
  lua::Function bound, bare;
  Fixture() {
    lua::Class<MathTool>(state, "VDX.MathTool").StaticFunction("Add", &MathTool::Add);
    // The bare function sits at the same depth of tables as the bound one.
    lua_getglobal(state, "VDX");
    lua_newtable(state);
    lua_pushcfunction(state, &BareAdd);
    lua_setfield(state, -2, "Add");
    lua_setfield(state, -2, "Bare");
    lua_pop(state, 1);
    state.DoString(R"(
      function viaBinding(n) local s = 0 for i = 1, n do s = VDX.MathTool.Add(s, i) end return s end
      function viaBare(n) local s = 0 for i = 1, n do s = VDX.Bare.Add(s, i) end return s end
    )", "bench");
    bound = state.GetGlobal<lua::Function>("viaBinding");
    bare = state.GetGlobal<lua::Function>("viaBare");
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_BoundStaticMethod(benchmark::State& st) {
  auto& f = F();
  for (auto _ : st) benchmark::DoNotOptimize(f.bound.Call<double>(kCalls));
  st.SetItemsProcessed(st.iterations() * kCalls);
}
void BM_BareCFunction(benchmark::State& st) {
  auto& f = F();
  for (auto _ : st) benchmark::DoNotOptimize(f.bare.Call<double>(kCalls));
  st.SetItemsProcessed(st.iterations() * kCalls);
}
BENCHMARK(BM_BareCFunction);
BENCHMARK(BM_BoundStaticMethod);

// The host calling a script table's method, as the frame loop calls
// Application:update(dt): Table::CallMethod against the bare C API doing the
// same (look the function up in the table, call it with the table and dt under
// lua_pcall, no message handler).
struct AppFixture {
  lua::State state{false};
  lua::Table app;
  AppFixture() {
    state.DoString("Application = { n = 0 }; function Application:update(dt) self.n = self.n + dt end", "bench");
    app = state.GetGlobal<lua::Table>("Application");
  }
};
AppFixture& A() {
  static AppFixture f;
  return f;
}

void BM_BarePcallUpdate(benchmark::State& st) {
  auto& f = A();
  lua_State* L = f.state;
  for (auto _ : st) {
    f.app.Push(L);
    lua_getfield(L, -1, "update");
    lua_pushvalue(L, -2);
    lua_pushnumber(L, 0.016);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    lua_pop(L, 1);
  }
}
void BM_TableCallMethodUpdate(benchmark::State& st) {
  auto& f = A();
  for (auto _ : st) f.app.CallMethod("update", 0.016f);
}
BENCHMARK(BM_BarePcallUpdate);
BENCHMARK(BM_TableCallMethodUpdate);

void BarePcallUpdates(AppFixture& f, int n) {
  lua_State* L = f.state;
  for (int i = 0; i < n; ++i) {
    f.app.Push(L);
    lua_getfield(L, -1, "update");
    lua_pushvalue(L, -2);
    lua_pushnumber(L, 0.016);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    lua_pop(L, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return vdxbench::BenchmarkMain(argc, argv, [](bool smoke) {
    const int reps = smoke ? 10 : 1000;
    vdxbench::Comparison bound;
    bound.what = "script calling a bound static method";
    bound.peer = "the same call of a bare lua_CFunction";
    bound.ours = [reps] { return vdxbench::Time(reps, [] { benchmark::DoNotOptimize(F().bound.Call<double>(kCalls)); }); };
    bound.theirs = [reps] { return vdxbench::Time(reps, [] { benchmark::DoNotOptimize(F().bare.Call<double>(kCalls)); }); };
    bound.target = 1.5;
    bound.rounds = 21;
    vdxbench::Comparison method;
    method.what = "Table::CallMethod(\"update\", dt)";
    method.peer = "a bare lua_pcall of it";
    method.ours = [reps] { return vdxbench::Time(reps * kCalls, [] { A().app.CallMethod("update", 0.016f); }); };
    method.theirs = [reps] { return vdxbench::Time(1, [reps] { BarePcallUpdates(A(), reps * kCalls); }); };
    method.target = 1.5;
    method.rounds = 21;
    return std::vector<vdxbench::Comparison>{bound, method};
  });
}
