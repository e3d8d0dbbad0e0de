#pragma once
// One connection of the simulated service (Boost.Beast): reads its requests in order, pipelined
// ones included, answers each through the responder and writes the reply whole before it reads
// the next request. Every wait has a deadline from SimServerOptions. The server (sim_server.cpp)
// creates the sessions; nothing else uses this header.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>

#include "sim/rate_window.h"
#include "sim/service.h"
#include "sim/sim_server.h"

namespace tenlevel {

// What every connection of one server shares. `options` and `responder` are set before the first
// connection and then only read; the rest is thread-safe.
struct ServerShared {
  ServerShared(SimServerOptions opts, std::shared_ptr<Responder> answers)
      : options(std::move(opts)),
        responder(std::move(answers)),
        quoteLimit(options.quoteLimit.value_or(0)) {}

  SimServerOptions options;
  std::shared_ptr<Responder> responder;
  OneSecondLimit quoteLimit;         // used when options.quoteLimit is set
  std::atomic<size_t> served{0};     // open connections being served
  std::atomic<size_t> refusing{0};   // open connections being answered 503
  std::atomic<bool> stopping{false};
};

class HttpSession;

// One I/O thread's loop and what only that thread touches: the sessions it runs (so that Stop can
// close them) and the random numbers of the latency's jitter.
struct IoWorker {
  explicit IoWorker(uint64_t seed) : context(1), random(seed) {}

  boost::asio::io_context context;
  std::unordered_set<HttpSession*> sessions;
  std::mt19937_64 random;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // A connection accepted for `worker`'s thread; `admitted` false: it is over the connection bound
  // and is answered 503. Counts itself out of shared.served (or shared.refusing) when destroyed.
  // Create and use it on `worker`'s thread only; `shared` and `worker` outlive it.
  HttpSession(boost::asio::ip::tcp::socket socket, ServerShared& shared, IoWorker& worker,
              bool admitted);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Starts serving; the pending operations keep the session alive until it closes. Closes at once
  // when the server is stopping.
  void Start();

  // Closes the connection now; a reply not yet written is dropped. Idempotent.
  void Close();

 private:
  using Clock = std::chrono::steady_clock;
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  void NextRequest();
  void ReadHead();
  void OnHead(boost::system::error_code error);
  void ReadBody(bool continueSent);
  void OnRequest(boost::system::error_code error);
  void Answer(const Request& request);
  void Refuse(int status);
  void Reply(int status, std::string body, const char* contentType, bool keepAlive);
  void SendDelayed();
  void Send();
  void OnSent(boost::system::error_code error);
  void Linger();
  void Drain();
  void SetDeadline(Clock::time_point deadline);
  void WaitDeadline();
  void OnDeadline();
  void Log();

  boost::asio::ip::tcp::socket socket_;
  ServerShared& shared_;
  IoWorker& worker_;
  const bool admitted_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  Response response_;
  boost::asio::steady_timer deadlineTimer_;
  boost::asio::steady_timer delayTimer_;
  Clock::time_point deadline_ = Clock::time_point::max();
  size_t requests_ = 0;
  bool closed_ = false;
  // The request being answered: how to answer it, and what its log line shows.
  unsigned version_ = 11;
  bool head_ = false;
  std::string method_;
  std::string kind_;
  std::string code_;
  Clock::time_point start_;
};

}  // namespace tenlevel
