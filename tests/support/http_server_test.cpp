// The loopback server's fault switches, seen by libcurl: a reset and a short
// body are different errors there, ranges come back as the switch says, and a
// silenced path answers nothing until resumed.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/http_server.h"

namespace {

using vdxtest::HttpServer;

// Outcome of one transfer: libcurl's own code beside the HTTP status, which stays 0 if no status
// line arrived. HasHeader requires the line to run up to its CRLF, so "Content-Length: 2000" does
// not match "Content-Length: 200000".
struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string headers;
  bool HasHeader(const std::string& line) const { return headers.find(line + "\r\n") != std::string::npos; }
};

// libcurl write callback, used for body and headers alike. data is not null-terminated, and
// returning less than size * n would make libcurl abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One blocking request on a fresh handle, so no connection is reused between calls. timeoutMs
// covers the whole transfer; range goes without the "bytes=" prefix, which libcurl adds.
Fetched Fetch(const std::string& url, const std::string& range = "", long timeoutMs = 5000, bool head = false) {
  Fetched f;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps proxy settings in the environment from diverting loopback requests.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &f.headers);
  if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  if (head) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  f.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &f.status);
  curl_easy_cleanup(curl);
  return f;
}

// Repeats a to z, so a slice from a wrong offset shows as different text unless it is off by a
// multiple of 26.
std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// Each test gets its own running server with one 200000-byte file, large enough to need at least
// four 64 KiB steps in the server's content provider.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Put("/file.bin", file);
    server.Start();
  }
  const std::string file = Pattern(200000);
  HttpServer server;
};

TEST_F(HttpServerTest, ServesFilesAndCountsRequestsAndBytes) {
  Fetched f = Fetch(server.Url("/file.bin"));
  EXPECT_EQ(f.code, CURLE_OK);
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, file);
  EXPECT_TRUE(f.HasHeader("Accept-Ranges: bytes"));
  Fetched missing = Fetch(server.Url("/nothing"));
  EXPECT_EQ(missing.status, 404);
  Fetched head = Fetch(server.Url("/file.bin"), "", 5000, true);
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.HasHeader("Content-Length: 200000")) << head.headers;
  EXPECT_EQ(server.RequestCount(), 3);
  EXPECT_EQ(server.Hits("/file.bin"), 2);
  EXPECT_EQ(server.Order(), (std::vector<std::string>{"/file.bin", "/nothing", "/file.bin"}));
  EXPECT_EQ(server.BytesSent(), file.size());  // HEAD sends no body
  server.ClearCounters();
  EXPECT_EQ(server.RequestCount(), 0);
  EXPECT_EQ(server.BytesSent(), 0u);
}

TEST_F(HttpServerTest, ServedFilesComeFirstAndRoutesMayBeAddedWhileRunning) {
  HttpServer own;
  auto mine = [](const httplib::Request&, httplib::Response& res) { res.set_content("mine", "text/plain"); };
  own.routes().Get("/file.bin", mine);
  own.routes().Get("/route", mine);
  own.Put("/file.bin", "stored");
  own.Start();
  own.routes().Get("/later", mine);
  EXPECT_EQ(Fetch(own.Url("/file.bin")).body, "stored");
  EXPECT_EQ(Fetch(own.Url("/route")).body, "mine");
  EXPECT_EQ(Fetch(own.Url("/later")).body, "mine");
  Fetched unknown = Fetch(own.Url("/unknown"));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, "");
  // Switches reach the routes' paths too, and so does the silence.
  own.SetStatus("/route", 502);
  EXPECT_EQ(Fetch(own.Url("/route")).status, 502);
  own.StopAnswering();
  EXPECT_EQ(Fetch(own.Url("/later"), "", 300).code, CURLE_OPERATION_TIMEDOUT);
  own.ResumeAnswering();
  EXPECT_EQ(own.RequestCount(), 6);  // routes' requests are counted too
}

