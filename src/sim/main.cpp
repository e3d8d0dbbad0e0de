// tenlevel-sim: the simulated market data service. See sim_args.h for the command line.

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <random>

#include "program/program_options.h"
#include "record/recording_kind.h"
#include "settings/settings.h"
#include "sim/replay.h"
#include "sim/replies.h"
#include "sim/sim_args.h"
#include "sim/sim_server.h"
#include "sim/store_replay.h"

namespace {

// The replay of args.replayPath, or nullptr after saying on stderr why it cannot be replayed.
std::shared_ptr<tenlevel::ReplayResponder> OpenReplay(const tenlevel::SimArgs& args,
                                                      const tenlevel::Settings& settings) {
  using namespace tenlevel;
  // Old schema versions only produce a notice; the replay still opens, through OpenRecordingSource
  // below.
  std::string error;
  const record::RecordingKind kind = record::ReadRecordingKind(args.replayPath, error);
  if (kind == record::RecordingKind::kVersion1 || kind == record::RecordingKind::kVersion2) {
    std::fprintf(stderr,
                 "tenlevel-sim: %s is a recording of schema version %d: it is read through a "
                 "converted copy (tenlevel-cli record --upgrade converts it for good)\n",
                 args.replayPath.c_str(), kind == record::RecordingKind::kVersion1 ? 1 : 2);
  }
  std::unique_ptr<Recording> recording =
      OpenRecordingSource(args.replayPath, args.replayDay, settings, error);
  // On failure the message left in `error` is what stderr shows.
  if (!recording) {
    std::fprintf(stderr, "tenlevel-sim: %s\n", error.c_str());
    return nullptr;
  }
  ReplayOptions options;
  options.startMs = args.replayAtMs;
  options.speed = args.replaySpeed;
  return std::make_shared<ReplayResponder>(std::move(recording), std::move(options));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tenlevel;
  const SimArgsResult parsed = ParseSimArgs(argc, argv);
  // An exit code set by the parser ends the run: code 0 prints its output to stdout, any other
  // code to stderr.
  if (parsed.exit) {
    std::fputs(parsed.output.c_str(), *parsed.exit == 0 ? stdout : stderr);
    return *parsed.exit;
  }
  const SimArgs& args = parsed.args;
  const SettingsLoad load = ReadSettings(args.configFile);
  // ReportSettings writes its findings to std::cerr; true ends the run with kUsageExit before any
  // thread starts.
  if (ReportSettings(load, "tenlevel-sim", std::cerr)) return kUsageExit;
  const Settings& settings = load.settings;
  // The error names the file given with the option, or the default config path when none was
  // given.
  if (settings.accessKey.empty()) {
    std::fprintf(stderr,
                 "tenlevel-sim: the access key is empty; set TENLEVEL_ACCESS_KEY or "
                 "access_key in %s\n",
                 args.configFile.empty() ? ConfigFilePath().c_str() : args.configFile.c_str());
    return 1;
  }

  // Every thread started from here on inherits the blocked signals; main waits for them below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This must come before server.Start: a thread created with these signals unblocked could
  // receive them and die by the default action, without Stop ever running.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::shared_ptr<ReplayResponder> replay;
  // Without a path no replay is opened and options.responder stays empty; OpenReplay has already
  // explained any failure.
  if (!args.replayPath.empty() && !(replay = OpenReplay(args, settings))) return 1;

  // The seed in use is printed in the listening line below.
  const uint64_t seed = args.seed ? *args.seed : std::random_device{}();
  SimServerOptions options;
  options.responder = replay;
  options.accessKey = settings.accessKey;
  options.seed = seed;
  options.frozen = args.frozen;
  options.startMs = args.startMs.value_or(kHistoryMs);
  options.latency = std::chrono::milliseconds(args.latencyMs);
  options.latencyJitter = std::chrono::milliseconds(args.latencyJitterMs);
  options.quoteLimit = args.quoteLimit;
  // With quiet set, `log` stays unset. Each line goes out in a single fwrite with its newline.
  if (!args.quiet) {
    options.log = [](std::string_view line) {
      std::string text(line);
      text.push_back('\n');
      std::fwrite(text.data(), 1, text.size(), stderr);
    };
  }
  SimServer server(std::move(options));
  // A negative port means nothing is listening, so the run ends with 1.
  const int port = server.Start(args.host, args.port);
  if (port < 0) {
    std::fprintf(stderr, "tenlevel-sim: cannot listen on %s:%d\n", args.host.c_str(), args.port);
    return 1;
  }
  // The replay banner shows the recorded day, where the replay starts and the span the recording
  // covers.
  if (replay) {
    const Recording& recording = replay->recording();
    std::fprintf(stderr,
                 "tenlevel-sim: listening on %s:%d (replaying %s from %s at speed %g; "
                 "recorded from %s to %s)\n",
                 args.host.c_str(), port, recording.Day().c_str(),
                 DayClock(replay->MomentMs(), false).c_str(), args.replaySpeed,
                 DayClock(recording.FirstMomentMs(), false).c_str(),
                 DayClock(recording.LastMomentMs(), false).c_str());
  } else {
    std::fprintf(stderr, "tenlevel-sim: listening on %s:%d (seed %llu%s)\n", args.host.c_str(),
                 port, static_cast<unsigned long long>(seed), args.frozen ? ", frozen" : "");
  }
  int signal = 0;
  // Main blocks here until SIGINT or SIGTERM arrives. Stop then shuts the server down before main
  // returns 0.
  sigwait(&stopSignals, &signal);
  std::fprintf(stderr, "tenlevel-sim: stopping\n");
  server.Stop();
  return 0;
}
