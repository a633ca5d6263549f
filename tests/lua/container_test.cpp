// Maps and lists of the host seen from scripts: fresh copies on every read,
// replaced whole by an assignment, and bound objects among the entries shared
// with the host so that they outlive the host's own reference.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lua/lua.h"

namespace {

// Checks how C++ maps and vectors inside a bound object look to a script and what a script can
// change through them. Reading a field builds a new Lua table; entries held by value are copied
// into it, while shared_ptr entries give the script the host's own object and a share in its
// ownership. Assigning a table replaces the whole container, and a failed assignment leaves the
// old contents. The fixture exposes one C++ object as the global board, and tests compare the
// script's view with its members.
struct Job {
  static int alive;
  int size = 0;
  std::string name;
  Job() { ++alive; }
  Job(int s, std::string n) : size(s), name(std::move(n)) { ++alive; }
  // Copies must be counted too, or the destructor would take alive below the true number.
  // Declaring this constructor also means there is no implicit move, so moving a Job lands here.
  Job(const Job& o) : size(o.size), name(o.name) { ++alive; }
  ~Job() { --alive; }
};
int Job::alive = 0;

// The shape of a download's bookkeeping: records by name, flags by number,
// shared transfers by name and in a queue.
struct Board {
  std::map<std::string, Job> byName;
  std::unordered_map<int, bool> flags;
  std::map<std::string, std::shared_ptr<Job>> running;
  std::vector<std::shared_ptr<Job>> queue;
  std::vector<Job> finished;  // records, copied both ways
};

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Job::alive = 0;
    lua::Class<Job>(state, "VDX.Job").Constructor<int, std::string>().Field("size", &Job::size).Field("name", &Job::name);
    // Read-only covers the assignment of the field, not what its entries point to: a script may
    // still change a job it got from running or queue.
    lua::Class<Board>(state, "VDX.Board")
        .Field("byName", &Board::byName)
        .Field("flags", &Board::flags)
        .ReadOnlyField("running", &Board::running)
        .ReadOnlyField("queue", &Board::queue)
        .Field("finished", &Board::finished);
    // Passes a pointer, so scripts work on the fixture's own board and their assignments show up
    // in its members.
    state.SetGlobal("board", &board);
  }
  void TearDown() override { EXPECT_EQ(lua_gettop(state), 0); }

  void Run(const std::string& code) { state.DoString(code, "test"); }
  // Returns an empty string when the code runs without error, so a script that wrongly succeeds
  // fails the caller's search for a message.
  std::string ErrorOf(const std::string& code) {
    try {
      Run(code);
    } catch (const lua::LuaError& e) {
      return e.message();
    }
    return "";
  }

  // Declared before state and therefore destroyed after it: the global board never points to a
  // dead object while Lua is open.
  Board board;
  lua::State state;
};

TEST_F(ContainerTest, MapsReadAsFreshCopiesKeyedLikeTheMap) {
  board.byName.emplace("a.png", Job(10, "a"));
  board.byName.emplace("b.png", Job(20, "b"));
  board.flags = {{1, true}, {7, false}};
  Run(R"(
    local t = board.byName
    assert(t["a.png"].size == 10 and t["b.png"].name == "b")
    local n = 0
    for k, v in pairs(t) do n = n + 1 end
    assert(n == 2, n)
    assert(board.flags[1] == true and board.flags[7] == false and board.flags[2] == nil)
    -- A copy: changing it, its entries included, leaves the host as it was.
    t["a.png"].size = 99
    t["b.png"] = nil
    t["c.png"] = VDX.Job(1, "c")
    assert(not rawequal(board.byName, board.byName))
    assert(board.byName["a.png"].size == 10 and board.byName["b.png"] ~= nil and board.byName["c.png"] == nil)
  )");
  // The script removed one entry and added another, but in its own table, so the host still has
  // its two.
  ASSERT_EQ(board.byName.size(), 2u);
  EXPECT_EQ(board.byName.at("a.png").size, 10);
  // Reading again shows what the host holds now.
  board.flags[2] = true;
  Run("assert(board.flags[2] == true)");
}

