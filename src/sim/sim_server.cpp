#include "sim/sim_server.h"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <csignal>
#include <exception>
#include <thread>
#include <vector>

#include "sim/http_session.h"
#include "sim/service.h"

namespace tenlevel {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// Connections over the bound being answered 503 at once (each for at most a second); past these a
// new connection is closed unanswered, so that a flood costs no more files.
constexpr size_t kMaxRefusing = 256;
// Files the process holds besides the connections: the listening socket, the I/O threads' event
// descriptors, the standard streams, a replayed recording.
constexpr rlim_t kSpareFiles = 64;
// Pending connections the kernel may queue: a burst of clients starting at once waits there
// instead of being dropped and retried seconds later. The kernel caps it at net.core.somaxconn.
constexpr int kListenBacklog = 4096;
// After accept fails (out of files, for one), the next try waits this long instead of spinning.
constexpr std::chrono::milliseconds kAcceptRetry{50};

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

// Raises the open-file soft limit to `wanted`, or as far as the hard limit allows; never lowers
// it. Returns the soft limit then in force (RLIM_INFINITY when unknown).
rlim_t RaiseOpenFileLimit(rlim_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return RLIM_INFINITY;
  if (limit.rlim_cur >= wanted) return limit.rlim_cur;
  const rlim_t raised =
      limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  const rlim_t before = limit.rlim_cur;
  limit.rlim_cur = raised;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0 ? raised : before;
}

// Binds and listens on the first address `host` resolves to; false when none can be used.
bool Listen(tcp::acceptor& acceptor, asio::io_context& context, const std::string& host,
            int port) {
  tcp::resolver resolver(context);
  error_code error;
  const auto addresses = resolver.resolve(
      host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, error);
  if (error) return false;
  for (const auto& address : addresses) {
    error_code ignored;
    acceptor.close(ignored);
    // SO_REUSEADDR only (no SO_REUSEPORT): a restart binds at once over connections in TIME_WAIT,
    // while a second instance on a busy port fails instead of silently sharing it.
    if (!acceptor.open(address.endpoint().protocol(), error) &&
        !acceptor.set_option(tcp::acceptor::reuse_address(true), error) &&
        !acceptor.bind(address.endpoint(), error) && !acceptor.listen(kListenBacklog, error)) {
      return true;
    }
  }
  acceptor.close(error);
  return false;
}

}  // namespace

struct SimServer::Impl {
  explicit Impl(SimServerOptions options) : shared(options, ResponderFor(options)) {}

  void Accept();
  void Admit(tcp::socket socket, IoWorker& worker);

  ServerShared shared;
  // The first worker's thread also accepts.
  std::vector<std::unique_ptr<IoWorker>> workers;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> retryTimer;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  std::vector<std::thread> threads;
  size_t nextWorker = 0;
  bool started = false;
};

// New connections go to the workers in turn; each stays on its worker's thread.
void SimServer::Impl::Accept() {
  IoWorker& worker = *workers[nextWorker++ % workers.size()];
  acceptor->async_accept(worker.context, [this, &worker](error_code error, tcp::socket socket) {
    if (!acceptor->is_open()) return;
    if (error) {
      retryTimer->expires_after(kAcceptRetry);
      retryTimer->async_wait([this](error_code waitError) {
        if (!waitError && acceptor->is_open()) Accept();
      });
      return;
    }
    Admit(std::move(socket), worker);
    Accept();
  });
}

void SimServer::Impl::Admit(tcp::socket socket, IoWorker& worker) {
  // Only this thread counts connections in, so the check and the count agree.
  const bool admitted = shared.served.load() < shared.options.maxConnections;
  if (admitted) {
    ++shared.served;
  } else if (shared.refusing.load() < kMaxRefusing) {
    ++shared.refusing;
  } else {
    return;  // closed with `socket`
  }
  asio::post(worker.context, [this, &worker, socket = std::move(socket), admitted]() mutable {
    std::make_shared<HttpSession>(std::move(socket), shared, worker, admitted)->Start();
  });
}

SimServer::SimServer(SimServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

SimServer::~SimServer() { Stop(); }

int SimServer::Start(const std::string& host, int port) {
  Impl& s = *impl_;
  if (s.started) return -1;
  s.started = true;
  std::signal(SIGPIPE, SIG_IGN);
  // Where the hard limit leaves fewer files, fewer connections are served, so that the next ones
  // are still answered 503 instead of waiting in the kernel's queue for a file.
  size_t& connections = s.shared.options.maxConnections;
  const rlim_t reserved = kMaxRefusing + kSpareFiles;
  const rlim_t files = RaiseOpenFileLimit(static_cast<rlim_t>(connections) + reserved);
  if (files != RLIM_INFINITY) {
    connections = std::min<rlim_t>(connections, files > reserved ? files - reserved : 1);
  }
  const unsigned count =
      std::clamp(std::thread::hardware_concurrency(), kMinIoThreads, kMaxIoThreads);
  for (unsigned i = 0; i < count; ++i) {
    s.workers.push_back(std::make_unique<IoWorker>(s.shared.options.seed + i));
  }
  asio::io_context& acceptContext = s.workers.front()->context;
  s.acceptor.emplace(acceptContext);
  s.retryTimer.emplace(acceptContext);
  if (!Listen(*s.acceptor, acceptContext, host, port)) return -1;
  error_code error;
  const int bound = s.acceptor->local_endpoint(error).port();
  if (error) return -1;
  s.Accept();
  for (const std::unique_ptr<IoWorker>& worker : s.workers) {
    s.keepRunning.push_back(asio::make_work_guard(worker->context));
    s.threads.emplace_back([&context = worker->context] {
      // A handler that throws (out of memory) loses its connection, never the server.
      for (;;) {
        try {
          context.run();
          return;
        } catch (const std::exception&) {
        }
      }
    });
  }
  return bound;
}

// The loops run until their work is done: the acceptor and every connection closed, and the
// handlers those closings cancel run (a written reply's log line among them).
void SimServer::Stop() {
  Impl& s = *impl_;
  if (s.threads.empty()) return;
  s.shared.stopping = true;
  asio::post(s.workers.front()->context, [&s] {
    error_code ignored;
    s.acceptor->close(ignored);
    s.retryTimer->cancel();
  });
  for (const std::unique_ptr<IoWorker>& worker : s.workers) {
    asio::post(worker->context, [&worker = *worker] {
      for (HttpSession* session : worker.sessions) session->Close();
    });
  }
  s.keepRunning.clear();
  for (std::thread& thread : s.threads) thread.join();
  s.threads.clear();
}

}  // namespace tenlevel
