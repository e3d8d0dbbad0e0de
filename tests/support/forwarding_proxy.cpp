/*
 * Runs a loopback HTTP proxy for tests. An accept thread hands each client connection to a thread
 * of its own. That thread reads one request head, checks Basic proxy credentials when they were
 * given, and connects only to a loopback target. CONNECT gets a 200 and becomes a two-way byte
 * relay, while absolute-form requests are rewritten to origin form and relayed until either side
 * closes. Every poll also watches the wake pipe, whose single byte from the destructor is never
 * read, so it wakes the accept loop, each head read and each relay together.
 */
#include "support/forwarding_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>

namespace tenlevel {
namespace {

// Checked before each read, so a head may grow past this by up to one 4096-byte chunk before the
// connection is dropped.
constexpr size_t kMaxProxyHeadBytes = 64u << 10;

// Standard Base64 with '=' padding, three input bytes to four characters: "ab" gives the 24-bit
// value 0x616200, whose groups 24, 22 and 8 yield "YWI", then one '=' for the missing third byte.
std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    encoded += kAlphabet[(value >> 18) & 63];
    encoded += kAlphabet[(value >> 12) & 63];
    encoded += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
    encoded += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
  }
  return encoded;
}

bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, so a vanished client shows up as a
    // false result.
    ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// The value of header `name` (given with its colon, lower-case) in `head`; "" when absent.
std::string HeaderValue(std::string_view head, std::string_view name) {
  size_t at = 0;
  // Starts after the first CRLF, so the request line is never taken as a header; head ends in
  // CRLF, so the last pass sees an empty line and the next find ends the loop.
  while ((at = head.find("\r\n", at)) != std::string_view::npos) {
    at += 2;
    std::string_view line = head.substr(at, head.find("\r\n", at) - at);
    if (line.size() < name.size()) continue;
    bool match = true;
    for (size_t i = 0; i < name.size() && match; ++i) {
      // The name includes its colon, so a longer header such as "Proxy-Authorization-X:" does not
      // match.
      match = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
    }
    if (!match) continue;
    std::string_view value = line.substr(name.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return std::string(value);
  }
  return {};
}

// Connects to host:port when the host is a loopback one; -1 otherwise or on failure.
int ConnectLoopback(std::string host, const std::string& port) {
  // Strips IPv6 brackets, so "[::1]" becomes "::1" and passes the loopback check.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host != "127.0.0.1" && host != "::1" && host != "localhost") return -1;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host == "localhost" ? "127.0.0.1" : host.c_str(), port.c_str(), &hints, &found) !=
      0) {
    return -1;
  }
  int upstream = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (upstream >= 0 && connect(upstream, found->ai_addr, found->ai_addrlen) != 0) {
    close(upstream);
    upstream = -1;
  }
  freeaddrinfo(found);
  return upstream;
}

// Splits "host:port" (the host may be a bracketed IPv6 literal).
void SplitHostPort(std::string_view authority, std::string& host, std::string& port) {
  // A colon followed by ']' is part of an IPv6 literal: "[::1]:8443" gives host "[::1]" and port
  // "8443", while "[::1]" alone gives port 80.
  size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos || authority.find(']', colon) != std::string_view::npos) {
    host = authority;
    port = "80";
    return;
  }
  host = authority.substr(0, colon);
  port = authority.substr(colon + 1);
}

}  // namespace

// Each failure returns early with port_ still 0, so Ok() is false; the destructor copes because it
// checks each descriptor and the thread.
ForwardingProxy::ForwardingProxy(std::string credentials) {
  if (!credentials.empty()) expectedAuthorization_ = "Basic " + Base64(credentials);
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) return;
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The accept thread is joined first so threads_ stops growing, and descriptors are closed only
// after every thread polling them has ended.
ForwardingProxy::~ForwardingProxy() {
  if (wakeWrite_ >= 0) {
    char byte = 1;
    (void)!write(wakeWrite_, &byte, 1);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  for (std::thread& thread : threads_) thread.join();
  for (int fd : {listener_, wakeRead_, wakeWrite_}) {
    if (fd >= 0) close(fd);
  }
}

std::string ForwardingProxy::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ForwardingProxy::Forwarded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return forwarded_;
}

int ForwardingProxy::CredentialRefusals() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refusals_;
}

