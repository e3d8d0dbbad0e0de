#include "floor_requests.h"

#include <curl/curl.h>

namespace tenlevel {
namespace {

size_t Collect(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string RawPost(const std::string& url, const std::string& body) {
  std::string reply;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  if (curl_easy_perform(curl) != CURLE_OK) reply.clear();
  curl_easy_cleanup(curl);
  return reply;
}

int KeepAliveGets(const std::string& url, int count) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return 0;
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  int answered = 0;
  for (int i = 0; i < count; ++i) {
    body.clear();
    if (curl_easy_perform(curl) == CURLE_OK && !body.empty()) ++answered;
  }
  curl_easy_cleanup(curl);
  return answered;
}

}  // namespace tenlevel
