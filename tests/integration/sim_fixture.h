#pragma once
// An in-process tenlevel-sim on a loopback port the OS chooses, frozen, with settings that point
// the client at it for both the data service and the quote host. It keeps the service's access log,
// so tests can count the requests that reached it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "sim/sim_server.h"

namespace tenlevel {

class SimFixture : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "IntegrationKey017";

  void SetUp() override {
    SimServerOptions options;
    options.accessKey = kKey;
    options.seed = 1;
    options.frozen = true;
    options.log = [this](std::string_view line) {
      std::lock_guard lock(logMutex_);
      accessLog_.emplace_back(line);
      logged_.notify_all();
    };
    server_ = std::make_unique<SimServer>(options);
    port_ = server_->Start("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    settings_.serviceUrl = "http://127.0.0.1:" + std::to_string(port_) + "/";
    settings_.accessKey = kKey;
    settings_.quoteHost = "127.0.0.1:" + std::to_string(port_);
  }

  void TearDown() override { server_->Stop(); }

  // The access-log lines ("GET list sh600123,sz000001 200 41us") in the order logged, once there
  // are at least `count` or 5 s have passed: the service logs a request after its reply has gone
  // out, so the client can be through before the line is written.
  std::vector<std::string> AccessLog(size_t count) {
    std::unique_lock lock(logMutex_);
    logged_.wait_for(lock, std::chrono::seconds(5), [&] { return accessLog_.size() >= count; });
    return accessLog_;
  }

  std::unique_ptr<SimServer> server_;
  int port_ = 0;
  Settings settings_;

 private:
  std::mutex logMutex_;
  std::condition_variable logged_;
  std::vector<std::string> accessLog_;
};

}  // namespace tenlevel
