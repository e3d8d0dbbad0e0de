#include "floor_requests.h"

#include <curl/curl.h>

namespace tenlevel {
namespace {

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

}  // namespace

std::string RawPost(const std::string& url, const std::string& body) {
  std::string reply;
  CURL* curl = NewHandle(url, reply);
  if (curl == nullptr) return reply;
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  if (curl_easy_perform(curl) != CURLE_OK) reply.clear();
  curl_easy_cleanup(curl);
  return reply;
}

int KeepAliveGets(const std::string& url, int count) {
  std::string body;
  CURL* curl = NewHandle(url, body);
  if (curl == nullptr) return 0;
  int answered = 0;
  for (int i = 0; i < count; ++i) {
    body.clear();
    if (curl_easy_perform(curl) == CURLE_OK && !body.empty()) ++answered;
  }
  curl_easy_cleanup(curl);
  return answered;
}

int KeepAliveGetAll(const std::vector<std::string>& urls) {
  std::string body;
  CURL* curl = NewHandle(urls.empty() ? std::string() : urls.front(), body);
  if (curl == nullptr) return 0;
  int answered = 0;
  for (const std::string& url : urls) {
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (curl_easy_perform(curl) == CURLE_OK && !body.empty()) ++answered;
  }
  curl_easy_cleanup(curl);
  return answered;
}

int KeepAlivePosts(const std::string& url, const std::vector<std::string>& bodies) {
  std::string reply;
  CURL* curl = NewHandle(url, reply);
  if (curl == nullptr) return 0;
  int answered = 0;
  for (const std::string& body : bodies) {
    reply.clear();
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    if (curl_easy_perform(curl) == CURLE_OK && !reply.empty()) ++answered;
  }
  curl_easy_cleanup(curl);
  return answered;
}

}  // namespace tenlevel
