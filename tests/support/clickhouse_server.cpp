/*
 * Runs a private clickhouse-server for tests. Start makes a temporary folder, picks three loopback
 * ports and calls Launch, which writes config.xml into that folder, forks and execs the server,
 * then polls it with SELECT 1 over HTTP until it answers, exits or the minute passes. Start tries
 * Launch up to three times on fresh ports, while Restart reuses the same ports and folder so the
 * data carries over. Stop and Kill act only while pid_ holds a child and then reset it to -1, so
 * each may be called more than once, and the destructor relies on that. Query and Answer open a
 * new HTTP client on httpPort_ for every call.
 */
#include "support/clickhouse_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace tenlevel {
namespace {

// Launch attempts per Start, each on a newly picked set of ports.
constexpr int kStartTries = 3;
// How long Launch polls for the first answer before it stops the child and gives up.
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kStopLimit = std::chrono::seconds(10);
// Pause between polls, both while waiting for the answer and while waiting for the child to exit.
constexpr auto kPollStep = std::chrono::milliseconds(100);

// The path of clickhouse-server: on PATH, else where Debian's package puts it. "" when missing.
std::string ServerBinary() {
  std::vector<std::string> folders = {"/usr/sbin", "/usr/bin"};
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    // Splits PATH at each colon; the `<=` lets a trailing empty entry through, e.g. "/a:" gives
    // "/a" and "", and empty entries are skipped in the search below.
    for (size_t at = 0; at <= list.size();) {
      size_t end = list.find(':', at);
      if (end == std::string::npos) end = list.size();
      // Each PATH folder goes in front of the list, so PATH folders are searched before the two
      // fixed ones.
      folders.insert(folders.begin(), list.substr(at, end - at));
      at = end + 1;
    }
  }
  for (const std::string& folder : folders) {
    const std::string candidate = folder + "/clickhouse-server";
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Three ports free on 127.0.0.1 now: each socket is held until all are picked, so they differ.
bool FreePorts(int (&ports)[3]) {
  int sockets[3] = {-1, -1, -1};
  bool ok = true;
  // Binding port 0 lets the kernel choose; the loop stops at the first failed socket, bind or
  // getsockname call.
  for (int i = 0; i < 3 && ok; ++i) {
    sockets[i] = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ok = sockets[i] >= 0 &&
         bind(sockets[i], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
         getsockname(sockets[i], reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ports[i] = ntohs(address.sin_port);
  }
  // The sockets close only here, after all three are bound, so the kernel cannot give the same
  // port twice; from now on the ports are free but not reserved until the server binds them.
  for (int socketFd : sockets) {
    if (socketFd >= 0) close(socketFd);
  }
  return ok;
}

// A client for the default database over HTTP on `port`; the parse error text is not used.
record::ClickHouseClient ClientOf(int port) {
  std::string ignored;
  return record::ClickHouseClient(
      *record::ParseClickHouseUrl("clickhouse://127.0.0.1:" + std::to_string(port) + "/default",
                                  ignored),
      {});
}

}  // namespace

ClickHouseServer::~ClickHouseServer() {
  Stop();
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

bool ClickHouseServer::Start(std::string& error) {
  // mkdtemp replaces the trailing XXXXXX in place, so the folder name is unique under the system
  // temporary folder.
  std::string folder = (std::filesystem::temp_directory_path() / "tenlevel-clickhouse-XXXXXX");
  if (mkdtemp(folder.data()) == nullptr) {
    error = "cannot make a temporary folder";
    return false;
  }
  // Kept for the whole life of the object: every Launch, Restart included, writes into it, and the
  // destructor removes it.
  dir_ = folder;
  for (int attempt = 0; attempt < kStartTries; ++attempt) {
    int ports[3];
    if (!FreePorts(ports)) {
      error = "no free port on 127.0.0.1";
      return false;
    }
    httpPort_ = ports[0];
    tcpPort_ = ports[1];
    interserverPort_ = ports[2];
    // A failed Launch leaves no child running, so the next attempt can fork again; `error` holds
    // the reason of the last attempt.
    if (Launch(error)) return true;
  }
  return false;
}

bool ClickHouseServer::Launch(std::string& error) {
  const std::string binary = ServerBinary();
  if (binary.empty()) {
    error = "clickhouse-server is not installed (scripts/deps installs it)";
    return false;
  }
  const std::string dir = dir_.string();
  const std::string config = dir + "/config.xml";
  // The configuration is rewritten on every Launch with the current ports, so a Restart finds the
  // same values; data, tmp and user files all live under the folder.
  std::ofstream(config) << "<yandex>\n"
                        << "  <logger><level>warning</level><console>1</console></logger>\n"
                        << "  <http_port>" << httpPort_ << "</http_port>\n"
                        << "  <tcp_port>" << tcpPort_ << "</tcp_port>\n"
                        << "  <interserver_http_port>" << interserverPort_
                        << "</interserver_http_port>\n"
                        << "  <listen_host>127.0.0.1</listen_host>\n"
                        << "  <path>" << dir << "/data/</path>\n"
                        << "  <tmp_path>" << dir << "/tmp/</tmp_path>\n"
                        << "  <user_files_path>" << dir << "/files/</user_files_path>\n"
                        << "  <users_config>/etc/clickhouse-server/users.xml</users_config>\n"
                        << "  <default_profile>default</default_profile>\n"
                        << "  <default_database>default</default_database>\n"
                        << "  <mark_cache_size>5368709</mark_cache_size>\n"
                        << "</yandex>\n";
  const std::string configOption = "--config-file=" + config;
  const std::string log = dir + "/server.log";
  // After fork both processes run on; the child branch below never returns to the caller.
  pid_ = fork();
  if (pid_ < 0) {
    error = "cannot fork";
    return false;
  }
  if (pid_ == 0) {
    // The child: its output to the log, in a folder of its own; it ends with the test program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Any failure before exec ends the child with status 127, which the parent's waitpid below
    // notices as an early exit.
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) _exit(127);
    if (chdir(dir.c_str()) != 0) _exit(127);
    // execl only returns when it fails.
    execl(binary.c_str(), binary.c_str(), configOption.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string reply;
    // While the server is still starting the connection fails and so does this query; only a reply
    // of exactly "1\n" counts as up.
    if (Query("SELECT 1", reply, error) && reply == "1\n") return true;
    int status = 0;
    // WNOHANG checks without blocking whether the child has already ended; if so, its log, cut to
    // 2000 characters, becomes the error.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      std::ifstream in(log);
      error = "clickhouse-server ended at its start: " +
              std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 2000);
      return false;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  error = "clickhouse-server did not answer within 60 s";
  // The unresponsive child is stopped, so the next attempt starts with no server running.
  Stop();
  return false;
}

void ClickHouseServer::Stop() {
  if (pid_ <= 0) return;
  // SIGTERM first gives the server time to shut down; after ten seconds it gets SIGKILL and is
  // reaped with a blocking wait.
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  pid_ = -1;
}

void ClickHouseServer::Kill() {
  if (pid_ <= 0) return;
  // No grace period: the child is killed and reaped at once, leaving its data folder as the kill
  // found it.
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool ClickHouseServer::Restart(std::string& error) {
  // Stop does nothing after Kill, since pid_ is already -1.
  Stop();
  return Launch(error);
}

std::string ClickHouseServer::StoreUrl(const std::string& database) const {
  return "clickhouse://127.0.0.1:" + std::to_string(httpPort_) + "/" + database;
}

bool ClickHouseServer::Query(const std::string& sql, std::string& reply, std::string& error) {
  record::ClickHouseClient client = ClientOf(httpPort_);
  return client.Run(sql, "", reply, error);
}

// Drops only one trailing newline, e.g. "1\n" becomes "1" and "a\nb\n" becomes "a\nb".
std::string ClickHouseServer::Answer(const std::string& sql) {
  std::string reply;
  std::string error;
  if (!Query(sql, reply, error)) {
    // ADD_FAILURE records a non-fatal test failure, so the test goes on with the empty answer.
    ADD_FAILURE() << sql << ": " << error;
    return "";
  }
  if (!reply.empty() && reply.back() == '\n') reply.pop_back();
  return reply;
}

}  // namespace tenlevel
