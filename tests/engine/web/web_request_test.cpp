// Web requests against real servers on 127.0.0.1 (cpp-httplib), real files and
// ports that refuse or never answer (tests/support).
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/player.h"
#include "engine/assets/assets.h"
#include "engine/web/web_request.h"
#include "engine/web/web_request_system.h"
#include "tests/support/http_server.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

// Builds a PNG in memory, so the texture test needs no image file. Pixel (0,0) is set to pure red,
// which gives that test a known colour to check after decoding besides the size. The string is
// built from iterators, so zero bytes inside the PNG are kept.
std::string PngBytes(int w, int h) {
  Texture2D t(w, h);
  t.SetPixel(0, 0, Color{1, 0, 0, 1});
  auto b = t.EncodeToPNG();
  return std::string(b.begin(), b.end());
}

// 8 MiB, that is 8388608 bytes. The route announces it as the length and the progress test
// compares the received size with it, so both must use this constant.
constexpr std::size_t kBigSize = 8u << 20;

// Registers the routes on the plain server and on the https servers that some tests make. The
// tests compare bodies, headers and status codes literally, so a changed text here must be changed
// in them too.
void AddRoutes(httplib::Server& s) {
  s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Test", "yes");
    res.set_content("hello world", "text/plain");
  });
  s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("nope", "text/plain");
  });
  s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("down", "text/plain");
  });
  s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    // Paced so that the transfer spans frames.
    res.set_content_provider(kBigSize, "application/octet-stream",
                             [](size_t offset, size_t length, httplib::DataSink& sink) {
                               // `length` is what is still to be sent, so the first call gets 8
                               // MiB and sends 256 KiB; 32 such chunks make the whole body. The
                               // letter follows from the offset: 0 gives 'a', and 262144 % 26 = 12
                               // makes the second chunk 'm'.
                               std::string chunk(std::min<size_t>(length, 256u << 10), static_cast<char>('a' + offset % 26));
                               // With 32 chunks the pauses alone take at least 64 ms, many times
                               // the half-millisecond pause between the frames that StepUntil
                               // runs.
                               std::this_thread::sleep_for(std::chrono::milliseconds(2));
                               // A false result, as when the client has gone, makes httplib give
                               // up the transfer instead of asking for more chunks.
                               return sink.write(chunk.data(), chunk.size());
                             });
  });
  s.Get("/set-cookies", [](const httplib::Request&, httplib::Response& res) {
    // set_header adds to a multimap and does not replace, so both cookies go out as separate
    // Set-Cookie headers. Their paths differ on purpose: the first is sent back only below /app,
    // the second to every path.
    res.set_header("Set-Cookie", "a=1; Path=/app");
    res.set_header("Set-Cookie", "b=2; Path=/");
    res.set_content("ok", "text/plain");
  });
  auto echoCookie = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Cookie"), "text/plain");
  };
  s.Get("/app/cookie", echoCookie);
  s.Get("/other/cookie", echoCookie);
  // Answers with six fields joined by '|': method, Content-Type, Expect, X-Custom, Evil and the
  // body. An absent header leaves its field empty, so a bare GET reads "GET|||||". The Evil field
  // shows whether a header was smuggled in through another one's value.
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.method + "|" + req.get_header_value("Content-Type") + "|" +
                        req.get_header_value("Expect") + "|" + req.get_header_value("X-Custom") + "|" +
                        req.get_header_value("Evil") + "|" + req.body,
                    "text/plain");
  };
  s.Post("/echo", echo);
  s.Put("/echo", echo);
  s.Get("/echo", echo);
  s.Delete("/echo", echo);
  s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
  s.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/hostname");
  });
  s.Get("/png", [](const httplib::Request&, httplib::Response& res) { res.set_content(PngBytes(3, 2), "image/png"); });
  // The status and content type are those of a good image, so only decoding the body can fail.
  s.Get("/notpng", [](const httplib::Request&, httplib::Response& res) { res.set_content("garbage", "image/png"); });
}

