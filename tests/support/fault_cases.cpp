/*
 * Builds the list of server faults and the endpoint that plays one. Each case pairs a name with a
 * handler that FixtureServer calls for each request, plus the outcome the client should show. A
 * case without a handler is served by a RefusingPort instead, so its connection is refused;
 * FaultyEndpoint holds one of the two and forwards Ok and Port to it.
 */
#include "support/fault_cases.h"

namespace tenlevel {
namespace {

using namespace std::chrono_literals;

// A reply carrying `fault` and `body`; the default body gives the truncate and reset cases
// something to cut in half.
FixtureReply Fault(FixtureFault fault, std::string body = "1,2,3|4,5") {
  FixtureReply reply;
  reply.fault = fault;
  reply.body = std::move(body);
  return reply;
}

}  // namespace

std::vector<FaultCase> FaultCases() {
  using Request = const FixtureRequest&;
  std::vector<FaultCase> cases;
  cases.push_back({"ConnectionRefused", {}});
  cases.push_back({"AcceptThenSilence", [](Request) { return Fault(FixtureFault::kSilence); }});
  cases.push_back(
      {"HeadersThenStall", [](Request) { return Fault(FixtureFault::kStallAfterHead); }});
  // One byte each second with no Content-Length, sent until the client leaves or the server stops.
  cases.push_back({"DripOneBytePerSecond", [](Request) {
                     FixtureReply reply = Fault(FixtureFault::kDrip);
                     reply.dripInterval = 1000ms;
                     return reply;
                   }});
  cases.push_back({"TruncatedBody", [](Request) { return Fault(FixtureFault::kTruncate); }});
  cases.push_back({"ResetMidBody", [](Request) { return Fault(FixtureFault::kResetMidBody); }});
  // One byte past kMaxReplyBytes, announced through Content-Length.
  cases.push_back({"BodyOverTheCap", [](Request) {
                     return Fault(FixtureFault::kNone, std::string(kMaxReplyBytes + 1, ','));
                   }});
  cases.push_back({"UnannouncedBodyOverTheCap", [](Request) {
                     FixtureReply reply =
                         Fault(FixtureFault::kNone, std::string(kMaxReplyBytes + 1, '|'));
                     // Without Content-Length the client learns the size only by reading, and the
                     // server closes after the body.
                     reply.lengthless = true;
                     return reply;
                   }});
  cases.push_back(
      {"EndlessChunkedBody", [](Request) { return Fault(FixtureFault::kEndlessChunked, "1|2,"); }});
  cases.push_back({"RedirectLoop", [](Request) {
                     FixtureReply reply;
                     // Every request, the redirected one included, gets the same 302 with an empty
                     // body, so following it never ends.
                     reply.status = 302;
                     reply.headerLines = {"Location: /again"};
                     return reply;
                   }});
  cases.push_back({"MalformedStatusLine", [](Request) {
                     FixtureReply reply;
                     // Sent byte for byte as written; the status code holds letters, not digits.
                     reply.raw = "HTTP/1.1 2OO OK\r\nContent-Length: 5\r\n\r\n1|2,3";
                     return reply;
                   }});
  // The explicit length of 6 keeps the leading zero byte and the bytes after it; this case keeps
  // the default outcome kFails.
  cases.push_back({"BodyStartingWithAZeroByte",
                   [](Request) { return Fault(FixtureFault::kNone, std::string("\0a|b,c", 6)); }});
  // The text ends at the zero byte; what follows it never reaches a display.
  cases.push_back({"BodyWithAZeroByte",
                   [](Request) { return Fault(FixtureFault::kNone, std::string("zz\0a|b,c", 8)); },
                   FaultOutcome::kShowsText, "zz"});
  // The same bytes are expected back unchanged, so text that is not valid GBK still reaches the
  // display.
  cases.push_back({"BytesThatAreNotGbk",
                   [](Request) { return Fault(FixtureFault::kNone, "\x81\x20\xff\xfe\x80|\xff,"); },
                   FaultOutcome::kShowsText, "\x81\x20\xff\xfe\x80|\xff,"});
  // A status is not a failure: the body is what the service said, as with its own error texts.
  cases.push_back({"Status500WithABody",
                   [](Request) {
                     FixtureReply reply = Fault(FixtureFault::kNone, "server error");
                     reply.status = 500;
                     return reply;
                   },
                   FaultOutcome::kShowsText, "server error"});
  return cases;
}

// An empty handler selects the refusing port; otherwise the fixture server runs the handler for
// every request.
FaultyEndpoint::FaultyEndpoint(const FaultCase& fault) {
  if (fault.reply) {
    server_ = std::make_unique<FixtureServer>(fault.reply);
  } else {
    refusing_ = std::make_unique<RefusingPort>();
  }
}

// One of the two members is set, chosen in the constructor.
bool FaultyEndpoint::Ok() const { return server_ ? server_->Ok() : refusing_->Ok(); }

int FaultyEndpoint::Port() const { return server_ ? server_->Port() : refusing_->Port(); }

std::string FaultyEndpoint::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(Port()) + "/";
}

std::string FaultyEndpoint::HostWithPort() const { return "127.0.0.1:" + std::to_string(Port()); }

}  // namespace tenlevel
