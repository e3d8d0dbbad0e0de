/*
 * A small HTTP/1.1 server on loopback for tests. The constructor binds a listener on a
 * kernel-chosen port and starts AcceptLoop, which gives each connection its own thread running
 * Serve: read a request, record it under mutex_ and wake waiters, ask the handler for a reply and
 * send it, possibly with a fault, until the connection closes. Every blocking wait polls the
 * socket together with a wake pipe, and the destructor writes one byte to that pipe so that all
 * threads return and can be joined. RefusingPort is a bound socket that never listens, so
 * connections to its port are refused.
 */
#include "support/fixture_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tenlevel {
namespace {

// A head larger than 1 MiB or a declared body above 64 MiB ends the connection without a reply.
constexpr size_t kMaxHeadBytes = 1u << 20;
constexpr size_t kMaxBodyBytes = 64u << 20;
// Size of each chunk in an endless chunked body.
constexpr size_t kChunkBytes = 64u << 10;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Any code not listed here is sent with the word Status as its phrase.
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// Splits a request head (without its blank line) into `request`; false when it is malformed.
bool ParseHead(std::string_view head, FixtureRequest& request) {
  // The request line splits at its first and last space, so a target with spaces survives: "GET /a
  // b HTTP/1.1" gives target "/a b". A line with one space or none is rejected.
  size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  size_t firstSpace = requestLine.find(' ');
  size_t lastSpace = requestLine.rfind(' ');
  if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return false;
  request.method = requestLine.substr(0, firstSpace);
  request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  request.version = requestLine.substr(lastSpace + 1);
  // A head with only a request line has no headers.
  if (lineEnd == std::string_view::npos) return true;

  request.headerText = head.substr(lineEnd + 2);
  std::string_view rest = request.headerText;
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    size_t colon = line.find(':');
    // Every header line needs a colon; the name is kept as sent and the value is trimmed of blanks
    // at both ends.
    if (colon == std::string_view::npos) return false;
    request.headers.emplace_back(line.substr(0, colon), TrimBlanks(line.substr(colon + 1)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
  }
  return true;
}

}  // namespace

// Case-insensitive, and the first match wins; an absent header and an empty value both give "".
std::string FixtureRequest::Header(std::string_view name) const {
  for (const auto& [headerName, value] : headers) {
    if (EqualsIgnoringCase(headerName, name)) return value;
  }
  return {};
}

FixtureServer::FixtureServer(Handler handler, Loopback loopback)
    : handler_(std::move(handler)), loopback_(loopback) {
  int wake[2];
  // The wake pipe comes first, so that every later wait can be interrupted; on any failure below
  // the constructor returns without setting port_ or starting the accept thread.
  if (pipe2(wake, O_CLOEXEC) != 0) return;
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];

  const bool ipv6 = loopback == Loopback::kIpv6;
  // Non-blocking: accept, recv and send never block, and all waiting goes through WaitFor.
  listener_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  sockaddr_storage address{};
  socklen_t length = 0;
  if (ipv6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    length = sizeof(sockaddr_in6);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(sockaddr_in);
  }
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  // Started last, once the listener and the pipe are ready, since the loop uses both.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FixtureServer::~FixtureServer() {
  if (wakeWrite_ >= 0) {
    // Nothing reads the pipe, so one byte leaves it readable for good, and every WaitFor and Drip
    // in every thread returns.
    char byte = 1;
    (void)!write(wakeWrite_, &byte, 1);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  // The accept loop has ended, so the list no longer grows.
  for (std::thread& thread : connectionThreads_) thread.join();
  // The sockets and the pipe close only after all threads are gone, since those threads poll the
  // pipe until they end.
  for (int fd : {listener_, wakeRead_, wakeWrite_}) {
    if (fd >= 0) close(fd);
  }
}

std::string FixtureServer::BaseUrl() const {
  const char* host = loopback_ == Loopback::kIpv6 ? "[::1]" : "127.0.0.1";
  return "http://" + std::string(host) + ":" + std::to_string(port_) + "/";
}

std::vector<FixtureRequest> FixtureServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t FixtureServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

int FixtureServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

bool FixtureServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // With a predicate, wait_for returns false only when the limit passes with fewer than `count`
  // requests recorded; the count includes requests seen before this call.
  return requestArrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool FixtureServer::WaitFor(int socket, short events) const {
  // No timeout: only the socket's readiness or the wake pipe ends the wait.
  pollfd fds[2] = {{socket, events, 0}, {wakeRead_, POLLIN, 0}};
  while (true) {
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // The server is stopping or poll failed: false, so the caller gives up.
    if (ready < 0 || fds[1].revents != 0) return false;
    // A hang-up or error also counts as ready, so the recv or send that follows sees it and fails.
    if (fds[0].revents & (events | POLLHUP | POLLERR)) return true;
  }
}

bool FixtureServer::SendAll(int socket, std::string_view bytes) const {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer give an error instead of a SIGPIPE that would end the test
    // program.
    ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitFor(socket, POLLOUT)) return false;
    } else {
      return false;
    }
  }
  return true;
}

