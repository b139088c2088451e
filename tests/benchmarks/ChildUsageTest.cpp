#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Child.h"

namespace {

// Started again as a child by the tests with $KOVO_TEST_HOLD_MB set: holds
// that many megabytes, each page written, and ends.
const bool kHeld = [] {
  const char* mb = std::getenv("KOVO_TEST_HOLD_MB");
  if (mb == nullptr) return false;
  const size_t bytes = static_cast<size_t>(std::max(1, std::atoi(mb))) << 20;
  std::vector<char> hold(bytes, 1);
  _exit(hold[bytes - 1] == 1 ? 0 : 2);
}();

std::string Self() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

kovo::bench::ChildUsage Holding(int mb) {
  return kovo::bench::RunCommand("KOVO_TEST_HOLD_MB=" + std::to_string(mb) + " '" + Self() + "'");
}

// Each command's peak is its own: a small one after a large one is told
// small, as a round's baseline must not carry an earlier round's peak.
TEST(ChildUsageTest, EachCommandsPeakIsItsOwn) {
  const kovo::bench::ChildUsage large = Holding(64);
  const kovo::bench::ChildUsage small = Holding(1);
  ASSERT_TRUE(large.ok);
  ASSERT_TRUE(small.ok);
  EXPECT_GE(large.peakKb, 64 * 1024);
  EXPECT_LT(small.peakKb, 32 * 1024);
  EXPECT_GT(small.peakKb, 0);
}

// The processor time of the processes under the shell counts, the shell's
// waits for them included.
TEST(ChildUsageTest, ProcessorTimeOfTheCommandsProcessesCounts) {
  const kovo::bench::ChildUsage idle = kovo::bench::RunCommand("true");
  const std::string loop = "i=0; while [ $i -lt 200000 ]; do i=$((i + 1)); done";
  const kovo::bench::ChildUsage busy = kovo::bench::RunCommand(loop);
  // The shell goes on after its child, so the loop runs a process further down.
  const kovo::bench::ChildUsage nested = kovo::bench::RunCommand("sh -c '" + loop + "'; true");
  ASSERT_TRUE(idle.ok && busy.ok && nested.ok);
  EXPECT_GT(busy.cpuSeconds, idle.cpuSeconds);
  EXPECT_GT(nested.cpuSeconds, idle.cpuSeconds);
}

TEST(ChildUsageTest, AFailingCommandIsNotOk) {
  EXPECT_FALSE(kovo::bench::RunCommand("exit 3").ok);
  EXPECT_FALSE(kovo::bench::RunCommand("kill -9 $$").ok);
  EXPECT_TRUE(kovo::bench::RunCommand("exit 0").ok);
}

}  // namespace
