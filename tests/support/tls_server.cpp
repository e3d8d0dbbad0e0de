#include "support/tls_server.h"

#include <httplib.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tenlevel {
namespace {

// Runs the openssl commands that make a CA and a certificate it issues for 127.0.0.1 and ::1.
bool MakeCertificates(const std::string& directory) {
  // These extensions are applied when the CA signs the request in the third command, giving the
  // leaf both IP addresses and marking it a non-CA server certificate.
  std::ofstream(directory + "/leaf.ext") << "subjectAltName=IP:127.0.0.1,IP:::1\n"
                                            "basicConstraints=CA:FALSE\n"
                                            "keyUsage=critical,digitalSignature\n"
                                            "extendedKeyUsage=serverAuth\n";
  const std::string in = "cd '" + directory + "' && ";
  const std::string curve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  const std::string quiet = " >/dev/null 2>&1";
  // Each command first changes into the directory, so its files land there, and discards its
  // output.
  const std::string commands[] = {
      in + "openssl req -x509" + curve +
          " -days 2 -subj /CN=tenlevel-test-ca -addext basicConstraints=critical,CA:TRUE"
          " -addext keyUsage=critical,keyCertSign -keyout ca.key -out ca.pem" +
          quiet,
      in + "openssl req" + curve + " -subj /CN=127.0.0.1 -keyout key.pem -out leaf.csr" + quiet,
      in +
          "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
          " -extfile leaf.ext -out cert.pem" +
          quiet,
  };
  for (const std::string& command : commands) {
    // The commands run in order, and the first non-zero exit fails the whole setup.
    if (std::system(command.c_str()) != 0) return false;
  }
  return true;
}

}  // namespace

TlsServer::TlsServer(Handler handler) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tenlevel-tls-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  directory_ = pattern;
  if (!MakeCertificates(directory_)) return;
  server_ = std::make_unique<httplib::SSLServer>((directory_ + "/cert.pem").c_str(),
                                                 (directory_ + "/key.pem").c_str());
  if (!server_->is_valid()) return;
  auto answer = [this, handler = std::move(handler)](const httplib::Request& request,
                                                     httplib::Response& response) {
    // Atomic because httplib may call this on several threads at once.
    ++requests_;
    TlsReply reply = handler(request.target);
    response.status = reply.status;
    if (!reply.location.empty()) response.set_header("Location", reply.location);
    response.set_content(reply.body, "text/plain");
  };
  // ".*" matches every path, so one lambda answers all GET and POST targets.
  server_->Get(".*", answer);
  server_->Post(".*", answer);
  port_ = server_->bind_to_any_port("127.0.0.1");
  // The listen thread starts only after a successful bind, and the destructor stops and joins only
  // when it started.
  if (port_ > 0) thread_ = std::thread([this] { server_->listen_after_bind(); });
}

TlsServer::~TlsServer() {
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
  if (!directory_.empty()) std::filesystem::remove_all(directory_);
}

std::string TlsServer::Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string TlsServer::CaFile() const { return directory_ + "/ca.pem"; }

}  // namespace tenlevel