// Gives each test a player, a running local server and an empty cookie cache. Requests advance
// only as a test steps the player's frames, through Run or StepUntil, or polls the request system
// itself.
class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetStderrEnabled(false);  // refused headers are logged on purpose
    // Loopback only: a proxy from the environment must not take part.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    PlayerOptions o;
    o.gameDir = dir_;
    player_ = std::make_unique<Player>(o);
    AddRoutes(server_.routes());
    server_.Start();
    // The cache belongs to the class and not to a request, so cookies from an earlier test in the
    // same process would otherwise be sent here.
    WebRequest::ClearCookieCache();
    // Taken last, as the baseline for leak checks: tests compare LiveCount() with this value and
    // not with zero.
    baseLive_ = WebRequest::LiveCount();
  }
  void TearDown() override {
    Debug::SetStderrEnabled(true);
    // The player goes first, while the server member is still alive. Tests that have already reset
    // it lose nothing, as resetting an empty unique_ptr does nothing.
    player_.reset();
  }
  // Steps frames until pred holds or the wall-clock limit passes.
  bool StepUntil(const std::function<bool()>& pred, double seconds = 10) {
    // The frame limit is the largest int, so in practice only the seconds end a wait that never
    // succeeds. The frames stepped are added to frames_, whether or not the predicate held.
    int stepped = 0;
    bool held = vdxtest::StepUntil(
        *player_, pred, {.frames = std::numeric_limits<int>::max(), .seconds = seconds, .pause = std::chrono::microseconds(500)},
        &stepped);
    frames_ += stepped;
    return held;
  }
  // Sends the request, steps frames until it is done and hands the same pointer back, so calls can
  // be chained. The checks are EXPECTs because gtest's ASSERT macros cannot be used in a function
  // that returns a value; after a timeout the caller therefore goes on with an unfinished request.
  WebRequestPtr Run(WebRequestPtr r) {
    auto op = r->SendWebRequest();
    EXPECT_FALSE(op->isDone());  // never completes inside the call
    EXPECT_TRUE(StepUntil([&] { return op->isDone(); }));
    EXPECT_TRUE(r->isDone());
    return r;
  }
  // A request without a download handler reads as an empty body, so tests can compare the text
  // without checking the handler first.
  std::string Body(const WebRequestPtr& r) { return r->downloadHandler ? r->downloadHandler->text() : ""; }

  // Must stay above dir_, which is initialised from it; members are built in the order they are
  // declared.
  vdxtest::TempDir tempDir_{"web"};
  const fs::path dir_ = tempDir_.path();
  // Held by pointer so that a test can end the player early, to see what happens to its transfers
  // or to close connections before a local server stops.
  std::unique_ptr<Player> player_;
  vdxtest::HttpServer server_;
  int baseLive_ = 0;
  // Counts the frames stepped by StepUntil only; a direct player_->Step() is not included.
  int frames_ = 0;
};

TEST(WebRequestResultNames, EachResultByNameAndUnknownForOthers) {
  using engine::WebRequestResult;
  EXPECT_STREQ(engine::WebRequestResultName(WebRequestResult::InProgress), "InProgress");
  EXPECT_STREQ(engine::WebRequestResultName(WebRequestResult::ConnectionError), "ConnectionError");
  EXPECT_STREQ(engine::WebRequestResultName(WebRequestResult::DataProcessingError), "DataProcessingError");
  // The value 9 stands for a result without a name of its own; the cast gets it past the type
  // check.
  EXPECT_STREQ(engine::WebRequestResultName(static_cast<WebRequestResult>(9)), "Unknown");
}

TEST_F(WebRequestTest, GetSucceedsWithBodyHeadersAndCode) {
  auto r = Run(WebRequest::Get(server_.Url("/hello")));
  EXPECT_EQ(r->result(), WebRequestResult::Success);
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->error(), "");
  EXPECT_EQ(Body(r), "hello world");
  EXPECT_EQ(r->GetResponseHeader("x-test"), "yes");  // names compare without case
  EXPECT_EQ(r->GetResponseHeader("Content-Type"), "text/plain");
  EXPECT_EQ(r->GetResponseHeader("X-Absent"), "");
  EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);

  auto redirected = Run(WebRequest::Get(server_.Url("/redirect")));
  EXPECT_EQ(redirected->result(), WebRequestResult::Success);
  EXPECT_EQ(Body(redirected), "hello world");
  // The server's Location header holds only "/hello", so the final URL must have been resolved
  // against the one requested.
  EXPECT_EQ(redirected->finalUrl(), server_.Url("/hello"));
}

