#pragma once
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

namespace glintmend {

// Lets the owner of a running piece of ordered work pause it and cancel
// it from any thread.
class TWorkGate {
 public:
  // Workers wait at their next checkpoint until Resume.
  void Pause();
  void Resume();
  // Nothing more is started; work in progress is abandoned at its next
  // checkpoint. For good: a cancelled gate stays cancelled.
  void Cancel();
  bool Cancelled() const;
  // Waits while paused; throws EWorkStopped once cancelled.
  void Checkpoint() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool paused_ = false;
  bool cancelled_ = false;
};

// Thrown at a checkpoint of work that is no longer wanted; never shown.
struct EWorkStopped {};

// A list of entries whose heavy part runs on worker threads and whose
// results are taken in list order on the calling thread.
struct TOrderedWork {
  // On worker `worker` (0 .. jobs - 1): entry `entry` into `slot`
  // (0 .. jobs), where its results stay until committed. An exception is
  // kept for commit. `checkpoint` should run now and then: it waits while
  // paused and throws EWorkStopped when the work is no longer wanted.
  std::function<void(std::size_t entry, std::size_t slot, unsigned worker, const std::function<void()>& checkpoint)>
      prepare;
  // On the calling thread, for each entry in list order once it is
  // prepared, with the exception prepare left (or null). An exception
  // thrown here ends the run: nothing more is started or committed, and
  // the results of later entries are thrown away.
  std::function<void(std::size_t entry, std::size_t slot, std::exception_ptr prepareError)> commit;
  // On the calling thread, in list order, before waiting for an entry.
  std::function<void(std::size_t entry)> begin;
  // True for an entry that may only be prepared once every entry before it
  // is committed (it reads what they write).
  std::function<bool(std::size_t entry)> afterEarlier;
};

// Runs `count` entries on `jobs` worker threads (at least one). At most
// jobs + 1 entries are in flight, taken and not yet committed, each in a
// slot of its own. One job needs no thread: each entry is prepared on the
// calling thread, in slot 0, and committed before the next is begun.
// Returns false when the gate cancelled the run before every entry was
// committed; an entry being committed is finished first.
bool RunOrderedWork(std::size_t count, unsigned jobs, const TOrderedWork& work, TWorkGate* gate = nullptr);

}  // namespace glintmend
