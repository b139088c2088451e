#include "Child.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace kovo::bench {

ChildUsage RunCommand(const std::string& command) {
  ChildUsage usage;
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return usage;
  // wait4 tells this child's own usage, those it waited for included;
  // getrusage(RUSAGE_CHILDREN) would give every child's peak since the start.
  int status = 0;
  rusage ru{};
  pid_t got;
  do {
    got = wait4(pid, &status, 0, &ru);
  } while (got < 0 && errno == EINTR);
  if (got != pid) return usage;
  usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  usage.cpuSeconds = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
  usage.peakKb = ru.ru_maxrss;
  return usage;
}

}  // namespace kovo::bench
