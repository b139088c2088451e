// Works shared out over the kept threads: each index once, a call from
// inside a work and calls from several threads at once all end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "thread/Workers.h"

TEST(Workers, EveryWorkRunsOnceAndTheCallReturnsWhenAllAreDone) {
  for (size_t count : {0u, 1u, 2u, 7u, 1000u}) {
    std::vector<std::atomic<int>> calls(count);
    platform::RunSideBySide(count, [&](size_t i) { ++calls[i]; });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << count << " works, work " << i;
  }
}

TEST(Workers, WorksThatShareOutWorksOfTheirOwnAndCallersOnSeveralThreadsAllEnd) {
  std::atomic<long> sum{0};
  std::vector<std::thread> callers;
  for (int caller = 0; caller < 4; ++caller)
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round)
        platform::RunSideBySide(6, [&](size_t i) {
          platform::RunSideBySide(5, [&](size_t k) { sum += static_cast<long>(i * 10 + k); });
        });
    });
  for (std::thread& t : callers) t.join();
  // Each call adds 10 * (0 + ... + 5) * 5 + 6 * (0 + ... + 4).
  EXPECT_EQ(sum.load(), 4 * 50 * (10 * 15 * 5 + 6 * 10));
}
