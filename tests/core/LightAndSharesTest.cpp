#include "core/detect/LightAndShares.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glintmend {
namespace {

struct TValues {
  std::vector<std::int16_t> light0, light1, blue, red;
};

// Each output ends in a few guard values, to show nothing is written past
// the row.
constexpr int kGuard = 8;
constexpr std::int16_t kGuardValue = 0x7777;

template <typename TSplit>
TValues Split(TSplit split, const std::vector<std::uint8_t>& top, const std::vector<std::uint8_t>& bottom) {
  const int width = int(top.size() / 3), pairs = (width + 1) / 2;
  TValues v{std::vector<std::int16_t>(std::size_t(width + kGuard), kGuardValue),
            std::vector<std::int16_t>(std::size_t(width + kGuard), kGuardValue),
            std::vector<std::int16_t>(std::size_t(pairs + kGuard), kGuardValue),
            std::vector<std::int16_t>(std::size_t(pairs + kGuard), kGuardValue)};
  split(top.data(), bottom.data(), width, v.light0.data(), v.light1.data(), v.blue.data(), v.red.data());
  return v;
}

TEST(LightAndShares, KnownBlocks) {
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> top, bottom;  // B, G, R
    std::vector<std::int16_t> light0, light1, blue, red;
  };
  const TCase cases[] = {
      {"grey", {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100}, {400, 400}, {400, 400}, {0}, {0}},
      {"black", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0}, {0, 0}, {0}, {0}},
      // 4B - light = 3060 over a light of 1020 (+ 256 for the dark): 2455.7;
      // red's -1020 gives -818.6, rounded away from zero.
      {"blue", {255, 0, 0, 255, 0, 0}, {255, 0, 0, 255, 0, 0}, {255, 255}, {255, 255}, {2456}, {-819}},
      {"one red pixel of four", {0, 0, 255, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {255, 0}, {0, 0}, {-511}, {1533}},
      // An odd width: the last column taken twice.
      {"one pixel", {10, 20, 250}, {10, 20, 250}, {300}, {300}, {-731}, {1969}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TValues v = Split(LightAndShares, c.top, c.bottom);
    EXPECT_EQ(std::vector<std::int16_t>(v.light0.begin(), v.light0.end() - kGuard), c.light0);
    EXPECT_EQ(std::vector<std::int16_t>(v.light1.begin(), v.light1.end() - kGuard), c.light1);
    EXPECT_EQ(std::vector<std::int16_t>(v.blue.begin(), v.blue.end() - kGuard), c.blue);
    EXPECT_EQ(std::vector<std::int16_t>(v.red.begin(), v.red.end() - kGuard), c.red);
  }
}

// The wide lanes (where the processor has them) give the plain values at
// every width around their steps of 32 pixels, from any bytes: grain, black,
// white and one saturated channel.
TEST(LightAndShares, WideLanesGiveThePlainValues) {
  std::uint32_t state = 99;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return std::uint8_t(state >> 16);
  };
  for (int width : {1, 2, 3, 31, 32, 33, 34, 63, 64, 65, 97, 4001}) {
    SCOPED_TRACE("width " + std::to_string(width));
    std::vector<std::uint8_t> top(3 * std::size_t(width)), bottom(top.size());
    for (std::size_t i = 0; i < top.size(); ++i) {
      const int kind = int(i / 24 % 4);  // 8 pixels of each
      const auto byte = [&] {
        const std::uint8_t b = next();
        if (kind == 1) return std::uint8_t(b % 4);
        if (kind == 2) return std::uint8_t(255 - b % 4);
        if (kind == 3) return std::uint8_t(i % 3 == 0 ? 255 : b % 8);  // blue alone
        return b;
      };
      top[i] = byte(), bottom[i] = byte();
    }
    const TValues wide = Split(LightAndShares, top, bottom), plain = Split(LightAndSharesPlain, top, bottom);
    EXPECT_EQ(wide.light0, plain.light0);
    EXPECT_EQ(wide.light1, plain.light1);
    EXPECT_EQ(wide.blue, plain.blue);
    EXPECT_EQ(wide.red, plain.red);
    const std::vector<std::int16_t> guard(kGuard, kGuardValue);
    for (const std::vector<std::int16_t>* row : {&wide.light0, &wide.light1, &wide.blue, &wide.red})
      EXPECT_EQ(std::vector<std::int16_t>(row->end() - kGuard, row->end()), guard);
  }
}

}  // namespace
}  // namespace glintmend
