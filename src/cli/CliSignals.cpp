#include "cli/CliSignals.h"

#include <pthread.h>

namespace glintmend {

TInterruptSignals::TInterruptSignals(TWorkGate& gate) {
  sigemptyset(&signals_);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals_, signal);
  pthread_sigmask(SIG_BLOCK, &signals_, &oldMask_);
  waiter_ = std::thread([this, &gate] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals_, &signal) != 0) continue;
      if (stopping_) return;
      if (received_ == 0) received_ = signal;
      gate.Cancel();
    }
  });
}

TInterruptSignals::~TInterruptSignals() {
  // The waiter takes the signal sent to it as its cue to leave. A real one
  // meeting it here comes after the batch's end and changes nothing.
  stopping_ = true;
  pthread_kill(waiter_.native_handle(), SIGHUP);
  waiter_.join();
  pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

}  // namespace glintmend
