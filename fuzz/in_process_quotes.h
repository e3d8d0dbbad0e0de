#pragma once
// Settings and a web transport that answer a tick fill's quote lookups in-process: each lookup
// goes through PublicQuoteLookup and ComWebRequest as in the program, but the installed transport
// answers it without a socket, so the fuzzer spends its time on the rows rather than the network.

#include <string>
#include <string_view>

#include "app/settings.h"
#include "web/web_transport.h"

namespace tenlevel {

// Answers the lookups of one input in turn with a whole quote line for the symbol asked, the
// empty line the endpoint gives an unknown symbol, and a refused connection, so that every input
// meets each kind of answer the same way. Single-threaded, like a fuzz program.
class InProcessQuotes final : public WebTransport {
 public:
  // Installs itself as the transport for the life of the process (fuzz programs keep it in a
  // static) and returns the settings whose lookups it answers.
  Settings Install() {
    SetWebTransport(this);
    Settings settings;
    settings.quoteUrl = "http://127.0.0.1:9/";
    return settings;
  }

  // Starts the turns again; call it at the start of every input.
  void Restart() { turn_ = 0; }

  TransportReply Carry(const TransportRequest& request) override {
    TransportReply reply;
    const size_t list = request.url.rfind("list=");
    const std::string_view symbol =
        list == std::string_view::npos ? std::string_view() : request.url.substr(list + 5);
    switch (turn_++ % 3) {
      case 0:
        reply.body = "var hq_str_" + std::string(symbol) + "=\"" + kLine + "\";\n";
        break;
      case 1:
        reply.body = "var hq_str_" + std::string(symbol) + "=\"\";\n";
        break;
      default:
        reply.outcome.failure = WebFailure::kConnectionRefused;
        return reply;
    }
    reply.outcome.status = 200;
    reply.complete = true;
    reply.headerLines = "Content-Type: text/plain";
    return reply;
  }

 private:
  // The fields after the symbol of a simulated quote line: name, open, previous close, price, ...
  static constexpr char kLine[] =
      "Fuzz,67.63,67.62,68.10,67.72,67.54,67.63,67.64,2850800,192753016,410800,67.63,782200,"
      "67.62,414700,67.61,310300,67.60,725300,67.59,179800,67.64,713100,67.65,289700,67.66,"
      "887700,67.67,383000,67.68,2024-01-02,10:00:00,00";

  unsigned turn_ = 0;
};

}  // namespace tenlevel
