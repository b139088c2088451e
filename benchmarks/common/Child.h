#pragma once
// A command that a baseline runs as a process of its own (the sqlite3 tool),
// with what it took: its processor time and memory are not the benchmark's
// own, which the process's figures alone would leave out.
#include <string>

namespace kovo::bench {

struct ChildUsage {
  bool ok = false;  // it exited with 0
  double cpuSeconds = 0;  // user and system time
  long peakKb = 0;  // its largest resident memory
};

// Runs command with /bin/sh and waits for it. What the processes that ran
// under it took is counted as well, each one's peak apart: the peak is the
// largest of any of them, not of every child the benchmark ever ran.
ChildUsage RunCommand(const std::string& command);

}  // namespace kovo::bench
