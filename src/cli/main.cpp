// tenlevel-cli: the terminal client.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // The program name is dropped; only the arguments reach RunCli.
  std::vector<std::string> args(argv + 1, argv + argc);
  tenlevel::CliOptions options;
  options.stdoutIsTerminal = isatty(STDOUT_FILENO) != 0;
  // Only NO_COLOR's presence matters, whatever its value; with the terminal checks it decides
  // colour and progress output.
  options.noColorEnv = std::getenv("NO_COLOR") != nullptr;
  options.stderrIsTerminal = isatty(STDERR_FILENO) != 0;
  return tenlevel::RunCli(args, tenlevel::ReadSettings, options, std::cout, std::cerr);
}
