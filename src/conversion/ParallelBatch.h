#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/ConversionParameters.h"
#include "conversion/OrderedWork.h"
#include "core/SpotRepair.h"

namespace glintmend {

// The number of CPUs this process may run on (taskset and cgroup cpusets
// count), at least 1: the default number of jobs.
unsigned AvailableCpus();

// What a batch takes from the parameters, read once before its first file:
// the save type, then the spots (the list, or the one at X, Y and W), then
// Q.
struct TBatchSettings {
  bool jpeg = false;
  std::vector<TSpot> spots;
  std::uint8_t quality = 90;
  static TBatchSettings Read(TConversionParameters& parameters);
};

// RunBatch with the files decoded, repaired and encoded by `jobs` worker
// threads at once, and with the same result in every respect: the files
// written, their names and bytes, the observer's calls and their order,
// and the error that ends the batch.
//  - The observer is called on the calling thread only, in list order.
//  - Output names are made, and outputs written, in list order, each once
//    every earlier entry is done: an entry listed twice gives img_ and then
//    img__, and a JPEG save failure leaves its name to the next entry.
//  - An entry whose source may be an earlier entry's output (its name ends
//    as outputs do, or it is a symbolic link) is read only once every
//    earlier entry is done.
//  - An error that ends the batch at entry k leaves after the outputs of
//    the entries before k: nothing of a later entry is ever written.
//  - At most jobs + 1 entries are in flight.
// The parameters are read once, before the first file: nothing may change
// them while the batch runs. Returns false when the gate cancelled the
// batch: the outputs written so far stay, the files in flight are dropped.
bool RunParallelBatch(const std::vector<std::string>& files, const TBatchSettings& settings,
                      TBatchObserver& observer, unsigned jobs, TWorkGate* gate = nullptr);
// The same with the parameters read on the calling thread.
bool RunParallelBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
                      TBatchObserver& observer, unsigned jobs, TWorkGate* gate = nullptr);

}  // namespace glintmend
