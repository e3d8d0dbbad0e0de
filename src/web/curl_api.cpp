// The libcurl loader: dlopen on first use, one resolution of every function, one global init.

#include "web/curl_api.h"

#include <dlfcn.h>

#include <mutex>

namespace tenlevel {
namespace {

constexpr char kFailurePrefix[] = "libcurl could not be loaded: ";

struct LoadedCurl {
  CurlApi api;
  std::string failure;  // empty once `api` is usable
};

// Sets `entry` to the address of `name` in `library`; false with the loader's reason in `failure`
// when the library has no such symbol.
template <typename Function>
bool Resolve(void* library, const char* name, Function& entry, std::string& failure) {
  dlerror();  // a stale error must not be taken for this lookup's
  void* address = dlsym(library, name);
  if (address == nullptr) {
    const char* reason = dlerror();
    failure = kFailurePrefix + std::string(reason != nullptr ? reason : name);
    return false;
  }
  entry = reinterpret_cast<Function>(address);
  return true;
}

LoadedCurl Load() {
  LoadedCurl loaded;
  void* library = dlopen(TENLEVEL_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    loaded.failure =
        kFailurePrefix + std::string(reason != nullptr ? reason : TENLEVEL_CURL_SONAME);
    return loaded;
  }
  CurlApi api;
  std::string& failure = loaded.failure;
  const bool resolved = Resolve(library, "curl_global_init", api.globalInit, failure) &&
                        Resolve(library, "curl_easy_init", api.easyInit, failure) &&
                        Resolve(library, "curl_easy_setopt", api.easySetopt, failure) &&
                        Resolve(library, "curl_easy_perform", api.easyPerform, failure) &&
                        Resolve(library, "curl_easy_getinfo", api.easyGetinfo, failure) &&
                        Resolve(library, "curl_easy_reset", api.easyReset, failure) &&
                        Resolve(library, "curl_easy_cleanup", api.easyCleanup, failure) &&
                        Resolve(library, "curl_easy_strerror", api.easyStrerror, failure) &&
                        Resolve(library, "curl_slist_append", api.slistAppend, failure) &&
                        Resolve(library, "curl_slist_free_all", api.slistFreeAll, failure) &&
                        Resolve(library, "curl_url", api.url, failure) &&
                        Resolve(library, "curl_url_cleanup", api.urlCleanup, failure) &&
                        Resolve(library, "curl_url_set", api.urlSet, failure) &&
                        Resolve(library, "curl_url_get", api.urlGet, failure) &&
                        Resolve(library, "curl_free", api.free, failure);
  if (!resolved) {
    dlclose(library);  // nothing of it is in use
    return loaded;
  }
  const CURLcode init = api.globalInit(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) {
    // Its global state may be half set up: the library stays loaded, but is not used.
    failure = kFailurePrefix + std::string(api.easyStrerror(init));
    return loaded;
  }
  loaded.api = api;
  return loaded;
}

const LoadedCurl& Loaded() {
  static std::once_flag once;
  static LoadedCurl loaded;
  std::call_once(once, [] { loaded = Load(); });
  return loaded;
}

}  // namespace

bool LoadCurl() { return Loaded().failure.empty(); }

const std::string& CurlLoadFailure() { return Loaded().failure; }

const CurlApi& Curl() { return Loaded().api; }

}  // namespace tenlevel
