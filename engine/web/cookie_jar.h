// Internal: the process's one cookie store. libcurl's cookie engine keeps the
// cookies in the handle state every transfer shares; this reads and prunes them
// for WebRequest's cookie calls.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace engine::web_detail {

class CookieJar {
 public:
  static void Clear();
  // Forgets the cookies that would be sent to `url` (its domain and path).
  static void Clear(const std::string& url);
  // The unexpired cookies that would be sent to `url`, as name/value pairs.
  static std::vector<std::pair<std::string, std::string>> CookiesFor(const std::string& url);
};

}  // namespace engine::web_detail
