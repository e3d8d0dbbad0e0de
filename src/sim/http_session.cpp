#include "sim/http_session.h"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "sim/access_log.h"
#include "sim/form.h"

namespace tenlevel {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

// A client's request line and headers take a few hundred bytes; the bound keeps a malformed or
// hostile one from growing the connection's buffer.
constexpr size_t kMaxHeaderBytes = 8 * 1024;
// What one read takes at most while waiting for a request's first byte or draining a closing
// connection.
constexpr size_t kReadChunk = 4096;
// A connection's input buffer holds at most one whole request and a read's worth of what follows
// it, so that pipelined or hostile input cannot grow it further.
constexpr size_t kMaxBuffered = kMaxHeaderBytes + kMaxRequestBody + kReadChunk;
// After a reply that closes the connection, what the client still sends (the rest of a refused
// request) is read and dropped for this long: closing with unread input would reset the
// connection, and the client could lose the reply before reading it.
constexpr std::chrono::milliseconds kLinger{1000};
constexpr const char* kTextType = "text/plain; charset=GBK";
constexpr const char* kQuoteType = "application/javascript; charset=GBK";
constexpr std::string_view kQuotePrefix = "/list=";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A malformed request (answered 400), as opposed to a connection that ended or failed.
bool IsProtocolError(error_code error) {
  static const error_code sample = http::make_error_code(http::error::bad_method);
  return error.category() == sample.category() && error != http::error::end_of_stream &&
         error != http::error::partial_message;
}

std::chrono::milliseconds ClampLatency(std::chrono::milliseconds value) {
  return std::clamp(value, std::chrono::milliseconds(0), std::chrono::milliseconds(kMaxLatencyMs));
}

}  // namespace

HttpSession::HttpSession(asio::ip::tcp::socket socket, ServerShared& shared, IoWorker& worker,
                         bool admitted)
    : socket_(std::move(socket)),
      shared_(shared),
      worker_(worker),
      admitted_(admitted),
      buffer_(kMaxBuffered),
      deadlineTimer_(worker.context),
      delayTimer_(worker.context) {}

HttpSession::~HttpSession() {
  worker_.sessions.erase(this);
  (admitted_ ? shared_.served : shared_.refusing).fetch_sub(1);
}

void HttpSession::Start() {
  if (shared_.stopping) {
    Close();
    return;
  }
  worker_.sessions.insert(this);
  error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  deadlineTimer_.expires_at(Clock::time_point::max());
  if (admitted_) {
    NextRequest();
  } else {
    Refuse(503);
  }
}

void HttpSession::Close() {
  if (closed_) return;
  closed_ = true;
  error_code ignored;
  socket_.close(ignored);
  deadlineTimer_.cancel();
  delayTimer_.cancel();
}

// The wait for a request's first byte is bounded by the idle time-out; the header deadline runs
// from there (at once when pipelined bytes are already buffered).
void HttpSession::NextRequest() {
  parser_.emplace();
  parser_->header_limit(kMaxHeaderBytes);
  parser_->body_limit(kMaxRequestBody);
  if (buffer_.size() > 0) {
    ReadHead();
    return;
  }
  SetDeadline(Clock::now() + shared_.options.idleTimeout);
  socket_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](error_code error, size_t size) {
                            if (error || self->closed_) {
                              self->Close();
                              return;
                            }
                            self->buffer_.commit(size);
                            self->ReadHead();
                          });
}

void HttpSession::ReadHead() {
  SetDeadline(Clock::now() + shared_.options.headerDeadline);
  http::async_read_header(socket_, buffer_, *parser_,
                          [self = shared_from_this()](error_code error, size_t) {
                            self->OnHead(error);
                          });
}

void HttpSession::OnHead(error_code error) {
  if (closed_) return;
  if (error) {
    OnRequest(error);
  } else if (parser_->is_done()) {
    OnRequest({});
  } else {
    ReadBody(false);
  }
}

// A client that waits for "100 Continue" before it sends the body gets it first.
void HttpSession::ReadBody(bool continueSent) {
  if (!continueSent &&
      boost::beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
    SetDeadline(Clock::now() + kWriteDeadline);
    asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                      [self = shared_from_this()](error_code error, size_t) {
                        if (error || self->closed_) {
                          self->Close();
                          return;
                        }
                        self->ReadBody(true);
                      });
    return;
  }
  SetDeadline(Clock::now() + shared_.options.bodyDeadline);
  http::async_read(socket_, buffer_, *parser_,
                   [self = shared_from_this()](error_code error, size_t) {
                     self->OnRequest(error);
                   });
}

void HttpSession::OnRequest(error_code error) {
  if (closed_) return;
  if (error == http::error::body_limit) {
    Refuse(413);
  } else if (IsProtocolError(error)) {
    Refuse(400);
  } else if (error) {
    Close();
  } else {
    Answer(parser_->get());
  }
}

