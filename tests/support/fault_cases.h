#pragma once
// The server faults every request path is tried against, and the endpoint that plays one of them.
// The integration tests check what the client makes of each; the window tests that the event loop
// stays responsive while each runs.

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/fixture_server.h"
#include "web/web_request.h"

namespace tenlevel {

// Short request limits that keep the slow faults quick: the request ends on them, not on the
// fault (the default limits would take 30 s to a minute). The idle limit stays above the drip's
// second, so that the drip meets the whole-request limit as it does with the defaults.
inline constexpr WebTimeouts kFaultTestTimeouts{
    std::chrono::milliseconds(2000), std::chrono::milliseconds(1500),
    std::chrono::milliseconds(3000), std::chrono::milliseconds(1000)};

enum class FaultOutcome {
  kFails,      // no reply: the client sees an empty text
  kShowsText,  // a reply arrives; its text is `shown`
};

struct FaultCase {
  const char* name;
  FixtureServer::Handler reply = {};  // empty: the connection is refused
  FaultOutcome outcome = FaultOutcome::kFails;
  std::string shown = {};  // the reply text (GBK) of a kShowsText case
};

// Prints a case as its name (in test names and failure messages).
inline void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

// Every fault, each named for a test: refused, silence, stall, drip, truncated, reset, over the
// cap (announced and not), endless chunked, redirect loop, a status line that is no HTTP, zero
// bytes, not GBK, status 500.
std::vector<FaultCase> FaultCases();

// The endpoint of one case: a fixture server playing the fault, or a port that refuses.
class FaultyEndpoint {
 public:
  explicit FaultyEndpoint(const FaultCase& fault);
  bool Ok() const;
  int Port() const;
  std::string BaseUrl() const;       // "http://127.0.0.1:PORT/"
  std::string HostWithPort() const;  // "127.0.0.1:PORT"

 private:
  std::unique_ptr<FixtureServer> server_;
  std::unique_ptr<RefusingPort> refusing_;
};

}  // namespace tenlevel
