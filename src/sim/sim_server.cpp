#include "sim/sim_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "sim/access_log.h"
#include "sim/growing_task_queue.h"
#include "sim/service.h"

namespace tenlevel {
namespace {

constexpr size_t kMinThreads = 8;
constexpr size_t kKeepAliveRequests = 10000;
constexpr time_t kKeepAliveSeconds = 5;
constexpr time_t kReadSeconds = 5;
constexpr time_t kWriteSeconds = 5;
constexpr const char* kTextType = "text/plain; charset=GBK";

// What the handlers learned about the request being served on this thread, for its log line.
// cpp-httplib runs a request from routing to logging on one thread.
struct RequestNote {
  std::chrono::steady_clock::time_point start;
  bool started = false;
  std::string kind;
  std::string code;
};
thread_local RequestNote requestNote;

// cpp-httplib 0.11.4 listens with a backlog of 5: a burst of new connections (a hundred clients
// starting at once) overflows the accept queue, and the dropped ones wait seconds for SYN retries.
// Listening again on the bound socket widens the queue.
class WideBacklogServer : public httplib::Server {
 public:
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

class MarketResponder : public Responder {
 public:
  MarketResponder(uint64_t seed, ElapsedClock clock, int32_t startMs)
      : market_(seed, std::move(clock), startMs) {}
  SimReply AnswerData(std::string_view accessKey, std::string_view body) override {
    return AnswerDataRequest(market_, accessKey, body);
  }
  std::string AnswerQuotes(std::string_view symbols) override {
    return AnswerQuoteList(market_, symbols);
  }

 private:
  Market market_;
};

std::shared_ptr<Responder> ResponderFor(const SimServerOptions& options) {
  if (options.responder) return options.responder;
  return std::make_shared<MarketResponder>(options.seed,
                                           options.clock    ? options.clock
                                           : options.frozen ? FrozenClock()
                                                            : WallClock(),
                                           options.startMs);
}

}  // namespace

struct SimServer::Impl {
  explicit Impl(SimServerOptions opts)
      : options(std::move(opts)), responder(ResponderFor(options)) {}

  void Configure();

  SimServerOptions options;
  std::shared_ptr<Responder> responder;
  WideBacklogServer server;
  std::thread thread;
  std::atomic<bool> finished{false};
  bool started = false;
};

void SimServer::Impl::Configure() {
  const size_t maxThreads = options.maxThreads;
  server.new_task_queue = [maxThreads] { return new GrowingTaskQueue(kMinThreads, maxThreads); };
  server.set_keep_alive_max_count(kKeepAliveRequests);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_read_timeout(kReadSeconds, 0);
  server.set_write_timeout(kWriteSeconds, 0);
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxRequestBody);
  // SO_REUSEADDR only (the library's default adds SO_REUSEPORT): a second instance on a busy port
  // must fail to bind instead of silently sharing it.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestNote = RequestNote{std::chrono::steady_clock::now(), true, "", ""};
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Post("/", [this](const httplib::Request& request, httplib::Response& response) {
    SimReply reply = responder->AnswerData(options.accessKey, request.body);
    requestNote.kind = reply.kind;
    requestNote.code = reply.code;
    response.status = reply.status;
    response.set_content(std::move(reply.body), kTextType);
  });
  server.Get(R"(/list=(.*))", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string symbols = request.matches[1];
    requestNote.kind = "list";
    requestNote.code = symbols;
    response.set_content(responder->AnswerQuotes(symbols), "application/javascript; charset=GBK");
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty()) response.set_content(HttpErrorText(response.status), kTextType);
  });
  if (options.log) {
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
      long long micros = -1;
      if (requestNote.started) {
        micros = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now() - requestNote.start)
                     .count();
      }
      options.log(FormatAccessLine(request.method, requestNote.kind, requestNote.code,
                                   response.status, micros));
      requestNote = RequestNote{};
    });
  }
}

SimServer::SimServer(SimServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->Configure();
}

SimServer::~SimServer() { Stop(); }

int SimServer::Start(const std::string& host, int port) {
  if (impl_->started) return -1;
  std::signal(SIGPIPE, SIG_IGN);
  const int bound = port == 0 ? impl_->server.bind_to_any_port(host)
                              : (impl_->server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) return -1;
  impl_->server.WidenBacklog();
  impl_->started = true;
  impl_->thread = std::thread([impl = impl_.get()] {
    impl->server.listen_after_bind();
    impl->finished = true;
  });
  // Stop() only takes effect once the accept loop runs.
  while (!impl_->server.is_running() && !impl_->finished) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return bound;
}

void SimServer::Stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

}  // namespace tenlevel
