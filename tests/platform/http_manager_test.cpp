// HttpManager from scripts against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include "platform/http_manager.h"
#include "platform_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/player_fixture.h"

namespace platform_test {
namespace {

// A test sends requests from the script through `fetch`, steps the player until the callback has
// filed its outcome in `done` under a key, and then reads that entry from C++.
class HttpManagerTest : public PlatformTest {
 protected:
  // Order matters: the routes are in place before the server starts, and the script globals come
  // last because they need the running player's Lua environment and the server's base address.
  void SetUp() override {
    PlatformTest::SetUp();
    // Copies request headers into the response, so a test can check what was really sent through
    // GetResponseHeader.
    server.routes().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Seen-Type", req.get_header_value("Content-Type"));
      res.set_header("X-Token", req.get_header_value("X-Token"));
      res.set_content("got:" + req.body, "text/plain");
    });
    server.routes().Get("/login", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "sid=abc; Path=/");
      res.set_content("in", "text/plain");
    });
    // Without a cookie the header value is empty and the body is just "cookie=", which the
    // clearing checks rely on.
    server.routes().Get("/whoami", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
    });
    server.routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Long enough for a request to be still in flight when a test stops it a frame later.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("late", "text/plain");
    });
    server.Put("/a.txt", "alpha", "text/plain");
    server.SetStatus("/broken", 500);
    server.Start();
    StartOn(engine::RuntimePlatform::LinuxPlayer);
    Env().DoString("base = '" + server.Base() + "' done = {} http = VDX.HttpManager.Instance");
    // The entry is a table even when the request failed, so a non-nil `done[key]` means "the
    // callback ran", not "it succeeded". `text` falls back to '' when there is no download
    // handler, and `req` keeps the request for later header queries.
    Env().DoString(R"(
      function fetch(key, req)
        http:SendWebRequest(req, function(r)
          done[key] = {result = r.result, code = r.responseCode, text = r.downloadHandler and r.downloadHandler.text
                       or '', err = r.error, req = r}
        end)
      end
    )");
  }
  // Real socket traffic takes an unpredictable number of frames, so the wait has its own generous
  // limit instead of the default one; a callback that never runs fails the test and does not hang
  // it.
  bool WaitFor(const std::string& key) {
    vdxtest::StepLimit limit;
    limit.frames = 20000;
    limit.seconds = 20;
    return vdxtest::StepUntil(*player_, [&] { return Env().Eval<bool>("done['" + key + "'] ~= nil"); }, limit);
  }
  // For conditions that do not show up in `done`, with the default limit.
  bool StepUntil(const std::function<bool()>& f) { return vdxtest::StepUntil(*player_, f); }
  // As a member it is destroyed after TearDown has run, so the server is still up while the player
  // is being stopped.
  vdxtest::HttpServer server;
};

TEST_F(HttpManagerTest, GetAndPostWithRawBodyAndHeaders) {
  // Both requests are sent from one chunk, so they are in flight together and may finish in either
  // order. The ü checks that the raw upload passes UTF-8 bytes through unchanged.
  Env().DoString(R"(
    local get = http:CreateWebRequestByUrl(base .. '/a.txt')
    get.downloadHandler = Engine.DownloadHandlerBuffer()
    fetch('get', get)
    local post = http:CreateWebRequestByUrlMethod(base .. '/echo', 'POST')
    post.uploadHandler = http:CreateUploadHandlerRaw('{"n": "ü"}')
    post.downloadHandler = Engine.DownloadHandlerBuffer()
    post:SetRequestHeader('Content-Type', 'application/json')
    post:SetRequestHeader('X-Token', 't1')
    fetch('post', post)
  )");
  ASSERT_TRUE(WaitFor("get") && WaitFor("post"));
  EXPECT_EQ(Env().Eval<std::string>("done.get.text"), "alpha");
  EXPECT_EQ(Env().Eval<int>("done.get.code"), 200);
  EXPECT_EQ(Env().Eval<std::string>("done.post.text"), "got:{\"n\": \"ü\"}");
  // The server wrote X-Seen-Type, so the lower-case query shows that header names match without
  // regard to case.
  EXPECT_EQ(Env().Eval<std::string>("http:GetResponseHeader(done.post.req, 'x-seen-type')"), "application/json");
  EXPECT_EQ(Env().Eval<std::string>("http:GetResponseHeader(done.post.req, 'X-Token')"), "t1");
  // A nil request gives an empty string, not a script error.
  EXPECT_EQ(Env().Eval<std::string>("http:GetResponseHeader(nil, 'X-Token')"), "");
}

