/*
 * Runs a conversion batch over RunOrderedWork: workers prepare each existing file into a slot
 * using their own buffers, and the calling thread reports progress and commits outputs in list
 * order. Sources that may be earlier entries' outputs are prepared only after those entries
 * commit.
 */
#include "conversion/ParallelBatch.h"

#include <sched.h>
#include <sys/stat.h>

#include <string_view>

#include "conversion/BatchEntry.h"
#include "core/files/FileIO.h"

namespace glintmend {

unsigned AvailableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity mask cannot be read, one CPU is assumed.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? unsigned(count) : 1;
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

bool RunParallelBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
                      TBatchObserver& observer, unsigned jobs, const TBatchOptions& options, TWorkGate* gate) {
  if (files.empty()) return true;
  if (jobs == 0) jobs = 1;
  // There are never more workers than files; a jobs of 0 is first raised to 1.
  if (jobs > files.size()) jobs = unsigned(files.size());
  // The parameters are read once here, on the calling thread, into fixed, which all workers share.
  TFixedConversionParameters fixed(parameters);
  const bool jpeg = SaveTypeFromIndex(fixed.SaveTypeIndex()) == TSaveType::Jpeg;

  std::vector<TEntryBuffers> workerBuffers(jobs);
  // There are jobs + 1 slots, indexed as RunOrderedWork numbers them.
  std::vector<TPreparedEntry> slots(std::size_t(jobs) + 1);

  TOrderedWork work;
  work.afterEarlier = [&](std::size_t entry) { return MayBeAnOutput(files[entry]); };
  work.prepare = [&](std::size_t entry, std::size_t slot, unsigned worker,
                     const std::function<void()>& checkpoint) {
    TPreparedEntry& prepared = slots[slot];
    prepared.skipped = !FileExists(files[entry]);
    if (!prepared.skipped)
      PrepareEntry(files[entry], jpeg, fixed, options, workerBuffers[worker], prepared, checkpoint);
  };
  work.begin = [&](std::size_t entry) { observer.Progress(entry, files.size(), files[entry]); };
  work.commit = [&](std::size_t entry, std::size_t slot, std::exception_ptr prepareError) {
    // A prepare error is thrown at its entry's turn, so it ends the batch only after every earlier
    // entry was committed.
    if (prepareError) std::rethrow_exception(prepareError);
    CommitEntry(files[entry], slots[slot], observer);
  };
  return RunOrderedWork(files.size(), jobs, work, gate);
}

}  // namespace glintmend