TEST_F(ContainerTest, AssigningATableReplacesTheHostsMap) {
  board.byName.emplace("old", Job(1, "old"));
  Run(R"(
    board.byName = {x = VDX.Job(4, "x"), y = VDX.Job(5, "y")}
    board.flags = {[3] = true, [4] = false}
  )");
  ASSERT_EQ(board.byName.size(), 2u);
  // The old key is gone because the assignment replaces the map and does not merge into it.
  EXPECT_EQ(board.byName.count("old"), 0u);
  EXPECT_EQ(board.byName.at("y").size, 5);
  // A false value is stored as an entry, unlike nil, which would leave the key out.
  EXPECT_EQ(board.flags, (std::unordered_map<int, bool>{{3, true}, {4, false}}));
  Run("board.byName = {}");
  EXPECT_TRUE(board.byName.empty());
}

TEST_F(ContainerTest, AWrongEntryNamesItsKeyAndLeavesTheHostAsItWas) {
  board.flags = {{1, true}};
  board.byName.emplace("keep", Job(1, "keep"));
  // The second and fifth cases put a valid entry beside the wrong one, so a partly converted table
  // must not reach the host. List positions count from 1, as in Lua, so the 7 is entry 2.
  struct Case {
    const char* code;
    const char* field;
    const char* expected;
  } cases[] = {
      {"board.flags = {[1] = true, x = false}", "'flags'", "entry [x]: number expected, got string"},
      {"board.byName = {a = VDX.Job(1, 'a'), b = 5}", "'byName'", "entry [b]: VDX.Job expected, got number"},
      {"board.byName = {[true] = VDX.Job(1, 't')}", "'byName'", "entry [boolean]: string expected, got boolean"},
      {"board.byName = 'nope'", "'byName'", "table expected, got string"},
      {"board.finished = {VDX.Job(1, 'a'), 7}", "'finished'", "entry [2]: VDX.Job expected, got number"},
  };
  for (const Case& c : cases) {
    const std::string message = ErrorOf(c.code);
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.code << " -> " << message;
    EXPECT_NE(message.find(c.field), std::string::npos) << "the error names the field: " << message;
  }
  EXPECT_EQ(board.flags, (std::unordered_map<int, bool>{{1, true}}));
  ASSERT_EQ(board.byName.size(), 1u);
  EXPECT_EQ(board.byName.count("keep"), 1u);
}

TEST_F(ContainerTest, SharedEntriesStayAliveWhileAScriptHoldsThem) {
  auto job = std::make_shared<Job>(8, "transfer");
  board.running["transfer"] = job;
  board.queue = {job, std::make_shared<Job>(2, "next")};
  // Watches the job without owning it; the host's owners are the local, the map and the queue, and
  // all three let go below.
  std::weak_ptr<Job> weak = job;
  Run(R"(
    held = board.running["transfer"]
    -- One host object, one script value, whichever container it came from.
    assert(rawequal(held, board.queue[1]))
    assert(#board.queue == 2 and board.queue[2].name == "next")
    held.size = 9
  )");
  EXPECT_EQ(job->size, 9) << "entries that are host objects are the host's own, not copies";
  // The host lets go of everything; the script's reference keeps the job.
  board.running.clear();
  board.queue.clear();
  job.reset();
  Run("collectgarbage(); collectgarbage()");
  state.Tick();
  ASSERT_FALSE(weak.expired());
  Run("assert(held.size == 9 and held.name == 'transfer')");
  Run("held = nil; collectgarbage(); collectgarbage()");
  // Collecting the script's value may leave its release pending, so the Tick has to come before
  // the check.
  state.Tick();
  EXPECT_TRUE(weak.expired());
  // Zero also covers the second job, which no script variable held by itself.
  EXPECT_EQ(Job::alive, 0);
}

TEST_F(ContainerTest, ReadOnlyContainerFieldsRefuseAssignment) {
  const std::string message = ErrorOf("board.running = {}");
  EXPECT_NE(message.find("property 'running' of VDX.Board is read-only"), std::string::npos) << message;
}

}  // namespace