TEST_F(HttpManagerTest, CookiesFromTheServerAndClearedByUrl) {
  // `get` is local to this chunk; storing it in _G lets the later DoString calls use it.
  Env().DoString(R"(
    local function get(key, path)
      local r = http:CreateWebRequestByUrl(base .. path)
      r.downloadHandler = Engine.DownloadHandlerBuffer()
      fetch(key, r)
    end
    get('login', '/login')
    _G.get = get
  )");
  ASSERT_TRUE(WaitFor("login"));
  Env().DoString("get('with', '/whoami')");
  ASSERT_TRUE(WaitFor("with"));
  EXPECT_EQ(Env().Eval<std::string>("done.with.text"), "cookie=sid=abc");
  // The cookie was set by /login but its Path=/ covers the whole site, so clearing by the /whoami
  // address removes it too.
  Env().DoString("http:ClearCookieCacheByUrl(base .. '/whoami') get('without', '/whoami')");
  ASSERT_TRUE(WaitFor("without"));
  EXPECT_EQ(Env().Eval<std::string>("done.without.text"), "cookie=");
  // Logging in again puts a cookie back. Without it the check after ClearCookieCache would pass on
  // a store that was already empty.
  Env().DoString("get('login2', '/login')");
  ASSERT_TRUE(WaitFor("login2"));
  Env().DoString("http:ClearCookieCache() get('cleared', '/whoami')");
  ASSERT_TRUE(WaitFor("cleared"));
  EXPECT_EQ(Env().Eval<std::string>("done.cleared.text"), "cookie=");
}

TEST_F(HttpManagerTest, FailuresStillRunTheCallbackWithTheOutcome) {
  vdxtest::RefusingPort refusing;
  Env().DoString("fetch('500', http:CreateWebRequestByUrl(base .. '/broken'))");
  Env().DoString("fetch('refused', http:CreateWebRequestByUrl('" + refusing.Url("/x") + "'))");
  const bool both = WaitFor("500") && WaitFor("refused");
  // The message prints both entries; "nil" marks the request whose callback did not run.
  ASSERT_TRUE(both) << Env().Eval<std::string>("tostring(done['500']) .. ' ' .. tostring(done.refused)");
  EXPECT_EQ(Env().Eval<int>("done['500'].code"), 500);
  // An HTTP error status still counts as an answer: the code is kept and the result is
  // ProtocolError. A refused connection has no answer, so it is a ConnectionError described by its
  // error text.
  EXPECT_EQ(Env().Eval<int>("done['500'].result"), static_cast<int>(engine::WebRequestResult::ProtocolError));
  EXPECT_EQ(Env().Eval<int>("done.refused.result"), static_cast<int>(engine::WebRequestResult::ConnectionError));
  EXPECT_NE(Env().Eval<std::string>("done.refused.err"), "");
}

TEST_F(HttpManagerTest, NullCallbackRunsToCompletion) {
  // With no callback to fill `done`, the global `held` is what lets the test poll the request.
  Env().DoString("held = http:CreateWebRequestByUrl(base .. '/a.txt') http:SendWebRequest(held, nil)");
  ASSERT_TRUE(StepUntil([&] { return Env().Eval<bool>("held.isDone"); }));
  // Waits again instead of checking at once, since the manager may need further frames after the
  // transfer is done to drop the request from its count.
  EXPECT_TRUE(StepUntil([&] { return VDX::HttpManager::Instance()->RunningCount() == 0; }));
}

TEST_F(HttpManagerTest, KillAllAndSoftRestartStopCallbacksEvenWhenTheTransferEndsLater) {
  for (const char* how : {"kill", "restart"}) {
    SCOPED_TRACE(how);
    Env().DoString("done = {} held = http:CreateWebRequestByUrl(base .. '/slow') fetch('slow', held)");
    // One frame puts the request under way before it is stopped.
    Step();
    if (std::string(how) == "kill") {
      Env().DoString("http:KillAll()");
    } else {
      Env().DoString("VDX.ScriptorManager.RestartGame()");
      Step(3);
      // The last check indexes `done`, which would be a script error if the table did not exist
      // after the restart.
      Env().DoString("done = {} http = VDX.HttpManager.Instance");
    }
    // The count is zero at once, although the server has not answered yet. The loop below then
    // runs for 600 ms, twice the route's delay, so a late callback would have time to show itself.
    EXPECT_EQ(VDX::HttpManager::Instance()->RunningCount(), 0);
    // Let the server answer and the engine take the answer in.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) Step();
    EXPECT_FALSE(Env().Eval<bool>("done.slow ~= nil"));
  }
}

TEST_F(HttpManagerTest, CipherShortcuts) {
  // Encrypted bytes reach the script as a Lua string, which may hold zero bytes. Decrypting nil
  // gives '' and no error.
  Env().DoString(R"(
    local bytes = http:XXTEAEncryptToBytes('secret text', 'key-1')
    assert(type(bytes) == 'string' and #bytes > 0)
    assert(http:XXTEADecryptToString(bytes, 'key-1') == 'secret text')
    assert(http:XXTEADecryptToString(nil, 'key-1') == '')
    local c = http:CreateWebRequestByUseHttpContinue(false)
    assert(c.useHttpContinue == false)
    assert(http:CreateWebRequest().url == '')
  )");
}

}  // namespace
}  // namespace platform_test
