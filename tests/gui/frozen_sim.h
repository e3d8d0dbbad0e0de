#pragma once
// The simulated service, frozen at 10:00:00, on a loopback port the OS chooses, with the window
// settings that point at it (the data service and the quote host alike).

#include <string>

#include "settings/settings.h"
#include "sim/sim_server.h"

namespace tenlevel {

struct FrozenSim {
  static constexpr const char* kKey = "WindowKey";

  FrozenSim() : sim(Options()) {
    port = sim.Start("127.0.0.1", 0);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    settings = Settings{"http://" + host + "/", kKey, host, ""};
  }
  // False when the service could not start.
  bool Ok() const { return port > 0; }

  SimServer sim;
  int port = 0;
  Settings settings;

 private:
  static SimServerOptions Options() {
    SimServerOptions options;
    options.accessKey = kKey;
    options.frozen = true;
    return options;
  }
};

}  // namespace tenlevel
