#pragma once
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/ConversionParameters.h"
#include "conversion/OrderedWork.h"

namespace glintmend {

// The number of CPUs this process may run on (taskset and cgroup cpusets
// count), at least 1: the default number of jobs.
unsigned AvailableCpus();

// RunBatch with the files read, decoded, repaired and encoded by `jobs`
// worker threads at once, and with the same result in every respect: the
// files written, their names and bytes, the observer's calls and their
// order, and the error that ends the batch.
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
// The parameters are read once, on the calling thread, before the first
// file: nothing may change them while the batch runs. Returns false when
// the gate cancelled the batch: the outputs written so far stay, the files
// in flight are dropped.
bool RunParallelBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
                      TBatchObserver& observer, unsigned jobs, const TBatchOptions& options = {},
                      TWorkGate* gate = nullptr);

}  // namespace glintmend