// Each case runs a full request. An HTTP error status still counts as an answer: the result is a
// protocol error and not a network error, and the error text is the status line. The last path
// matches no route, so the 404 comes from the server itself, with an empty body.
TEST_F(WebRequestTest, ErrorStatusesAreProtocolErrorsWithTheStatusLine) {
  struct Case {
    const char* path;
    long code;
    const char* error;
    const char* body;
  };
  for (const Case& c : {Case{"/missing", 404, "HTTP/1.1 404 Not Found", "nope"},
                        Case{"/broken", 500, "HTTP/1.1 500 Internal Server Error", "down"},
                        Case{"/no-such-route", 404, "HTTP/1.1 404 Not Found", ""}}) {
    SCOPED_TRACE(c.path);
    auto r = Run(WebRequest::Get(server_.Url(c.path)));
    EXPECT_EQ(r->result(), WebRequestResult::ProtocolError);
    EXPECT_TRUE(r->isHttpError());
    EXPECT_FALSE(r->isNetworkError());
    EXPECT_EQ(r->responseCode(), c.code);
    EXPECT_EQ(r->error(), c.error);
    EXPECT_EQ(Body(r), c.body);  // the error page is still readable
  }
}

TEST_F(WebRequestTest, SilentServerTimesOutWithoutBlockingFrames) {
  vdxtest::SilentPort silent;
  auto r = WebRequest::Get(silent.Url());
  r->timeout = 1;
  auto start = Clock::now();
  double longestFrame = 0;
  auto op = r->SendWebRequest();
  ASSERT_TRUE(StepUntil([&] {
    auto t0 = Clock::now();
    bool done = op->isDone();
    longestFrame = std::max(longestFrame, std::chrono::duration<double>(Clock::now() - t0).count());
    return done;
  }));
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(r->error(), "Request timeout");
  EXPECT_EQ(r->responseCode(), 0);
  // The timeout is one second. The lower bound leaves a tenth for timer rounding, and the upper
  // one is wide enough for a slow machine while still well below StepUntil's limit of 10 seconds.
  EXPECT_GE(elapsed, 0.9);
  EXPECT_LT(elapsed, 5.0);
  // With a pause of half a millisecond between frames, a second has room for far more than 20; a
  // frame that blocked on the socket would leave only a few.
  EXPECT_GT(frames_, 20);  // the frame loop kept running meanwhile
}

TEST_F(WebRequestTest, RefusedConnectionIsAConnectionError) {
  vdxtest::RefusingPort refusing;
  auto r = Run(WebRequest::Get(refusing.Url("/x")));
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_EQ(r->error(), "Cannot connect to destination host");
  EXPECT_EQ(r->responseCode(), 0);
}

TEST_F(WebRequestTest, LargeBodyReportsProgressAcrossFrames) {
  auto r = WebRequest::Get(server_.Url("/big"));
  auto op = r->SendWebRequest();
  std::vector<float> seen;
  ASSERT_TRUE(StepUntil([&] {
    // Sampled once a frame and before the done check, so the series runs from the start of the
    // transfer to its end.
    seen.push_back(op->progress());
    return op->isDone();
  }));
  ASSERT_EQ(r->result(), WebRequestResult::Success);
  const auto& data = r->downloadHandler->data();
  ASSERT_EQ(data.size(), kBigSize);
  EXPECT_EQ(data[0], 'a');
  EXPECT_EQ(r->downloadedBytes(), kBigSize);
  // Progress may stand still between frames but must never go back.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // At least one sample must lie well inside the transfer; a body delivered in one go would show
  // only values near 0 and 1.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.05f && p < 0.95f; }));
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
}

