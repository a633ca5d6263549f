// Internal: one libcurl transfer of a web request (shared by the request and the
// system that drives it).
#pragma once
#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/web/web_request.h"

namespace engine {

class WebRequestSystem;

struct WebRequest::Transfer {
  ~Transfer();
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  WebRequest* request = nullptr;  // cleared when the request goes
  WebRequestSystem* system = nullptr;  // cleared when the transfer leaves the system
  std::vector<std::uint8_t> body;
  std::string url;  // as given to libcurl
  bool httpsOnly = false;  // redirects may not leave https
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool finished = false;
};

namespace web_detail {
// The process-wide cookie store that every transfer shares.
CURLSH* SharedState();
// Configures a new transfer for the request; false with `error` when it cannot start.
bool SetUp(WebRequest& request, WebRequest::Transfer& t, std::string* error);
// The request's outcome once libcurl reports the transfer done.
void Finish(WebRequest& request, WebRequest::Transfer& t, CURLcode code);
}  // namespace web_detail

}  // namespace engine
