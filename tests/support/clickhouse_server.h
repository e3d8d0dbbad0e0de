#pragma once
// A ClickHouse server of the test's own: clickhouse-server started as a child process with a
// configuration in a temporary folder (its data there too), listening on 127.0.0.1 only, on ports
// picked free (ClickHouse takes its ports from the configuration: each is found by binding port 0,
// and a start that meets a clash is tried again on other ports). The server's own users file
// applies (the default user, no password, loopback only).

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "record/clickhouse_client.h"

namespace tenlevel {

class ClickHouseServer {
 public:
  ClickHouseServer() = default;
  // Stops the server and removes its folder.
  ~ClickHouseServer();
  ClickHouseServer(const ClickHouseServer&) = delete;
  ClickHouseServer& operator=(const ClickHouseServer&) = delete;

  // Writes the configuration and starts the server; true once it answers SELECT 1. False with
  // `error` set when clickhouse-server is not installed (scripts/deps installs it) or does not
  // come up.
  bool Start(std::string& error);
  // Stops the server (SIGTERM, then SIGKILL if it lingers) and waits for it; its data stays.
  void Stop();
  // Ends the server at once (SIGKILL), as a lost machine would; what it acknowledged stays.
  void Kill();
  // Starts it again (after Stop or Kill) on the same ports and data. False with `error` set when it
  // does not come up.
  bool Restart(std::string& error);

  int HttpPort() const { return httpPort_; }
  // "clickhouse://127.0.0.1:PORT/<database>".
  std::string StoreUrl(const std::string& database) const;
  // Runs `sql` on the server; true with the reply's body in `reply`.
  bool Query(const std::string& sql, std::string& reply, std::string& error);
  // The reply of `sql` without its last newline; "" (with a test failure) when it fails.
  std::string Answer(const std::string& sql);

 private:
  bool Launch(std::string& error);  // starts the child and waits for its answer

  std::filesystem::path dir_;
  int httpPort_ = 0;
  int tcpPort_ = 0;
  int interserverPort_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tenlevel