// The cookie a=1 has the path /app and b=2 the path /. A request below /app therefore sends both,
// the longer path first, and one to /other sends only b.
TEST_F(WebRequestTest, CookiesAreKeptAndClearedByUrlOrAll) {
  auto cookieAt = [&](const char* path) { return Body(Run(WebRequest::Get(server_.Url(path)))); };
  ASSERT_EQ(Run(WebRequest::Get(server_.Url("/set-cookies")))->result(), WebRequestResult::Success);
  EXPECT_EQ(cookieAt("/app/cookie"), "a=1; b=2");
  EXPECT_EQ(cookieAt("/other/cookie"), "b=2");
  // The lookup matches by URL as a request would: /app/x has no route, yet both cookies apply to
  // it.
  EXPECT_EQ(WebRequest::GetCookies(server_.Url("/app/x")).size(), 2u);

  // Clearing by a URL forgets what that URL would send, nothing else.
  WebRequest::ClearCookieCache(server_.Url("/other/cookie"));
  // /other/cookie would have sent only b, so that one is gone and a, bound to /app, is left.
  EXPECT_EQ(cookieAt("/app/cookie"), "a=1");
  EXPECT_EQ(cookieAt("/other/cookie"), "");
  // The path would match cookie a, but the host does not, so nothing is removed.
  WebRequest::ClearCookieCache("http://elsewhere.invalid/app/cookie");
  EXPECT_EQ(cookieAt("/app/cookie"), "a=1");

  // Sets both cookies again, so that clearing everything has something to remove.
  Run(WebRequest::Get(server_.Url("/set-cookies")));
  WebRequest::ClearCookieCache();
  EXPECT_EQ(cookieAt("/app/cookie"), "");
  EXPECT_TRUE(WebRequest::GetCookies(server_.Url("/app/x")).empty());
}

TEST_F(WebRequestTest, FileUrlsReadLocalFiles) {
  fs::path file = dir_ / "local file.bin";
  // The length is given because the text holds a zero byte: 5 + 1 + 5 = 11. Without it the string
  // would end after "local" and the test would not cover binary content.
  std::string content("local\0bytes", 11);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the request reads it.
  std::ofstream(file, std::ios::binary) << content;
  auto r = Run(WebRequest::Get("file://" + file.string()));
  EXPECT_EQ(r->result(), WebRequestResult::Success);
  EXPECT_EQ(Body(r), content);

  auto missing = Run(WebRequest::Get("file://" + (dir_ / "absent.bin").string()));
  EXPECT_EQ(missing->result(), WebRequestResult::ConnectionError);
  EXPECT_FALSE(missing->error().empty());
}

// The same kind of file URL works when it is asked for directly; here a server's answer names it,
// and the request must fail without delivering a byte.
TEST_F(WebRequestTest, RedirectToALocalFileIsRefused) {
  auto r = Run(WebRequest::Get(server_.Url("/redirect-file")));
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(r->downloadedBytes(), 0u);
}

TEST_F(WebRequestTest, RawBodiesMethodsHeadersAndHttpContinue) {
  // 100-continue on: the server sees the expectation; off: it does not.
  auto on = WebRequest::Post(server_.Url("/echo"), "{\"k\":1}", "application/json");
  on->SetRequestHeader("X-Custom", "c1");
  Run(on);
  // Field by field: the method, the given content type, the expectation, the custom header, an
  // empty Evil and the JSON body.
  EXPECT_EQ(Body(on), "POST|application/json|100-continue|c1||{\"k\":1}");

  // The method is given in lower case and reaches the server as POST.
  auto off = WebRequest::Create(server_.Url("/echo"), "post");
  off->useHttpContinue = false;
  // No content type is given here, so the server sees application/octet-stream.
  off->uploadHandler = std::make_shared<UploadHandlerRaw>(std::string("raw body"));
  // Body() reads through the download handler, so the echo can only be checked with one in place.
  off->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  Run(off);
  EXPECT_EQ(Body(off), "POST|application/octet-stream||||raw body");

  auto put = Run(WebRequest::Put(server_.Url("/echo"), "put body"));
  EXPECT_EQ(Body(put), "PUT|application/octet-stream|100-continue|||put body");
  auto del = Run(WebRequest::Delete(server_.Url("/echo")));
  EXPECT_EQ(Body(del).substr(0, 7), "DELETE|");
  // httplib answers HEAD from the GET routes, so /hello serves here without a route of its own.
  auto head = Run(WebRequest::Head(server_.Url("/hello")));
  EXPECT_EQ(head->result(), WebRequestResult::Success);
  EXPECT_EQ(head->GetResponseHeader("X-Test"), "yes");

  // A header value with a line break could forge headers: it is refused.
  auto forged = WebRequest::Get(server_.Url("/echo"));
  forged->SetRequestHeader("X-Custom", "x\r\nEvil: 1");
  Run(forged);
  // The whole header is dropped and not cut at the line break: the X-Custom field is empty as well
  // as Evil. The request itself still goes out.
  EXPECT_EQ(Body(forged), "GET|||||");
}

