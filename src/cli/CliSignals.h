#pragma once
#include <atomic>
#include <csignal>
#include <thread>

#include "conversion/OrderedWork.h"

namespace glintmend {

// While it lives, SIGINT, SIGTERM and SIGHUP stop the batch instead of the
// process: they are blocked in every thread (the calling one, and the
// workers it starts afterwards), and a thread of their own waits for them
// and cancels the gate. The batch then starts nothing more and drops what
// it has in flight; the caller reports and exits with 128 + Received().
class TInterruptSignals {
 public:
  explicit TInterruptSignals(TWorkGate& gate);
  TInterruptSignals(const TInterruptSignals&) = delete;
  TInterruptSignals& operator=(const TInterruptSignals&) = delete;
  // Stops the waiting thread and unblocks the signals: one that comes now
  // has its usual effect.
  ~TInterruptSignals();

  // The signal that stopped the batch, or 0.
  int Received() const noexcept { return received_; }

 private:
  sigset_t signals_;
  sigset_t oldMask_;
  std::atomic<int> received_{0};
  std::atomic<bool> stopping_{false};
  std::thread waiter_;
};

}  // namespace glintmend
