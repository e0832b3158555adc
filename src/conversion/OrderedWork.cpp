/*
 * Runs a list of entries with the heavy preparation spread over worker threads and the commits
 * made on the calling thread in list order. Workers take entry numbers from a shared counter and
 * leave each result in slot entry % (jobs + 1). The committer waits until that slot holds its
 * entry, commits it, clears the slot and advances nextCommit, which lets workers take further
 * entries. When a TWorkGate is given, workers pause or stop at their checkpoints, and the
 * committer polls it and returns false once it is cancelled.
 */
#include "conversion/OrderedWork.h"

#include <chrono>
#include <limits>
#include <thread>
#include <vector>

namespace glintmend {

void TWorkGate::Pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void TWorkGate::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

void TWorkGate::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

bool TWorkGate::Cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

// A cancel ends the wait even while paused, so a paused, cancelled gate throws instead of
// blocking.
void TWorkGate::Checkpoint() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !paused_ || cancelled_; });
  if (cancelled_) throw EWorkStopped{};
}

namespace {

// Marks a slot that holds no prepared entry.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// How often the committing thread looks at the gate while it waits.
constexpr auto kGatePoll = std::chrono::milliseconds(20);

struct TRun {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t nextTake = 0;
  std::size_t nextCommit = 0;
  bool stop = false;
  std::vector<std::size_t> doneEntry;  // per slot: the entry prepared there
  std::vector<std::exception_ptr> errors;
};

void Work(TRun& run, std::size_t count, unsigned jobs, unsigned worker, const TOrderedWork& work,
          const TWorkGate* gate) {
  const std::size_t slots = std::size_t(jobs) + 1;
  // run.stop is checked before the gate, so once the run is torn down a worker abandons its entry
  // even when no gate was given.
  auto checkpoint = [&run, gate] {
    {
      std::lock_guard lock(run.mutex);
      if (run.stop) throw EWorkStopped{};
    }
    if (gate) gate->Checkpoint();
  };
  for (;;) {
    std::size_t entry;
    {
      std::unique_lock lock(run.mutex);
      // Entry n may be taken only while n <= nextCommit + jobs. With jobs 2 and nextCommit 0,
      // entries 0, 1 and 2 go to slots 0, 1 and 2. Entry 3 waits for the commit of 0, which frees
      // slot 0.
      run.changed.wait(lock, [&] { return run.stop || run.nextTake >= count || run.nextTake <= run.nextCommit + jobs; });
      if (run.stop || run.nextTake >= count) return;
      entry = run.nextTake++;
      if (work.afterEarlier && work.afterEarlier(entry)) {
        // The entry stays taken while its worker waits here, so other workers keep taking later
        // entries; stop also ends this wait.
        run.changed.wait(lock, [&] { return run.stop || run.nextCommit == entry; });
        if (run.stop) return;
      }
    }
    std::exception_ptr error;
    try {
      checkpoint();
      work.prepare(entry, entry % slots, worker, checkpoint);
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(run.mutex);
      run.errors[entry % slots] = error;
      // Writing doneEntry last marks the slot ready for the committer.
      run.doneEntry[entry % slots] = entry;
    }
    run.changed.notify_all();
  }
}

// Stops and joins the workers on every way out.
struct TWorkers {
  TRun& run;
  std::vector<std::thread> threads;
  ~TWorkers() {
    {
      std::lock_guard lock(run.mutex);
      run.stop = true;
    }
    run.changed.notify_all();
    for (std::thread& t : threads) t.join();
  }
};

// One job: the entries one after the other on this thread, as the workers
// would take them.
bool RunInTurn(std::size_t count, const TOrderedWork& work, TWorkGate* gate) {
  const std::function<void()> checkpoint = [gate] {
    if (gate) gate->Checkpoint();
  };
  for (std::size_t entry = 0; entry < count; ++entry) {
    if (gate && gate->Cancelled()) return false;
    if (work.begin) work.begin(entry);
    std::exception_ptr error;
    try {
      checkpoint();
      work.prepare(entry, 0, 0, checkpoint);
    } catch (...) {
      error = std::current_exception();
    }
    // A prepare cut short by a cancel is never committed.
    if (gate && gate->Cancelled()) return false;
    work.commit(entry, 0, error);
  }
  return true;
}

}  // namespace

bool RunOrderedWork(std::size_t count, unsigned jobs, const TOrderedWork& work, TWorkGate* gate) {
  if (count == 0) return true;
  // With zero or one job no thread is started.
  if (jobs <= 1) return RunInTurn(count, work, gate);
  const std::size_t slots = std::size_t(jobs) + 1;
  TRun run;
  run.doneEntry.assign(slots, kNone);
  run.errors.resize(slots);
  // Declared before the threads start, so any return, or an exception thrown by commit, stops and
  // joins them.
  TWorkers workers{run, {}};
  for (unsigned i = 0; i < jobs && i < count; ++i)
    workers.threads.emplace_back(Work, std::ref(run), count, jobs, i, std::cref(work), gate);

  for (std::size_t entry = 0; entry < count; ++entry) {
    if (gate && gate->Cancelled()) return false;
    if (work.begin) work.begin(entry);
    const std::size_t slot = entry % slots;
    std::exception_ptr error;
    {
      std::unique_lock lock(run.mutex);
      while (run.doneEntry[slot] != entry) {
        if (gate && gate->Cancelled()) return false;
        // Cancel notifies the gate's own condition variable, not run.changed, so the wait is
        // bounded and a cancel is noticed within kGatePoll.
        run.changed.wait_for(lock, kGatePoll);
      }
      error = run.errors[slot];
    }
    if (gate && gate->Cancelled()) return false;
    work.commit(entry, slot, error);
    {
      std::lock_guard lock(run.mutex);
      // The slot is cleared before nextCommit advances, so entry + slots, which reuses it, is
      // never mistaken for done.
      run.doneEntry[slot] = kNone;
      run.errors[slot] = nullptr;
      run.nextCommit = entry + 1;
    }
    run.changed.notify_all();
  }
  return true;
}

}  // namespace glintmend