// Each row sets one switch and states what libcurl should see: a clean close before Content-Length
// bytes is CURLE_PARTIAL_FILE, a reset is CURLE_RECV_ERROR. The status row receives the 10 bytes
// of "status 503", which BytesSent() leaves out because they do not pass through the content
// provider.
TEST_F(HttpServerTest, FaultsPerPath) {
  struct Case {
    const char* name;
    void (*apply)(HttpServer&);
    CURLcode code;
    long status;
    std::size_t bodyBytes;  // received (a reset may lose some of what was sent)
    std::size_t sent;
  };
  const Case cases[] = {
      {"status", [](HttpServer& s) { s.SetStatus("/file.bin", 503); }, CURLE_OK, 503, 10, 0},
      {"cut short", [](HttpServer& s) { s.CutShortAfter("/file.bin", 1000); }, CURLE_PARTIAL_FILE, 200, 1000, 1000},
      {"reset", [](HttpServer& s) { s.ResetAfter("/file.bin", 1000); }, CURLE_RECV_ERROR, 200, 1000, 1000},
      {"cleared", [](HttpServer& s) { s.Clear("/file.bin"); }, CURLE_OK, 200, 200000, 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearCounters();
    // Switches add up, and a status is checked before the others, so the 503 of the first row
    // would otherwise mask the rows after it.
    server.Clear("/file.bin");
    c.apply(server);
    Fetched f = Fetch(server.Url("/file.bin"));
    EXPECT_EQ(f.code, c.code) << curl_easy_strerror(f.code);
    EXPECT_EQ(f.status, c.status);
    // A reset may discard bytes the client had not yet read, so its body has only an upper bound;
    // the other rows must match exactly.
    EXPECT_LE(f.body.size(), c.bodyBytes);
    if (c.code != CURLE_RECV_ERROR) {
      EXPECT_EQ(f.body.size(), c.bodyBytes);
    }
    EXPECT_EQ(f.body, f.status == 200 ? file.substr(0, f.body.size()) : "status 503");
    EXPECT_EQ(server.BytesSent(), c.sent);
  }
  // The server keeps serving after a reset.
  EXPECT_EQ(Fetch(server.Url("/file.bin")).body, file);
}

// The cut counts from the start of the range: of the 100 bytes asked for, 10 arrive, file bytes
// 100 to 109, under a 206 that announced 100.
TEST_F(HttpServerTest, FaultsApplyToTheRangeAsSent) {
  server.CutShortAfter("/file.bin", 10);
  Fetched f = Fetch(server.Url("/file.bin"), "100-199");
  EXPECT_EQ(f.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(f.status, 206);
  EXPECT_EQ(f.body, file.substr(100, 10));
  EXPECT_EQ(server.LastRange("/file.bin"), "bytes=100-199");
}

// The rows probe the edges of 200000 bytes: 199999 is the last valid start, so "199999-300000" is
// clipped to one byte and "200000-" is a 416. When ranges are ignored, the same header yields the
// whole file.
TEST_F(HttpServerTest, RangesHonouredOrIgnored) {
  struct Case {
    HttpServer::Ranges mode;
    const char* range;
    long status;
    std::string body;
    const char* contentRange;  // expected header line, or "" for none
  };
  const std::size_t n = file.size();
  const Case cases[] = {
      {HttpServer::Ranges::Honoured, "10-19", 206, file.substr(10, 10), "Content-Range: bytes 10-19/200000"},
      {HttpServer::Ranges::Honoured, "199990-", 206, file.substr(n - 10), "Content-Range: bytes 199990-199999/200000"},
      {HttpServer::Ranges::Honoured, "-5", 206, file.substr(n - 5), "Content-Range: bytes 199995-199999/200000"},
      {HttpServer::Ranges::Honoured, "199999-300000", 206, file.substr(n - 1), "Content-Range: bytes 199999-199999/200000"},
      {HttpServer::Ranges::Honoured, "200000-", 416, "", "Content-Range: bytes */200000"},
      {HttpServer::Ranges::Honoured, "0-1,5-6", 200, file, ""},  // several ranges: the whole file
      {HttpServer::Ranges::Ignored, "10-19", 200, file, ""},
      {HttpServer::Ranges::Ignored, "200000-", 200, file, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + (c.mode == HttpServer::Ranges::Ignored ? " ignored" : " honoured"));
    server.SetRanges(c.mode);
    Fetched f = Fetch(server.Url("/file.bin"), c.range);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.body, c.body);
    if (*c.contentRange) EXPECT_TRUE(f.HasHeader(c.contentRange)) << f.headers;
    else EXPECT_EQ(f.headers.find("Content-Range"), std::string::npos) << f.headers;
  }
}

TEST_F(HttpServerTest, SilencedPathsAnswerOnceResumed) {
  server.Put("/other", "other");
  server.Silence("/file.bin");
  Fetched silent = Fetch(server.Url("/file.bin"), "", 300);
  EXPECT_EQ(silent.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(Fetch(server.Url("/other")).body, "other");  // only that path
  server.Resume("/file.bin");
  EXPECT_EQ(Fetch(server.Url("/file.bin")).body, file);

  server.StopAnswering();
  EXPECT_EQ(Fetch(server.Url("/other"), "", 300).code, CURLE_OPERATION_TIMEDOUT);
  // A request waiting when the answers resume gets its answer.
  Fetched late;
  // This is the third request for "/other": one was answered and one timed out above. Hits() reads
  // under the mutex that the handler gives up only once it waits, so a count of 3 means the
  // request is being held.
  std::thread waiting([&] { late = Fetch(server.Url("/other")); });
  while (server.Hits("/other") < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server.ResumeAnswering();
  waiting.join();
  EXPECT_EQ(late.body, "other");
  EXPECT_GE(server.RequestCount(), 5);  // silenced requests are counted as they arrive
}

// Leaving the inner scope destroys the server while its handler is held, which must end the wait
// at once. f and client are declared outside so that they outlive it, and a server that waited for
// the client would show up as a timeout after 10 seconds.
TEST(HttpServerStopTest, StopsWithARequestStillWaiting) {
  Fetched f;
  std::thread client;
  {
    HttpServer server;
    server.Put("/held", "x");
    server.Silence("/held");
    server.Start();
    client = std::thread([&] { f = Fetch(server.Url("/held"), "", 10000); });
    while (server.Hits("/held") < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }  // must not wait for the client's timeout
  client.join();
  EXPECT_NE(f.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_NE(f.body, "x");
}

// Connecting to the silent port succeeds and the missing answer runs into the timeout; the
// refusing port fails in connect, well before its 2 seconds.
TEST(PortsTest, SilentAndRefusingPorts) {
  vdxtest::SilentPort silent;
  vdxtest::RefusingPort refusing;
  EXPECT_EQ(Fetch(silent.Url(), "", 300).code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(Fetch(refusing.Url(), "", 2000).code, CURLE_COULDNT_CONNECT);
}

}  // namespace
