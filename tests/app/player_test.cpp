// The player program on copies of the sample game, whole and damaged: its exit
// code tells whether the game started and ran without an error, and a signal
// ends the run through the usual shutdown.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the player as a child process on a throw-away copy of the sample game and judges the run by
// its exit code, its output and the screenshots it saves. SetUp makes a fresh copy for a test, the
// test may damage or repack it, and Play then starts the player on it for 30 frames. The signal
// test forks its own process instead, because it has to read the output while the player is still
// running. Read and Write move whole files as raw bytes, and Read gives an empty string for a file
// it cannot open.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary | std::ios::trunc) << s; }

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = root / "game dir";
        fs::copy(VDX_GAME_DIR, game, fs::copy_options::recursive);
        // State saved in the sample directory must not leak into a test, so it is dropped from the
        // copy; Play also points --persistent outside the game directory.
        fs::remove_all(game / "Persistent");
    }

    // The extra options go after the fixed ones, so a test that passes --frames gives it a second
    // time. Runs within one test share the same persistent directory, which is not emptied between
    // them.
    testsupport::ProgramResult Play(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {PLAYER_EXE, game.string(), "--frames", "30", "--persistent",
                                         (root / "persistent").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::RunProgram(args);
    }

    // A space in the path: the player and the packer are run without a shell.
    vdxtest::TempDir dir{"player test"};
    // A reference into dir, so dir has to be declared before it; members are initialized in
    // declaration order.
    const fs::path& root = dir.path();
    fs::path game;
};

TEST_F(PlayerTest, DebugOverlayDrawsOverTheGame) {
    const fs::path plain = root / "plain.png", overlay = root / "overlay.png";
    auto a = Play({"--screenshot", plain.string()});
    auto b = Play({"--debug-overlay", "--screenshot", overlay.string()});
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.err;
    // Checked before the comparison because Read turns a missing file into an empty string, which
    // would also differ from a real image.
    ASSERT_TRUE(fs::exists(plain) && fs::exists(overlay));
    // Compares the encoded PNG files byte for byte; nothing is decoded.
    EXPECT_NE(Read(plain), Read(overlay)) << "the overlay changed no pixel";
    auto help = testsupport::RunProgram({PLAYER_EXE, "--help"});
    EXPECT_NE(help.out.find("--debug-overlay"), std::string::npos);
}

TEST_F(PlayerTest, WholeGameRunsAndExitsZero) {
    auto r = Play();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("dealt Klondike"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("stopped after 30 frames, exit code 0"), std::string::npos) << r.out;
}

// Each damage is logged and the run goes on, as the host does; the exit code
// says the run was not clean.
TEST_F(PlayerTest, DamagedGameEndsWithTheErrorCode) {
    const fs::path bundle = game / "StreamingAssets/lua/scripts.ab";
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::vector<std::string> options;
        int code;
    };
    // The lambdas capture paths by reference, not file contents, so they act on whatever copy of
    // the game is in place when they are called. The expected code is 3 where the starting scene
    // cannot be loaded and 4 for the other damage.
    const std::vector<Case> cases = {
        {"missing scripts bundle", [&] { fs::remove(bundle); }, {}, 4},
        {"empty scripts bundle", [&] { Write(bundle, ""); }, {}, 4},
        {"truncated scripts bundle", [&] { Write(bundle, Read(bundle).substr(0, Read(bundle).size() / 2)); }, {}, 4},
        {"damaged scripts bundle",
         [&] {
             std::string b = Read(bundle);
             // XOR with a non-zero value is certain to change each of the eight bytes, and the
             // file keeps its length, so this case differs from the truncated one.
             for (std::size_t i = b.size() / 2; i < b.size() / 2 + 8; ++i) b[i] = static_cast<char>(b[i] ^ 0x5a);
             Write(bundle, b);
         },
         {},
         4},
        {"broken asset table", [&] { Write(game / "Resources/default_package.bytes", "garbage"); }, {}, 4},
        {"broken build configuration", [&] { Write(game / "Resources/build_config.json", "{"); }, {}, 4},
        {"broken resources configuration", [&] { Write(game / "Resources/resources_config.json", "{"); }, {}, 4},
        {"broken boot scene", [&] { Write(game / "Scenes/Boot.scene.json", "{"); }, {}, 3},
        {"broken main scene", [&] { Write(game / "Scenes/VendrixScene.scene.json", "{\"objects\": 5}"); }, {}, 4},
        {"missing boot scene", [] {}, {"--scene", "NoSuchScene"}, 3},
    };
    // Taken before the first damage and kept beside the game directory, so each case can start
    // from an intact copy.
    const fs::path pristine = root / "pristine";
    fs::copy(game, pristine, fs::copy_options::recursive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old copy has to go first: fs::copy without an overwrite option reports an error for
        // a file that already exists.
        fs::remove_all(game);
        fs::copy(pristine, game, fs::copy_options::recursive);
        c.damage();
        auto r = Play(c.options);
        EXPECT_EQ(r.exitCode, c.code) << r.err.substr(0, 2000);
        EXPECT_NE(r.out.find("exit code " + std::to_string(c.code)), std::string::npos) << r.out;
    }
}