TEST_F(WebRequestTest, TextureHandlerDecodesOrReportsDataProcessingError) {
  auto r = Run(WebRequest::GetTexture(server_.Url("/png")));
  ASSERT_EQ(r->result(), WebRequestResult::Success);
  auto* h = dynamic_cast<DownloadHandlerTexture*>(r->downloadHandler.get());
  ASSERT_TRUE(h && h->texture());
  EXPECT_EQ(h->texture()->width(), 3);
  EXPECT_EQ(h->texture()->GetPixel(0, 0), (Color{1, 0, 0, 1}));

  auto bad = Run(WebRequest::GetTexture(server_.Url("/notpng")));
  // The transfer itself succeeded, so a decoding failure has its own result, apart from connection
  // and protocol errors.
  EXPECT_EQ(bad->result(), WebRequestResult::DataProcessingError);
  EXPECT_FALSE(bad->error().empty());
}

TEST_F(WebRequestTest, AbortAndRequestsWithoutUrl) {
  vdxtest::SilentPort silent;
  auto r = WebRequest::Get(silent.Url());
  auto op = r->SendWebRequest();
  player_->Step(1.0f / 60);
  r->Abort();
  // Abort completes the operation within the call; no frame is stepped between it and these
  // checks.
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(r->error(), "Request aborted");
  EXPECT_EQ(WebRequestSystem::Current().activeCount(), 0);

  // Run also checks that the operation is not done when SendWebRequest returns, so even a request
  // with no URL must report its failure later, from the frame loop.
  auto empty = Run(WebRequest::Create());
  EXPECT_EQ(empty->result(), WebRequestResult::ConnectionError);

  // A player that shuts down ends its transfers; held requests read as aborted.
  auto held = WebRequest::Get(silent.Url());
  auto heldOp = held->SendWebRequest();
  player_->Step(1.0f / 60);
  // The test still holds the request and its operation, so both can be read after the player and
  // its transfers are gone.
  player_.reset();
  EXPECT_TRUE(heldOp->isDone());
  EXPECT_EQ(held->error(), "Request aborted");
}

// A caller that cannot return to the frame loop waits in place (a synchronous load).
TEST_F(WebRequestTest, PollCompletesWithoutFrames) {
  auto r = WebRequest::Post(server_.Url("/echo"), std::string(100000, 'u'));
  auto op = r->SendWebRequest();
  auto& system = WebRequestSystem::Current();
  auto end = Clock::now() + std::chrono::seconds(10);
  while (!op->isDone() && Clock::now() < end) system.Poll(50);
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(r->result(), WebRequestResult::Success);
  // The echoed prefix is 45 characters long, so the expected size is 100045.
  EXPECT_EQ(Body(r).size(), std::string("POST|application/octet-stream|100-continue|||").size() + 100000);
  EXPECT_EQ(r->uploadedBytes(), 100000u);
  EXPECT_FLOAT_EQ(r->uploadProgress(), 1.0f);
  // Shows that polling alone did the work: StepUntil was never used.
  EXPECT_EQ(frames_, 0);
}

// A component whose task fetches a URL, as scripts' managers do.
class Fetcher : public Component {
 public:
  bool finished = false;
  std::string body;
  // The URL is taken by value so that the coroutine keeps its own copy while suspended. The
  // request and operation are locals of the coroutine too, so destroying it releases both. `self`
  // is a plain pointer, used after the wait, so the task must not resume once its component is
  // gone.
  static Task Fetch(Fetcher* self, std::string url) {
    auto r = WebRequest::Get(std::move(url));
    auto op = r->SendWebRequest();
    co_await WaitUntilDone{op};  // built in the expression: the count must stay right (ASan)
    self->body = r->downloadHandler->text();
    self->finished = true;
  }
};