void FixtureServer::AcceptLoop() {
  while (WaitFor(listener_, POLLIN)) {
    int socket = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // A failed accept, e.g. when the client has already gone, just waits for the next connection.
    if (socket < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Connections are numbered from 1 in the order they are accepted, and each request records its
    // number.
    int connection = ++connections_;
    connectionThreads_.emplace_back([this, socket, connection] {
      Serve(socket, connection);
      // The thread owns the socket and closes it once Serve returns, however Serve ends.
      close(socket);
    });
  }
}

// Reads one request from `pending` plus what arrives; false when the client left, the request is
// malformed or too large, or the server stops.
bool FixtureServer::ReadRequest(int socket, std::string& pending, FixtureRequest& request) const {
  // One recv appended to `pending`; false on end of stream, a socket error or the server stopping.
  auto fill = [&]() {
    char chunk[16384];
    while (true) {
      ssize_t got = recv(socket, chunk, sizeof(chunk), 0);
      if (got > 0) {
        pending.append(chunk, static_cast<size_t>(got));
        return true;
      }
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (!WaitFor(socket, POLLIN)) return false;
        continue;
      }
      return false;
    }
  };
  size_t headEnd;
  while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
    // The size check runs before each read, so a head can pass 1 MiB by at most one read before it
    // is refused.
    if (pending.size() > kMaxHeadBytes || !fill()) return false;
    // A method is upper-case letters: anything else (a TLS handshake, say) is no request, and is
    // answered as a plain HTTP server answers it.
    if (pending[0] < 'A' || pending[0] > 'Z') {
      // The 400 reply is sent once and its result ignored; shutting the write side then lets the
      // client see the end.
      SendAll(socket, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      shutdown(socket, SHUT_WR);
      return false;
    }
  }
  if (!ParseHead(std::string_view(pending).substr(0, headEnd), request)) return false;
  // Only the head and its blank line are consumed; bytes after them stay in `pending` as the body
  // or as the next pipelined request.
  pending.erase(0, headEnd + 4);

  std::string lengthText = request.Header("Content-Length");
  // Without Content-Length the body is empty.
  size_t length = lengthText.empty() ? 0 : std::strtoull(lengthText.c_str(), nullptr, 10);
  if (length > kMaxBodyBytes) return false;
  while (pending.size() < length) {
    if (!fill()) return false;
  }
  request.body = pending.substr(0, length);
  pending.erase(0, length);
  return true;
}

void FixtureServer::Drip(int socket, std::chrono::milliseconds interval) const {
  // poll returns 0 on each timeout, so one byte "x" goes out per interval until the wake pipe
  // fires or a send fails.
  pollfd wake = {wakeRead_, POLLIN, 0};
  while (poll(&wake, 1, static_cast<int>(interval.count())) == 0 && SendAll(socket, "x")) {
  }
}