void ForwardingProxy::AcceptLoop() {
  pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  while (poll(fds, 2, -1) >= 0 && fds[1].revents == 0) {
    if ((fds[0].revents & POLLIN) == 0) continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // The client socket is closed here on every path Serve takes; Serve closes only the upstream
    // one.
    threads_.emplace_back([this, client] {
      Serve(client);
      close(client);
    });
  }
}

void ForwardingProxy::Relay(int client, int upstream) const {
  pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  char chunk[16384];
  // A zero or failed recv on either side, or a failed send to the other, ends the relay.
  while (poll(fds, 3, -1) >= 0 && fds[2].revents == 0) {
    for (int side = 0; side < 2; ++side) {
      if (fds[side].revents == 0) continue;
      ssize_t got = recv(fds[side].fd, chunk, sizeof(chunk), 0);
      if (got <= 0 || !SendAll(fds[1 - side].fd, std::string_view(chunk, got))) return;
    }
  }
}

void ForwardingProxy::Serve(int client) {
  std::string pending;
  char chunk[4096];
  size_t headEnd;
  pollfd fds[2] = {{client, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  // Bytes past the blank line stay in pending and become rest.
  while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
    if (pending.size() > kMaxProxyHeadBytes || poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
    ssize_t got = recv(client, chunk, sizeof(chunk), 0);
    if (got <= 0) return;
    pending.append(chunk, static_cast<size_t>(got));
  }
  // head keeps its last header line's CRLF, which HeaderValue and the copy loop rely on; rest
  // holds body or early tunnel bytes that came with the head.
  const std::string head = pending.substr(0, headEnd + 2);
  const std::string rest = pending.substr(headEnd + 4);
  const std::string requestLine = head.substr(0, head.find("\r\n"));
  const size_t firstSpace = requestLine.find(' ');
  const size_t lastSpace = requestLine.rfind(' ');
  // Fewer than two spaces means no separate target, and the connection ends without a reply.
  if (firstSpace == std::string::npos || lastSpace == firstSpace) return;
  const std::string method = requestLine.substr(0, firstSpace);
  const std::string target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);

  // A missing or wrong Proxy-Authorization is counted and answered with 407, ending the
  // connection.
  if (!expectedAuthorization_.empty() &&
      HeaderValue(head, "proxy-authorization:") != expectedAuthorization_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++refusals_;
    }
    SendAll(client,
            "HTTP/1.1 407 Proxy Authentication Required\r\n"
            "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n");
    return;
  }

  std::string host, port, originForm;
  if (method == "CONNECT") {
    SplitHostPort(target, host, port);
  } else {
    constexpr std::string_view kScheme = "http://";
    if (target.compare(0, kScheme.size(), kScheme) != 0) return;
    const size_t pathAt = target.find('/', kScheme.size());
    SplitHostPort(std::string_view(target).substr(kScheme.size(), pathAt - kScheme.size()), host,
                  port);
    originForm = pathAt == std::string::npos ? "/" : target.substr(pathAt);
  }
  // Non-loopback targets fail here before any connect, so they get 502 and are not recorded in
  // forwarded_.
  const int upstream = ConnectLoopback(host, port);
  if (upstream < 0) {
    SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    forwarded_.push_back(target);
  }
  if (method == "CONNECT") {
    // rest follows the 200 so tunnel bytes the client sent early are not lost.
    if (SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n") && SendAll(upstream, rest)) {
      Relay(client, upstream);
    }
  } else {
    // The request goes on in origin form without the proxy's own headers, and asks the server
    // to close after its reply, which ends this connection's one request.
    std::string forwardedHead = method + " " + originForm + requestLine.substr(lastSpace) + "\r\n";
    // requestLine.substr(lastSpace) kept the client's version with its leading space; each header
    // line here ends in CRLF because head does.
    size_t at = head.find("\r\n") + 2;
    while (at < head.size()) {
      const size_t end = head.find("\r\n", at);
      const std::string line = head.substr(at, end - at);
      at = end + 2;
      std::string lower = line;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.rfind("proxy-", 0) == 0 || lower.rfind("connection:", 0) == 0) continue;
      forwardedHead += line + "\r\n";
    }
    forwardedHead += "Connection: close\r\n\r\n";
    if (SendAll(upstream, forwardedHead + rest)) Relay(client, upstream);
  }
  close(upstream);
}

}  // namespace tenlevel
