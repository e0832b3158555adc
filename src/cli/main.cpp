// glintmend-cli: the batch conversion for scripts, with the window's options.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliReporter.h"
#include "cli/CliSignals.h"
#include "cli/CliSpots.h"
#include "cli/DetectCommand.h"
#include "conversion/BatchConversion.h"
#include "conversion/ConversionParameters.h"
#include "core/repair/Parameter.h"
#include "core/repair/SpotFile.h"
#include "language/Catalogue.h"
#include "language/MessageText.h"
#include "settings/CommandLineOptions.h"
#include "settings/ParameterControls.h"

namespace {

enum TExitStatus { kDone = 0, kFailed = 1, kUsage = 2, kJpgSaveFailed = 3 };

// What was printed must have arrived: a failure is the run's failure.
// A write that failed before (a text longer than the buffer) left its
// reason in errno.
int FlushStandardOutput() {
  const int earlier = errno;
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kDone;
  const int error = errno ? errno : earlier ? earlier : EIO;
  std::fprintf(stderr, "glintmend-cli: %s\n", glintmend::TStandardOutputError(error).what());
  return kFailed;
}

int UsageFailure(const std::string& error) {
  std::fprintf(stderr, "glintmend-cli: %s\nTry 'glintmend-cli --help'.\n", error.c_str());
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace glintmend;
  const TCliArguments arguments = ParseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.action) {
    case TCliArguments::TAction::Help:
      errno = 0;
      std::fputs(CliUsage().c_str(), stdout);
      return FlushStandardOutput();
    case TCliArguments::TAction::Version:
      std::puts("glintmend-cli " GLINTMEND_VERSION);
      return FlushStandardOutput();
    case TCliArguments::TAction::UsageError:
      return UsageFailure(arguments.error);
    case TCliArguments::TAction::Run:
      break;
  }
  // Errors in the user's language; the program's own lines are English.
  const std::unique_ptr<QTranslator> catalogue = LoadCatalogue(ChooseLanguage(ProcessLanguageEnvironment()));
  auto messageText = [&](const std::exception& error) { return MessageText(error, catalogue.get()).toStdString(); };
  const unsigned cpus = AvailableCpus();
  if (arguments.jobs) {
    const std::string warning = JobsWarning(arguments.jobs, cpus);
    if (!warning.empty()) std::fprintf(stderr, "glintmend-cli: warning: %s\n", warning.c_str());
  }
  // Each worker holds a whole photo: never more of them than files.
  const unsigned jobs = WorkersFor(arguments.jobs ? arguments.jobs : cpus, arguments.files.size());
  if (arguments.detect)
    return RunDetectCommand(arguments.files, stdout, stderr, jobs, messageText, arguments.verbose);

  // Every spot file is read before anything is written.
  std::vector<TSpot> spots;
  try {
    spots = CollectSpots(arguments.spots);
  } catch (const ESpotFileError& error) {
    return UsageFailure(error.what());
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
  parameters.SetSpots(std::move(spots));
  const TCliStreams streams{::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1, arguments.null,
                            arguments.summary};
  TCliReporter reporter(stdout, stderr, streams, messageText);
  // The rules pass over these in silence; the command line says so.
  for (const std::string& warning : IgnoredOptionWarnings(
           arguments.options, {x.Position(), y.Position(), w.Position(), q.Position(), saveTypeIndex}))
    reporter.Warning(warning);

  TBatchOptions options;
  options.lossless = arguments.lossless;
  options.keepMetadata = arguments.keepMetadata;
  options.outputDir = arguments.outputDir;
  options.skipDone = arguments.skipDone;
  options.keepGoing = arguments.keepGoing;
  TWorkGate gate;
  int status = kDone;
  std::string outputError;  // stdout failed: said after the progress line is gone
  const auto finish = [&](bool interrupted) {
    reporter.Finish(interrupted);
    if (!outputError.empty()) std::fprintf(stderr, "glintmend-cli: %s\n", outputError.c_str());
  };
  {
    TInterruptSignals interrupts(gate);
    try {
      RunParallelBatch(arguments.files, parameters, reporter, jobs, options, &gate);
    } catch (const TStandardOutputError& error) {
      outputError = error.what();
      status = kFailed;
    } catch (const std::exception& error) {
      reporter.Failed(error);
      status = kFailed;
    }
    if (interrupts.Received() != 0) {
      // What was in flight is dropped; what was named stays, whole.
      finish(true);
      return 128 + interrupts.Received();
    }
  }
  finish(false);
  if (status != kDone) return status;
  if (reporter.EntryFailures() > 0) return kFailed;
  return reporter.JpgSaveErrors() > 0 ? kJpgSaveFailed : kDone;
}
