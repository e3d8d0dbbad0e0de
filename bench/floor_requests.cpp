/*
 * Bare libcurl requests built on one pattern: NewHandle makes an easy handle that appends each
 * reply into a caller's string, HeaderListOf turns CRLF header text into a curl_slist, and each
 * public function installs headers and body, performs, then frees the handle and the list. Reusing
 * one handle across several performs keeps its connection alive. A header list stays installed on
 * the handle until cleanup or until a new list replaces it, so it is freed only after one of
 * these.
 */
#include "floor_requests.h"

#include <curl/curl.h>

#include "web/com_web_request.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

// libcurl's write callback: returning size * count tells libcurl every byte was taken; returning
// less would end the transfer with an error.
size_t Collect(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

// A handle collecting into `reply`: no signals (threads), and a direct connection whatever proxy
// the environment names, so a floor request never leaves loopback.
CURL* NewHandle(const std::string& url, std::string& reply) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return nullptr;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  return curl;
}

// CRLF-separated header lines as libcurl's list. The caller frees it.
curl_slist* HeaderListOf(const std::string& lines) {
  curl_slist* list = nullptr;
  size_t from = 0;
  // For "A: 1\r\nB: 2" the loop appends "A: 1", and the line after the loop appends the remainder
  // "B: 2".
  for (size_t end; (end = lines.find("\r\n", from)) != std::string::npos; from = end + 2) {
    list = curl_slist_append(list, lines.substr(from, end - from).c_str());
  }
  return curl_slist_append(list, lines.substr(from).c_str());
}

// The header lines ComWebRequest sends to `url` when its caller sets none, as libcurl's list. The
// caller frees it.
curl_slist* ComHeaders(const std::string& url) {
  std::string lines;
  CompleteHeaders(lines, url);
  return HeaderListOf(lines);
}

}  // namespace

std::string RawPost(const std::string& url, const std::string& body) {
  std::string reply;
  CURL* curl = NewHandle(url, reply);
  if (curl == nullptr) return reply;
  curl_slist* headers = HeaderListOf(WebRequestDefaultHeaders(url));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  // A failed transfer drops any partial reply, so the caller sees "".
  if (curl_easy_perform(curl) != CURLE_OK) reply.clear();
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  return reply;
}

int KeepAliveGets(const std::string& url, int count) {
  return KeepAliveGetAll(std::vector<std::string>(static_cast<size_t>(count), url));
}

int KeepAliveGetAll(const std::vector<std::string>& urls) {
  std::string body;
  // With no URLs the handle gets an empty URL but is never performed, and the function returns 0.
  CURL* curl = NewHandle(urls.empty() ? std::string() : urls.front(), body);
  if (curl == nullptr) return 0;
  int answered = 0;
  curl_slist* headers = nullptr;
  const std::string* headersOf = nullptr;  // the URL `headers` name as Referer
  for (const std::string& url : urls) {
    body.clear();
    // The list is rebuilt only when the URL differs from the one before, so KeepAliveGets, which
    // repeats a single URL, builds it once.
    if (headersOf == nullptr || *headersOf != url) {
      curl_slist* next = ComHeaders(url);
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, next);
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      // The new list is set on the handle before the old one is freed, so the handle never holds a
      // freed list.
      curl_slist_free_all(headers);
      headers = next;
      headersOf = &url;
    }
    if (curl_easy_perform(curl) == CURLE_OK && !body.empty()) ++answered;
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  return answered;
}

int KeepAlivePosts(const std::string& url, const std::vector<std::string>& bodies) {
  std::string reply;
  CURL* curl = NewHandle(url, reply);
  if (curl == nullptr) return 0;
  curl_slist* headers = ComHeaders(url);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  int answered = 0;
  for (const std::string& body : bodies) {
    reply.clear();
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    // Only transfers that succeed and bring back a non-empty reply are counted.
    if (curl_easy_perform(curl) == CURLE_OK && !reply.empty()) ++answered;
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  return answered;
}

}  // namespace tenlevel
