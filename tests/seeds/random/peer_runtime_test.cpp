// The comparisons with LuaJIT are only as good as the peer: it must be the
// runtime built for the processor under test (under emulation, the arm64 one),
// with its compiler on, as on a phone.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

namespace {

std::string Eval(const char* chunk) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string out;
  if (luaL_dostring(L, chunk) == 0 && lua_isstring(L, -1)) out = lua_tostring(L, -1);
  lua_close(L);
  return out;
}

TEST(PeerRuntime, IsBuiltForThisProcessorWithTheCompilerOn) {
#if defined(__aarch64__)
  const char* arch = "arm64";
#elif defined(__x86_64__)
  const char* arch = "x64";
#else
  GTEST_SKIP() << "no expected architecture name for this processor";
  const char* arch = "";
#endif
  EXPECT_EQ(Eval("return jit.arch"), arch);
  EXPECT_EQ(Eval("return tostring((jit.status()))"), "true");
}

}  // namespace
