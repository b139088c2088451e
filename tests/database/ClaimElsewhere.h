#pragma once
// A claim on a database file held by another process, as another program
// holds it, until the object goes: the process is then killed, as kill -9
// would end a program, and the kernel drops the claim.
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/FileClaim.h"

namespace kovo::test {

// The user that stands for a second person: nobody.
constexpr int kAnotherUser = 65534;

// The process's umask while it lives.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : m_before(::umask(mask)) {}
  ~UmaskScope() { ::umask(m_before); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t m_before;
};

class ClaimElsewhere {
 public:
  // With user, the process runs as that user where this one may become
  // anyone (root, as CI runs the tests), and as this one's own otherwise.
  ClaimElsewhere(const std::string& databaseFile, platform::db::FileClaim::Kind kind, int user = -1);
  ~ClaimElsewhere();
  ClaimElsewhere(const ClaimElsewhere&) = delete;
  ClaimElsewhere& operator=(const ClaimElsewhere&) = delete;

  // The claim was taken; Why() says why not when it was not.
  bool Held() const { return m_held; }
  const std::string& Why() const { return m_why; }
  // Ends the process now; the claim is gone when this returns.
  void Kill();

 private:
  pid_t m_pid = -1;
  bool m_held = false;
  std::string m_why;
};

// A run claim on a task's file refused as a program is refused: another
// program holds it, or a folder stands where its lock file belongs. hold()
// sets the case up and gives what holds the claim, if anything; shown is
// the message naming the task.
struct RunClaimRefusal {
  const char* what;
  std::function<std::unique_ptr<ClaimElsewhere>()> hold;
  std::string shown;
};
std::vector<RunClaimRefusal> RunClaimRefusals(const std::string& databaseFile, const std::string& task);

}  // namespace kovo::test