void HttpSession::Answer(const Request& request) {
  start_ = Clock::now();
  version_ = request.version();
  method_.assign(request.method_string().data(), request.method_string().size());
  const http::verb verb = request.method();
  head_ = verb == http::verb::head;
  const std::string_view target(request.target().data(), request.target().size());
  const std::string_view path = target.substr(0, target.find('?'));
  const bool keepAlive =
      request.keep_alive() && requests_ + 1 < kKeepAliveRequests && !shared_.stopping;
  if (verb == http::verb::post && path == "/") {
    const std::string_view body = request.body();
    SimReply reply = shared_.responder->AnswerData(shared_.options.accessKey, body);
    kind_ = std::move(reply.kind);
    code_ = std::move(reply.code);
    Reply(reply.status, std::move(reply.body), kTextType, keepAlive);
  } else if ((verb == http::verb::get || head_) && path.starts_with(kQuotePrefix)) {
    kind_ = "list";
    code_ = UrlDecode(path.substr(kQuotePrefix.size()));
    if (shared_.options.quoteLimit && !shared_.quoteLimit.Admit(start_)) {
      Reply(429, "", nullptr, keepAlive);
    } else {
      Reply(200, shared_.responder->AnswerQuotes(code_), kQuoteType, keepAlive);
    }
  } else {
    kind_.clear();
    code_.clear();
    const int status = verb == http::verb::unknown ? 400 : 404;
    Reply(status, HttpErrorText(status), kTextType, keepAlive);
  }
  SendDelayed();
}

// A request that cannot be answered: the reply closes the connection.
void HttpSession::Refuse(int status) {
  start_ = Clock::now();
  head_ = false;
  method_.clear();
  if (parser_ && parser_->is_header_done()) {
    version_ = parser_->get().version();
    method_.assign(parser_->get().method_string().data(), parser_->get().method_string().size());
  }
  kind_.clear();
  code_.clear();
  Reply(status, HttpErrorText(status), kTextType, false);
  Send();
}

void HttpSession::Reply(int status, std::string body, const char* contentType, bool keepAlive) {
  response_ = Response();
  response_.version(version_);
  response_.result(static_cast<unsigned>(status));
  if (contentType != nullptr) response_.set(http::field::content_type, contentType);
  response_.content_length(body.size());
  if (!head_) response_.body() = std::move(body);
  response_.keep_alive(keepAlive);
}

void HttpSession::SendDelayed() {
  std::chrono::milliseconds delay = ClampLatency(shared_.options.latency);
  const std::chrono::milliseconds jitter = ClampLatency(shared_.options.latencyJitter);
  if (jitter.count() > 0) {
    std::uniform_int_distribution<long long> spread(0, jitter.count());
    delay += std::chrono::milliseconds(spread(worker_.random));
  }
  if (delay.count() == 0) {
    Send();
    return;
  }
  SetDeadline(Clock::now() + delay + kWriteDeadline);
  delayTimer_.expires_after(delay);
  delayTimer_.async_wait([self = shared_from_this()](error_code error) {
    if (error || self->closed_) return;
    self->Send();
  });
}

void HttpSession::Send() {
  SetDeadline(Clock::now() + kWriteDeadline);
  http::async_write(socket_, response_, [self = shared_from_this()](error_code error, size_t) {
    self->OnSent(error);
  });
}

// A reply written is logged, even when the connection was closed (Stop) while it completed.
void HttpSession::OnSent(error_code error) {
  if (error) {
    Close();
    return;
  }
  Log();
  ++requests_;
  if (closed_) return;
  if (response_.keep_alive()) {
    NextRequest();
  } else {
    Linger();
  }
}

void HttpSession::Linger() {
  error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  SetDeadline(Clock::now() + kLinger);
  Drain();
}

void HttpSession::Drain() {
  buffer_.clear();
  socket_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](error_code error, size_t) {
                            if (error || self->closed_) {
                              self->Close();
                              return;
                            }
                            self->Drain();
                          });
}

// One timer wait at a time stands for the deadline: moving the deadline later only changes
// deadline_ (the wait, on waking early, sleeps on), so a kept-alive connection's requests cost no
// timer operations; an earlier deadline re-arms it.
void HttpSession::SetDeadline(Clock::time_point deadline) {
  deadline_ = deadline;
  if (deadline < deadlineTimer_.expiry()) {
    deadlineTimer_.expires_at(deadline);
    WaitDeadline();
  }
}

void HttpSession::WaitDeadline() {
  deadlineTimer_.async_wait([self = shared_from_this()](error_code error) {
    if (!error) self->OnDeadline();
  });
}

void HttpSession::OnDeadline() {
  if (closed_) return;
  if (deadline_ <= Clock::now()) {
    Close();
    return;
  }
  deadlineTimer_.expires_at(deadline_);
  WaitDeadline();
}

void HttpSession::Log() {
  if (!shared_.options.log) return;
  const long long micros =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  shared_.options.log(FormatAccessLine(method_, kind_, code_,
                                       static_cast<int>(response_.result_int()), micros));
}

}  // namespace tenlevel
