#pragma once
// Settings whose quote host is a loopback port that refuses every connection: a tick fill's per-row
// lookups then fail at once, without traffic, and the fuzzer spends its time on the row building.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "app/settings.h"

namespace tenlevel {

// The port stays bound (and never listens) for the life of the process, so nobody else can take
// it and every connect to it is refused.
inline Settings RefusingQuoteSettings() {
  int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 1;  // nothing listens on tcpmux here either; only a fallback
  if (socketFd >= 0 && bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  Settings settings;
  settings.serviceUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
  settings.quoteHost = "127.0.0.1:" + std::to_string(port);
  return settings;
}

}  // namespace tenlevel
