#pragma once
#include <exception>
#include <system_error>
#include <thread>

namespace glintmend {

// Runs `first` on a thread of its own beside `second` on the caller's when
// `together` (one after the other otherwise, or when no thread can be
// started), and returns once both have ended. An exception of either is
// thrown after both ended, the first's before the second's.
template <typename TFirst, typename TSecond>
void RunSideBySide(bool together, TFirst&& first, TSecond&& second) {
  std::exception_ptr error;
  std::thread thread;
  if (together) {
    try {
      thread = std::thread([&] {
        try {
          first();
        } catch (...) {
          error = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      together = false;
    }
  }
  if (!together) {
    first();
    second();
    return;
  }
  try {
    second();
  } catch (...) {
    thread.join();
    if (error) std::rethrow_exception(error);
    throw;
  }
  thread.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace glintmend