void FixtureServer::WaitForClientToLeave(int socket) const {
  char chunk[4096];
  // Reads and drops whatever the client sends until it closes, a socket error occurs or the server
  // stops.
  while (WaitFor(socket, POLLIN)) {
    ssize_t got = recv(socket, chunk, sizeof(chunk), 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
  }
}

void FixtureServer::SendChunksForever(int socket, std::string_view bytes) const {
  // An empty body becomes "x"; doubling and then cutting gives exactly 64 KiB, e.g. "1|2," doubles
  // 14 times to 65536 bytes, with the hex size line "10000".
  std::string data(bytes.empty() ? std::string_view("x") : bytes);
  while (data.size() < kChunkBytes) data += data;
  data.resize(kChunkBytes);
  char size[32];
  std::snprintf(size, sizeof(size), "%zx\r\n", data.size());
  std::string chunk = size + data + "\r\n";
  // The same chunk is repeated until a send fails or the server stops; the closing zero-length
  // chunk never comes.
  while (SendAll(socket, chunk)) {
  }
}

// Sends the reply; says how the connection goes on.
FixtureServer::Ending FixtureServer::SendReply(int socket, const FixtureRequest& request,
                                               const FixtureReply& reply) const {
  // A raw reply is sent as it stands, with nothing added, and the connection then closes.
  if (!reply.raw.empty()) {
    SendAll(socket, reply.raw);
    return Ending::kClose;
  }
  const FixtureFault fault = reply.fault;
  if (fault == FixtureFault::kSilence) {
    WaitForClientToLeave(socket);
    return Ending::kClose;
  }
  // These replies carry no Content-Length, so only the connection closing marks their end.
  bool lengthless =
      reply.lengthless || fault == FixtureFault::kDrip || fault == FixtureFault::kEndlessChunked;
  // The connection is kept only for a plain reply to an HTTP/1.1 request that did not ask to
  // close.
  bool keepAlive = !reply.close && !lengthless && fault == FixtureFault::kNone &&
                   request.version == "HTTP/1.1" &&
                   !EqualsIgnoringCase(request.Header("Connection"), "close");
  std::string head =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
  for (const std::string& line : reply.headerLines) head += line + "\r\n";
  if (!lengthless) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  if (fault == FixtureFault::kEndlessChunked) head += "Transfer-Encoding: chunked\r\n";
  if (!keepAlive) head += "Connection: close\r\n";
  head += "\r\n";
  switch (fault) {
    case FixtureFault::kDrip:
      if (SendAll(socket, head)) Drip(socket, reply.dripInterval);
      return Ending::kClose;
    case FixtureFault::kStallAfterHead:
      if (SendAll(socket, head)) WaitForClientToLeave(socket);
      return Ending::kClose;
    case FixtureFault::kTruncate:
    case FixtureFault::kResetMidBody:
      // The head plus the first half of the body, e.g. 4 of the default 9 bytes, while
      // Content-Length announces all 9.
      SendAll(socket, head + reply.body.substr(0, reply.body.size() / 2));
      return fault == FixtureFault::kTruncate ? Ending::kClose : Ending::kReset;
    case FixtureFault::kEndlessChunked:
      if (SendAll(socket, head)) SendChunksForever(socket, reply.body);
      return Ending::kClose;
    default:
      break;
  }
  // One write for head and body: a body sent after the head waits (Nagle) for the client's delayed
  // acknowledgement, some 40 ms per request on a kept-alive connection.
  if (request.method != "HEAD") head += reply.body;
  // A HEAD reply carries the body's Content-Length but no body; a failed send always closes the
  // connection.
  return SendAll(socket, head) && keepAlive ? Ending::kKeepAlive : Ending::kClose;
}

void FixtureServer::Serve(int socket, int connection) {
  std::string pending;
  while (true) {
    FixtureRequest request;
    request.connection = connection;
    if (!ReadRequest(socket, pending, request)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request is recorded and waiters are woken before the handler runs, so a test sees it
      // even while a fault reply is still going on.
      requests_.push_back(request);
    }
    requestArrived_.notify_all();
    // With no handler, a default FixtureReply is sent.
    FixtureReply reply = handler_ ? handler_(request) : FixtureReply();
    Ending ending = SendReply(socket, request, reply);
    if (ending == Ending::kReset) {
      // A zero linger time makes the close that follows send a reset instead of a FIN.
      linger abort = {1, 0};
      // Serve returns at once, and the close in the connection thread then resets the connection.
      setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
      return;
    }
    if (ending == Ending::kClose) {
      // Let the client read everything before the connection goes away.
      shutdown(socket, SHUT_WR);
      return;
    }
  }
}

RefusingPort::RefusingPort() {
  // Bound to a kernel-chosen loopback port but never listening, so connections to it are refused
  // while the bound socket keeps the port from being handed to another socket.
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port_ = ntohs(address.sin_port);
  }
}

RefusingPort::~RefusingPort() {
  if (socket_ >= 0) close(socket_);
}

std::string RefusingPort::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

}  // namespace tenlevel
