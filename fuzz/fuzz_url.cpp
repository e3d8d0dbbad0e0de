// Request URLs: the four derivations WebRequest makes, and the form the status line shows.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "queries/service_log.h"
#include "web/web_request.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view url(reinterpret_cast<const char*>(data), size);
  ParsedUrl parsed = ParseRequestUrl(url);
  // The port is whatever number the port text reads as (negative ones included: libcurl then
  // refuses the URL); the host is always part of the host with port.
  if (parsed.hostWithPort.compare(0, parsed.host.size(), parsed.host) != 0) std::abort();
  ShownServiceUrl(url);
  return 0;
}