// Checks who keeps a request alive, by counting live requests and active transfers: a task that
// finishes, a task whose owner is destroyed, a caller that keeps nothing and a caller that keeps
// only the operation.
TEST_F(WebRequestTest, TasksAwaitRequestsAndOwnersLeavingFreeThem) {
  auto* go = GameObject::Create("fetcher");
  auto* f = go->AddComponent<Fetcher>();
  f->StartCoroutine(Fetcher::Fetch(f, server_.Url("/hello")));
  ASSERT_TRUE(StepUntil([&] { return f->finished; }));
  EXPECT_EQ(f->body, "hello world");
  player_->Step(1.0f / 60);
  EXPECT_EQ(WebRequest::LiveCount(), baseLive_);

  // The owner goes while its request is still waiting for an answer.
  vdxtest::SilentPort silent;
  f->StartCoroutine(Fetcher::Fetch(f, silent.Url()));
  for (int i = 0; i < 5; ++i) player_->Step(1.0f / 60);
  // The suspended task is the sole holder of this request, so exactly one more than the baseline
  // is alive.
  EXPECT_EQ(WebRequest::LiveCount(), baseLive_ + 1);
  EXPECT_EQ(WebRequestSystem::Current().activeCount(), 1);
  // Destroying the object takes the component and its suspended task along, and with it the last
  // references to the request.
  Object::DestroyImmediate(go);
  player_->Step(1.0f / 60);
  EXPECT_EQ(WebRequest::LiveCount(), baseLive_);
  EXPECT_EQ(WebRequestSystem::Current().activeCount(), 0);

  // Same when the caller simply drops request and operation.
  WebRequest::Get(silent.Url())->SendWebRequest();
  player_->Step(1.0f / 60);
  EXPECT_EQ(WebRequest::LiveCount(), baseLive_);
  EXPECT_EQ(WebRequestSystem::Current().activeCount(), 0);

  // Holding only the operation keeps the request (and its transfer) alive.
  auto op = WebRequest::Get(server_.Url("/hello"))->SendWebRequest();
  ASSERT_TRUE(StepUntil([&] { return op->isDone(); }));
  EXPECT_EQ(op->webRequest()->downloadHandler->text(), "hello world");
}

// https with a certificate the test makes for 127.0.0.1: refused until trusted.
TEST_F(WebRequestTest, HttpsVerifiesCertificates) {
  fs::path cert = dir_ / "cert.pem", key = dir_ / "key.pem";
  // Makes a self-signed certificate whose key has no passphrase, so the server can load it
  // unattended. The address is also given as a subjectAltName, since clients check an IP address
  // against an IP entry there.
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                    "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key.string() + "' -out '" +
                    cert.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl command not available";
  // A local of the test body, so it is destroyed before TearDown runs; the player therefore has to
  // be reset inside the test.
  vdxtest::HttpServer server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
  AddRoutes(server.routes());
  server.Start();

  auto untrusted = Run(WebRequest::Get(server.Url("/hello", "https")));
  EXPECT_EQ(untrusted->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(Body(untrusted), "");

  WebRequestSystem::SetCaInfo(cert.string());
  // The server and URL are those refused above; only the CA setting has changed, so the success is
  // due to it.
  auto trusted = Run(WebRequest::Get(server.Url("/hello", "https")));
  WebRequestSystem::SetCaInfo("");
  EXPECT_EQ(trusted->result(), WebRequestResult::Success) << trusted->error();
  EXPECT_EQ(Body(trusted), "hello world");
  player_.reset();  // closes kept-alive connections before the server stops
}

// An https request that the server redirects to plain http: refused unless
// the request allows it; https to https is followed as before.
TEST_F(WebRequestTest, HttpsRedirectToHttpIsRefusedUnlessAllowed) {
  fs::path cert = dir_ / "cert.pem", key = dir_ / "key.pem";
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                    "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key.string() + "' -out '" +
                    cert.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl command not available";
  vdxtest::HttpServer server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
  AddRoutes(server.routes());
  const std::string plain = server_.Url("/hello");
  // Captures the plain server's URL by value, so the handler keeps its own copy. Reached over
  // https, this route leads to http.
  server.routes().Get("/to-http", [plain](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain); });
  server.Start();
  const std::string secure = server.Url("/hello", "https");
  // Added after the start but before the first request, because its target is built from this
  // server's own URL.
  server.routes().Get("/to-https",
                      [secure](const httplib::Request&, httplib::Response& res) { res.set_redirect(secure); });
  WebRequestSystem::SetCaInfo(cert.string());

  auto refused = Run(WebRequest::Get(server.Url("/to-http", "https")));
  EXPECT_EQ(refused->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(refused->error(), "Redirect from https to http refused");
  EXPECT_EQ(Body(refused), "");

  auto request = WebRequest::Get(server.Url("/to-http", "https"));
  // The permission belongs to this one request and must be set before Run sends it. The URL is the
  // one refused above.
  request->allowInsecureRedirect = true;
  auto allowed = Run(request);
  EXPECT_EQ(allowed->result(), WebRequestResult::Success) << allowed->error();
  EXPECT_EQ(Body(allowed), "hello world");

  auto secureHop = Run(WebRequest::Get(server.Url("/to-https", "https")));
  EXPECT_EQ(secureHop->result(), WebRequestResult::Success) << secureHop->error();
  EXPECT_EQ(Body(secureHop), "hello world");
  WebRequestSystem::SetCaInfo("");
  player_.reset();
}

}  // namespace

