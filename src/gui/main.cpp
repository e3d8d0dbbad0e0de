// tenlevel: the window.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "runtime/workers.h"
#include "program/program_options.h"
#include "gui/dialogs.h"
#include "gui/main_window.h"
#include "gui/start_up.h"

namespace {

const char* const kDescription =
    "The stock-market data service in a window: type a six-digit code and press a query button.\n"
    "Qt's own options (such as -platform) are passed on to Qt.";

const char* const kExitStatus =
    "  0  the window was closed\n"
    "  2  usage error: a command line or a setting that can't be used\n";

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer before Qt starts, so they need no display.
  std::string configFile;
  CLI::App line(kDescription, "tenlevel");
  line.allow_extras();
  tenlevel::AddProgramOptions(line, configFile, kExitStatus);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto exit = tenlevel::ParseProgramLine(line, args, std::cout, std::cerr)) return *exit;

  QApplication app(argc, argv);
  const tenlevel::SettingsLoad load = tenlevel::ReadSettings(configFile);
  if (!load.diagnostics.empty()) {
    tenlevel::ReportSettings(load, "tenlevel", std::cerr);
    tenlevel::SettingsBox(load)->exec();
    if (load.HasErrors()) return tenlevel::kUsageExit;
  }
  auto* window = tenlevel::StartMainWindow(app, load.settings);
  int rc = app.exec();

  // Workers were asked to stop when the window closed. Those still blocked are not joined: the
  // process ends without running destructors they might race with.
  if (!tenlevel::ProgramWorkers().WaitIdle(std::chrono::milliseconds(300))) {
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  delete window;
  return rc;
}
