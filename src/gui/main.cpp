// tenlevel: the window.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/settings.h"
#include "app/workers.h"
#include "cli/program_options.h"
#include "gui/main_window.h"
#include "gui/theme.h"
#include "web/web_request.h"

namespace {

const char* const kDescription =
    "The stock-market data service in a window: type a six-digit code and press a query button.\n"
    "Qt's own options (such as -platform) are passed on to Qt.";

const char* const kExitStatus =
    "  0  the window was closed\n"
    "  2  usage error: a command line or a setting that can't be used\n";

// Shows the settings' warnings and errors, which also went to stderr, in one message box.
void ShowDiagnostics(const tenlevel::SettingsLoad& load) {
  QString text;
  for (const auto& diagnostic : load.diagnostics) {
    text += QString::fromUtf8(diagnostic.text) + "\n";
  }
  if (load.HasErrors()) {
    QMessageBox::critical(nullptr, "tenlevel", "The settings can't be used:\n\n" + text);
  } else {
    QMessageBox::warning(nullptr, "tenlevel", text);
  }
}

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
  tenlevel::ApplyTheme(app);
  tenlevel::InstallTranslations(app);
  const tenlevel::SettingsLoad load = tenlevel::ReadSettings(configFile);
  if (!load.diagnostics.empty()) {
    tenlevel::ReportSettings(load, "tenlevel", std::cerr);
    ShowDiagnostics(load);
    if (load.HasErrors()) return tenlevel::kUsageExit;
  }
  tenlevel::InstallEventLoopHooks();
  const tenlevel::Settings& settings = load.settings;
  tenlevel::ApplyWebSettings(settings);

  auto* window = new tenlevel::MainWindow(settings);
  window->show();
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
