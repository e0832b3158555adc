#include "conversion/BatchConversion.h"

#include <sched.h>
#include <sys/stat.h>

#include <string_view>

#include "conversion/BatchEntry.h"
#include "core/files/FileIO.h"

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

}  // namespace

bool RunParallelBatch(const std::vector<std::string>& files, const TBatchParameters& parameters,
                      TBatchObserver& observer, unsigned jobs, TWorkGate* gate) {
  if (files.empty()) return true;
  if (jobs == 0) jobs = 1;
  if (jobs > files.size()) jobs = unsigned(files.size());
  // Only one job names its outputs in list order while it decodes: a JPEG
  // source to BMP may then go straight into its file.
  const bool streamBmpAtCommit = jobs == 1;

  // Memory kept from file to file (a batch of like photos reuses it): each
  // worker's, each slot's prepared entry, and the committing thread's.
  std::vector<TEntryBuffers> workerBuffers(jobs);
  std::vector<TPreparedEntry> slots(std::size_t(jobs) + 1);
  TEntryBuffers commitBuffers;

  TOrderedWork work;
  work.afterEarlier = [&](std::size_t entry) { return MayBeAnOutput(files[entry]); };
  // Step 1, on a worker: the entry is read, decoded, repaired and encoded.
  work.prepare = [&](std::size_t entry, std::size_t slot, unsigned worker,
                     const std::function<void()>& checkpoint) {
    TPreparedEntry& prepared = slots[slot];
    prepared.skipped = !FileExists(files[entry]);
    if (!prepared.skipped)
      PrepareEntry(files[entry], parameters, streamBmpAtCommit, workerBuffers[worker], prepared, checkpoint);
  };
  work.begin = [&](std::size_t entry) { observer.Progress(entry, files.size(), files[entry]); };
  // Step 2, on this thread in list order: the output is named and written.
  work.commit = [&](std::size_t entry, std::size_t slot, std::exception_ptr prepareError) {
    if (prepareError) std::rethrow_exception(prepareError);
    CommitEntry(files[entry], slots[slot], parameters, commitBuffers, observer);
  };
  return RunOrderedWork(files.size(), jobs, work, gate);
}

bool RunParallelBatch(const std::vector<std::string>& files, TConversionParameters& live,
                      TBatchObserver& observer, unsigned jobs, const TBatchOptions& options, TWorkGate* gate) {
  return RunParallelBatch(files, ReadBatchParameters(live, options), observer, jobs, gate);
}

}  // namespace glintmend
