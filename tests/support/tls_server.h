#pragma once
// TlsServer: an https server on 127.0.0.1 for tests, with a certificate issued by a throwaway test
// CA for the names 127.0.0.1 and ::1 (not "localhost": that name is the wrong one on purpose).
//
// The CA, the key and the certificate are made with the openssl command in a temporary folder that
// the server removes again. Clients trust it only when given CaFile().

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace tenlevel {

// What a TlsServer answers.
struct TlsReply {
  std::string body;
  int status = 200;
  std::string location = {};  // sent as a Location header when not empty
};

class TlsServer {
 public:
  // The reply to a GET or POST of `target` (path and query as sent). Called on the server's
  // threads; must be thread-safe.
  using Handler = std::function<TlsReply(const std::string& target)>;

  // Makes the CA and the certificate, then listens at a port the OS chooses. Check Ok().
  explicit TlsServer(Handler handler);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  bool Ok() const { return port_ > 0; }
  int Port() const { return port_; }
  // "https://127.0.0.1:PORT/".
  std::string Url() const;
  // The test CA's certificate (PEM).
  std::string CaFile() const;
  // Requests answered so far. Thread-safe.
  int RequestCount() const { return requests_; }

 private:
  std::string directory_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace tenlevel