// Finished downloads hand their buffers to the next ones: every body must still
// be exactly its own, whether its length was announced or not, and a body kept
// by its owner is never reused under it.
TEST_F(WebRequestTest, BodiesStayTheirOwnAcrossReusedBuffers) {
  server_.Put("/long", std::string(300u << 10, 'x'));
  server_.Put("/short", std::string(100, 's'));
  server_.routes().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      // The offset counts the bytes sent so far: 12 chunks of 16 KiB reach 192 KiB, and the next
      // call ends the body. No length is announced, so the client cannot size its buffer
      // beforehand.
      if (offset >= (192u << 10)) {
        sink.done();
        return true;
      }
      std::string chunk(16u << 10, 'y');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  // Held until the end of the test while 12 more downloads run, so its buffer must not be passed
  // on to any of them.
  auto kept = Run(WebRequest::Get(server_.Url("/long")));
  ASSERT_EQ(kept->result(), WebRequestResult::Success);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
             {"/long", std::string(300u << 10, 'x')},
             {"/short", std::string(100, 's')},
             {"/chunked", std::string(192u << 10, 'y')},
             {"/hello", "hello world"}}) {
      // Dropped at the end of each pass, which frees its buffer for the next download. The order
      // puts short bodies after long ones, so bytes left over from an earlier body would show as a
      // wrong size or text.
      auto r = Run(WebRequest::Get(server_.Url(path)));
      ASSERT_EQ(r->result(), WebRequestResult::Success) << path;
      // Compared inside EXPECT_TRUE, so a failure prints the path and size and not two bodies of
      // up to 300 KiB.
      EXPECT_TRUE(Body(r) == body) << path << ": " << Body(r).size() << " bytes";
    }
  }
  EXPECT_TRUE(Body(kept) == std::string(300u << 10, 'x'));
}

namespace {

// Uses the steady clock, so a change of the system time during a wait cannot distort the result.
double SecondsOf(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The wait between frames ends when another thread's work for a transfer is
// done, returns at once when there is nothing to wait for, and a token that
// outlives its system is harmless. The bounds are far from the 20 s asked for:
// they tell a wake-up from a full wait, not a speed.
TEST_F(WebRequestTest, TheWaitBetweenFramesEndsWhenAWorkerWakesIt) {
  auto& web = WebRequestSystem::Current();
  EXPECT_LT(SecondsOf([&] { web.WaitForActivity(20000); }), 5.0) << "nothing runs and no wake-up is expected";
  {
    // The token is released at the end of this block without Wake having been called.
    auto dropped = web.ExpectWake();
  }
  EXPECT_LT(SecondsOf([&] { web.WaitForActivity(20000); }), 5.0) << "a token dropped unwoken counts as done";

  auto token = web.ExpectWake();
  // The token is captured by value, so the thread holds its own reference to it. The short sleep
  // gives the main thread time to be waiting when the wake-up comes.
  std::thread worker([token] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    token->Wake();
    token->Wake();  // once is enough; again does nothing
  });
  EXPECT_LT(SecondsOf([&] { web.WaitForActivity(20000); }), 5.0) << "the worker's wake-up ends the wait";
  // Joined before the next wait, so both Wake calls are over by then and that wait starts with a
  // token already woken.
  worker.join();
  EXPECT_LT(SecondsOf([&] { web.WaitForActivity(20000); }), 5.0) << "a woken token is no longer expected";

  // Still expected when the player goes: waking it then reaches nothing.
  auto late = web.ExpectWake();
  player_.reset();
  late->Wake();
}
