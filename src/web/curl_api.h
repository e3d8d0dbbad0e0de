#pragma once
// libcurl, loaded when the first request needs it rather than when the program starts: the library
// and the ~26 it brings (TLS, Kerberos, LDAP, SSH, IDN...) cost a window that makes no request
// several MiB and their relocation time. Every libcurl call of the web layer goes through here;
// <curl/curl.h> still gives the types and constants.

#include <curl/curl.h>

#include <memory>
#include <string>
#include <type_traits>

namespace tenlevel {

// The libcurl functions the web layer calls, each typed as declared in <curl/curl.h>.
struct CurlApi {
  decltype(&::curl_global_init) globalInit = nullptr;
  decltype(&::curl_easy_init) easyInit = nullptr;
  decltype(&::curl_easy_setopt) easySetopt = nullptr;
  decltype(&::curl_easy_perform) easyPerform = nullptr;
  decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&::curl_easy_reset) easyReset = nullptr;
  decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&::curl_easy_strerror) easyStrerror = nullptr;
  decltype(&::curl_slist_append) slistAppend = nullptr;
  decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) urlCleanup = nullptr;
  decltype(&::curl_url_set) urlSet = nullptr;
  decltype(&::curl_url_get) urlGet = nullptr;
  decltype(&::curl_free) free = nullptr;
};

// Loads libcurl on the first call in the process (by the SONAME the program was built against),
// resolves every function of CurlApi and runs curl_global_init; later calls return the first
// call's result at once. True when libcurl is ready; false when the library could not be loaded,
// lacks a function or would not initialise: CurlLoadFailure() then says why, and every request
// fails with that text. The library stays loaded until the process ends. Thread-safe.
bool LoadCurl();

// Why LoadCurl failed, "libcurl could not be loaded: REASON" (REASON in the loader's or libcurl's
// own words); "" when libcurl is ready. Loads it as LoadCurl does when nothing has yet.
// Thread-safe.
const std::string& CurlLoadFailure();

// The loaded functions. Only after LoadCurl returned true (every member is null otherwise).
// Thread-safe.
const CurlApi& Curl();

// curl_easy_setopt with the one value an option takes: a long, a curl_off_t or a pointer (data,
// text or callback), as libcurl reads its variadic argument. Precondition as for Curl().
template <typename Value>
CURLcode CurlSetOption(CURL* curl, CURLoption option, Value value) {
  static_assert(
      std::is_same_v<Value, long> || std::is_same_v<Value, curl_off_t> || std::is_pointer_v<Value>,
      "libcurl reads an option's value as a long, a curl_off_t or a pointer");
  return Curl().easySetopt(curl, option, value);
}

// curl_easy_getinfo into `out`, whose type the item names. Precondition as for Curl().
template <typename Value>
CURLcode CurlGetInfo(CURL* curl, CURLINFO info, Value* out) {
  return Curl().easyGetinfo(curl, info, out);
}

// A parsed URL handle (curl_url), cleaned up with the loaded library. Precondition as for Curl().
struct CurlUrlCleanup {
  void operator()(CURLU* url) const { Curl().urlCleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;

}  // namespace tenlevel
