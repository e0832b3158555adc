#pragma once
// The system's libjpeg is not instrumented, so the fuzzer cannot see which
// of its paths an input took. Each outcome (libjpeg's message code, the kind
// of raster, the way through the repair) gets a function of its own, so
// that a new outcome is new coverage and the input is kept.
#include <array>
#include <cstddef>
#include <utility>

namespace glintmend::fuzz {

template <int N>
__attribute__((noinline)) void Outcome() {
  static volatile int seen = 0;
  seen = seen + N;
}

template <std::size_t... N>
constexpr std::array<void (*)(), sizeof...(N)> OutcomeTable(std::index_sequence<N...>) {
  return {&Outcome<int(N)>...};
}

// Outcomes are told apart modulo Slots.
template <std::size_t Slots>
void NoteOutcome(int outcome) {
  static constexpr auto table = OutcomeTable(std::make_index_sequence<Slots>());
  table[std::size_t(outcome) % table.size()]();
}

}  // namespace glintmend::fuzz
