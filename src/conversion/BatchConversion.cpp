#include "conversion/BatchConversion.h"

#include <sched.h>
#include <sys/stat.h>

#include <map>
#include <string_view>

#include "conversion/BatchEntry.h"
#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/files/OutputNames.h"

namespace glintmend {

unsigned AvailableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? unsigned(count) : 1;
}

TBatchParameters ReadBatchParameters(TConversionParameters& live, const TBatchOptions& options) {
  TBatchParameters parameters;
  parameters.saveType = SaveTypeFromIndex(live.SaveTypeIndex());
  parameters.spots = SpotsToRepair(live);
  parameters.quality = live.Q();
  parameters.options = options;
  return parameters;
}

namespace {

// True for a source that an earlier entry of this batch may write: outputs
// end in "_" and their extension, and a link may point at one.
bool MayBeAnOutput(const std::string& source) {
  for (const std::string_view suffix : {"_.bmp", "_.jpg"})
    if (source.size() >= suffix.size() && source.compare(source.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  struct stat st;
  return ::lstat(source.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// skipDone: the names a fresh run into an empty output place would give,
// in list order, each skipped source taking none; a source that is the
// output of another listed source is skipped (and then takes no name, which
// may move the names after it: the plan is made again until it holds).
struct TDonePlan {
  std::vector<std::string> names;     // empty for a skipped source
  std::vector<std::string> doneAs;    // the name, when it is there already
  std::vector<std::string> outputOf;  // the source this one is the output of
};

TDonePlan PlanDone(const std::vector<std::string>& files, const TBatchParameters& parameters) {
  const std::size_t count = files.size();
  TDonePlan plan{std::vector<std::string>(count), std::vector<std::string>(count), std::vector<std::string>(count)};
  std::vector<bool> exists(count);
  for (std::size_t i = 0; i < count; ++i) exists[i] = FileExists(files[i]);
  for (std::size_t round = 0; round <= count; ++round) {
    std::map<std::string, std::size_t> taken;  // full path of a name: its source
    for (std::size_t i = 0; i < count; ++i) {
      plan.names[i].clear();
      if (!exists[i] || !plan.outputOf[i].empty()) continue;
      const TConversionPlan conversion =
          PlanConversion(SourceFormat(files[i]), parameters.saveType, parameters.options.lossless);
      std::string name = FirstOutputName(files[i], conversion, parameters.options.outputDir);
      while (taken.count(FullPath(name))) name = NextSaveName(name);
      taken.emplace(FullPath(name), i);
      plan.names[i] = std::move(name);
    }
    bool changed = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!plan.outputOf[i].empty() || !exists[i]) continue;
      const auto of = taken.find(FullPath(files[i]));
      if (of == taken.end() || of->second == i) continue;
      plan.outputOf[i] = files[of->second];
      changed = true;
    }
    if (!changed) break;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (!plan.names[i].empty() && FileExists(plan.names[i])) plan.doneAs[i] = plan.names[i];
  return plan;
}

}  // namespace

bool RunParallelBatch(const std::vector<std::string>& files, const TBatchParameters& parameters,
                      TBatchObserver& observer, unsigned jobs, TWorkGate* gate) {
  if (files.empty()) return true;
  if (jobs == 0) jobs = 1;
  if (jobs > files.size()) jobs = unsigned(files.size());
  const TBatchOptions& options = parameters.options;
  const TDonePlan done = options.skipDone ? PlanDone(files, parameters) : TDonePlan{};

  // Memory kept from file to file (a batch of like photos reuses it): each
  // worker's and each slot's prepared entry.
  std::vector<TEntryBuffers> workerBuffers(jobs);
  std::vector<TPreparedEntry> slots(std::size_t(jobs) + 1);

  TOrderedWork work;
  work.afterEarlier = [&](std::size_t entry) { return MayBeAnOutput(files[entry]); };
  // Step 1, on a worker (one job: on this thread): the entry is read,
  // decoded, repaired and encoded.
  work.prepare = [&](std::size_t entry, std::size_t slot, unsigned worker,
                     const std::function<void()>& checkpoint) {
    TPreparedEntry& prepared = slots[slot];
    prepared.skipped = !FileExists(files[entry]);
    prepared.doneAs = options.skipDone ? done.doneAs[entry] : std::string();
    prepared.outputOf = options.skipDone ? done.outputOf[entry] : std::string();
    if (!prepared.skipped && prepared.doneAs.empty() && prepared.outputOf.empty())
      PrepareEntry(files[entry], parameters, workerBuffers[worker], prepared, checkpoint);
  };
  work.begin = [&](std::size_t entry) { observer.Progress(entry, files.size(), files[entry]); };
  // Step 2, on this thread in list order: the output is named and written.
  // keepGoing: an error of the entry's own (reading, decoding, writing) is
  // told and the batch goes on; anything else (a cancel, no memory, the
  // observer's own failure) still ends it.
  work.commit = [&](std::size_t entry, std::size_t slot, std::exception_ptr prepareError) {
    TPreparedEntry& prepared = slots[slot];
    try {
      if (prepareError) std::rethrow_exception(prepareError);
      CommitEntry(files[entry], prepared, parameters, observer, options.skipDone ? done.names[entry] : std::string());
    } catch (const Exception& error) {
      prepared.streamed.reset();
      if (!options.keepGoing) throw;
      observer.EntryFailed(files[entry], error);
    }
  };
  return RunOrderedWork(files.size(), jobs, work, gate);
}

bool RunParallelBatch(const std::vector<std::string>& files, TConversionParameters& live,
                      TBatchObserver& observer, unsigned jobs, const TBatchOptions& options, TWorkGate* gate) {
  return RunParallelBatch(files, ReadBatchParameters(live, options), observer, jobs, gate);
}

}  // namespace glintmend