// The game's own scripts, repacked with an error raised after the deal: the
// deal line alone must not make the run look clean.
TEST_F(PlayerTest, LuaErrorAfterTheDealFailsTheRun) {
    const fs::path source = root / "game source";
    fs::copy(VDX_GAME_SOURCE_DIR, source, fs::copy_options::recursive);
    fs::remove(source / "CMakeLists.txt");
    std::string app = Read(source / "scripts/Application.lua");
    const std::string hook = "function Application:update(dt)";
    // Stops the test here if the script no longer has this line; replace would otherwise throw on
    // npos.
    ASSERT_NE(app.find(hook), std::string::npos);
    // The error becomes the first statement of update, so it is raised when the running game calls
    // update and not while the script is being loaded.
    app.replace(app.find(hook), hook.size(), hook + "\n  error('boom after the deal')");
    Write(source / "scripts/Application.lua", app);
    // Packs straight over the game copy. The builtin layout writes under StreamingAssets and
    // Resources, where the player reads, so the changed scripts replace the original ones.
    auto packed = testsupport::RunProgram({VDX_PACK_EXE, "build", (source / "pack.json").string(), "-s",
                                           source.string(), "-o", game.string(), "--layout", "builtin", "-q"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    auto r = Play();
    EXPECT_NE(r.err.find("dealt Klondike"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("boom after the deal"), std::string::npos) << r.err;
    EXPECT_EQ(r.exitCode, 4);
}

TEST_F(PlayerTest, BadOptionsAreRefusedWithTheReason) {
    // Each entry pairs the options with the text the error must contain. Play has already passed a
    // valid --frames 30, so the case with -1 also shows that a later bad value is not ignored.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--frames", "-1"}, "--frames"},   {{"--width", "0"}, "--width"},
        {{"--height", "-5"}, "--height"},   {{"--refresh-rate", "0"}, "--refresh-rate"},
        {{"--fps", "-60"}, "--fps"},        {{"--fps", "many"}, "--fps"},
        {{"--platform", "amiga"}, "--platform"},
    };
    for (const auto& [options, name] : cases) {
        auto r = Play(options);
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("stopped"), std::string::npos) << name << ": the game ran";
    }
    auto help = testsupport::RunProgram({PLAYER_EXE, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // This is a plain substring search; the space keeps "1 " from matching the first digit of 130
    // or 143. Those two are 128 plus SIGINT (2) and 128 plus SIGTERM (15).
    for (const char* code : {"0 ", "1 ", "2 ", "3 ", "4 ", "130", "143"})
        EXPECT_NE(help.out.find(code), std::string::npos) << code;
}

// A signal while the game runs until it quits: the loop ends after the frame,
// the shutdown runs and the "stopped" line is printed.
TEST_F(PlayerTest, SignalEndsTheRunCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        int out[2], err[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        const std::string persistent = (root / "persistent").string();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            // The originals are closed after dup2, leaving the player only descriptors 1 and 2.
            // The parent sees end of file on a pipe only when no process holds its write end.
            for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
            ::execl(PLAYER_EXE, PLAYER_EXE, game.c_str(), "--frames", "0", "--realtime", "--persistent",
                    persistent.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // Wait (bounded) until the game has dealt, then stop it.
        std::string errText, outText;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool signalled = false;
        // Counts the pipes that have not reached end of file; both reach it once the player has
        // exited.
        int open = 2;
        while (open > 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
            // The 200 ms timeout makes the loop look at the deadline even when the player prints
            // nothing. A failed poll, such as one interrupted by a signal, is tried again.
            if (::poll(fds, 2, 200) < 0) continue;
            for (int i = 0; i < 2; ++i) {
                // A closed pipe is stored as -1, which poll ignores. POLLHUP counts as readable so
                // that the remaining output is drained until read returns 0.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    (i == 0 ? out[0] : err[0]) = -1;
                    --open;
                } else {
                    (i == 0 ? outText : errText).append(buf, static_cast<std::size_t>(n));
                }
            }
            // Searches all the text so far, since one line may arrive split over two reads. The
            // flag makes sure the signal is sent once.
            if (!signalled && errText.find("dealt Klondike") != std::string::npos) {
                ::kill(pid, sig);
                signalled = true;
            }
        }
        // Without this, waitpid could block for good on a player that ignored the signal or never
        // dealt. The process is not yet waited for, so its pid still belongs to it even if it has
        // exited.
        if (!signalled || open > 0) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Closed before the ASSERT lines, which leave the test on failure; -1 marks a pipe the
        // loop has closed already.
        for (int fd : {out[0], err[0]})
            if (fd >= 0) ::close(fd);
        ASSERT_TRUE(signalled) << errText;
        ASSERT_TRUE(WIFEXITED(status)) << "killed by a signal instead of shutting down";
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_NE(outText.find("player: stopped after"), std::string::npos) << outText;
        EXPECT_NE(outText.find("exit code " + std::to_string(128 + sig)), std::string::npos) << outText;
    }
}

}  // namespace
