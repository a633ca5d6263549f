/*
 * Reads and edits the cookie store that transfers share, through one curl handle attached to it.
 * The public calls take g_cookieMutex and then use helpers that do not lock it themselves. A query
 * splits the URL, reads the store as text lines, parses them and keeps those whose domain and path
 * match; clearing one URL uses the same match to choose which lines to put back.
 */
#include "engine/web/cookie_jar.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <mutex>
#include <sstream>

#include "engine/web/transfer.h"

namespace engine::web_detail {
namespace {

// One line of libcurl's cookie list (Netscape cookie-file fields, tab-separated).
struct CookieLine {
  std::string raw;
  std::string domain;
  bool tailmatch = false;
  std::string path;
  bool secure = false;
  long long expires = 0;
  std::string name, value;
};

bool ParseCookieLine(const std::string& raw, CookieLine& c) {
  std::vector<std::string> f;
  std::stringstream ss(raw);
  std::string field;
  while (std::getline(ss, field, '\t')) f.push_back(field);
  // Six fields are enough because getline yields no field after a trailing tab, so a cookie with
  // an empty value arrives without its seventh.
  if (f.size() < 6) return false;
  c.raw = raw;
  c.domain = f[0];
  const std::string httpOnly = "#HttpOnly_";
  // libcurl marks HttpOnly cookies with this prefix on the domain. It is removed first because a
  // leading dot would sit behind it.
  if (c.domain.rfind(httpOnly, 0) == 0) c.domain = c.domain.substr(httpOnly.size());
  if (!c.domain.empty() && c.domain.front() == '.') c.domain.erase(0, 1);
  c.tailmatch = f[1] == "TRUE";
  c.path = f[2];
  c.secure = f[3] == "TRUE";
  try {
    c.expires = std::stoll(f[4]);
  } catch (...) {
    // An unreadable expiry becomes 0, which CookiesFor treats as having no expiry date.
    c.expires = 0;
  }
  c.name = f[5];
  c.value = f.size() > 6 ? f[6] : std::string();
  return true;
}

struct UrlParts {
  std::string scheme, host, path;
};

bool ParseUrl(const std::string& url, UrlParts& out) {
  CURLU* u = curl_url();
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  auto part = [&](CURLUPart p, std::string& dst) {
    char* v = nullptr;
    if (curl_url_get(u, p, &v, 0) == CURLUE_OK && v) dst = v;
    curl_free(v);
  };
  if (ok) {
    part(CURLUPART_SCHEME, out.scheme);
    part(CURLUPART_HOST, out.host);
    part(CURLUPART_PATH, out.path);
  }
  curl_url_cleanup(u);
  std::transform(out.host.begin(), out.host.end(), out.host.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (out.path.empty()) out.path = "/";
  return ok && !out.host.empty();
}

bool CookieMatches(const CookieLine& c, const UrlParts& u) {
  std::string domain = c.domain;
  std::transform(domain.begin(), domain.end(), domain.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  bool domainOk = u.host == domain ||
                  (c.tailmatch && u.host.size() > domain.size() &&
                   u.host.compare(u.host.size() - domain.size(), domain.size(), domain) == 0 &&
                   u.host[u.host.size() - domain.size() - 1] == '.');
  if (!domainOk) return false;
  const std::string& p = c.path.empty() ? std::string("/") : c.path;
  if (u.path.rfind(p, 0) != 0) return false;
  // The prefix must end at a path segment: /docs covers /docs and /docs/a but not /docsx.
  return u.path.size() == p.size() || p.back() == '/' || u.path[p.size()] == '/';
}

std::mutex g_cookieMutex;

// A handle that only reaches the shared cookie store.
CURL* CookieHandle() {
  static CURL* h = [] {
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_SHARE, SharedState());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
    return e;
  }();
  return h;
}

std::vector<CookieLine> AllCookies() {
  std::vector<CookieLine> out;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(CookieHandle(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return out;
  for (curl_slist* it = list; it; it = it->next) {
    CookieLine c;
    if (it->data && ParseCookieLine(it->data, c)) out.push_back(std::move(c));
  }
  curl_slist_free_all(list);
  return out;
}

}  // namespace

void CookieJar::Clear() {
  std::lock_guard lock(g_cookieMutex);
  curl_easy_setopt(CookieHandle(), CURLOPT_COOKIELIST, "ALL");
}

void CookieJar::Clear(const std::string& url) {
  std::lock_guard lock(g_cookieMutex);
  UrlParts u;
  if (!ParseUrl(url, u)) return;
  // The snapshot comes before the wipe, since the kept cookies are written back from their raw
  // lines. A URL that does not parse has already returned, leaving the store as it was.
  std::vector<CookieLine> all = AllCookies();
  curl_easy_setopt(CookieHandle(), CURLOPT_COOKIELIST, "ALL");
  for (const auto& c : all)
    if (!CookieMatches(c, u)) curl_easy_setopt(CookieHandle(), CURLOPT_COOKIELIST, c.raw.c_str());
}

std::vector<std::pair<std::string, std::string>> CookieJar::CookiesFor(const std::string& url) {
  std::lock_guard lock(g_cookieMutex);
  std::vector<std::pair<std::string, std::string>> out;
  UrlParts u;
  if (!ParseUrl(url, u)) return out;
  long long now = static_cast<long long>(std::time(nullptr));
  for (const auto& c : AllCookies()) {
    // A cookie still counts in its final second: with now at 1000, an expiry of 1000 is kept and
    // 999 is skipped.
    if (c.expires != 0 && c.expires < now) continue;
    if (c.secure && u.scheme != "https") continue;
    if (CookieMatches(c, u)) out.emplace_back(c.name, c.value);
  }
  return out;
}

}  // namespace engine::web_detail
