// glintmend-cli: the batch conversion for scripts, with the window's options.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliReporter.h"
#include "conversion/BatchConversion.h"
#include "conversion/ConversionParameters.h"
#include "conversion/ParallelBatch.h"
#include "core/Parameter.h"
#include "settings/CommandLineOptions.h"
#include "settings/ParameterControls.h"

namespace {

enum TExitStatus { kDone = 0, kFailed = 1, kUsage = 2, kJpgSaveFailed = 3 };

}  // namespace

int main(int argc, char** argv) {
  using namespace glintmend;
  const TCliArguments arguments = ParseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.action) {
    case TCliArguments::TAction::Help:
      std::fputs(CliUsage().c_str(), stdout);
      return kDone;
    case TCliArguments::TAction::Version:
      std::puts("glintmend-cli " GLINTMEND_VERSION);
      return kDone;
    case TCliArguments::TAction::UsageError:
      std::fprintf(stderr, "glintmend-cli: %s\nTry 'glintmend-cli --help'.\n",
                   arguments.error.c_str());
      return kUsage;
    case TCliArguments::TAction::Run:
      break;
  }

  TSpinParameter x(kRangeX.min, kRangeX.max, kRangeX.initial);
  TSpinParameter y(kRangeY.min, kRangeY.max, kRangeY.initial);
  TSpinParameter w(kRangeW.min, kRangeW.max, kRangeW.initial);
  TSpinParameter q(kRangeQ.min, kRangeQ.max, kRangeQ.initial);
  int saveTypeIndex = 0;
  TParameterControls controls{x, y, w, q, [&] { return saveTypeIndex; },
                              [&](int index) { saveTypeIndex = index == 0 || index == 1 ? index : -1; }};
  ApplyCommandLineOptions(arguments.options, controls);

  TSpinConversionParameters parameters(x, y, w, q, [&] { return saveTypeIndex; });
  TCliReporter reporter(stdout, stderr, ::isatty(STDERR_FILENO) == 1);
  const unsigned jobs = arguments.jobs ? arguments.jobs : AvailableCpus();
  try {
    if (jobs == 1) RunBatch(arguments.files, parameters, reporter);
    else RunParallelBatch(arguments.files, parameters, reporter, jobs);
  } catch (const std::exception& error) {
    reporter.Failed(error);
    return kFailed;
  }
  reporter.Finish();
  return reporter.JpgSaveErrors() > 0 ? kJpgSaveFailed : kDone;
}
