/*
 * Forks a child that takes a claim on the file and then waits forever, so another process holds
 * it. The child reports over a close-on-exec pipe: '1' or '0', then the reason. The constructor
 * reads until end of file, which comes once the child has closed its end. Kill sends SIGKILL and
 * reaps the child so the claim goes; the destructor calls it. RunClaimRefusals builds the two ways
 * a task's run claim is refused.
 */
#include "ClaimElsewhere.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace kovo::test {

namespace {

// Closes every descriptor but the standard ones and keep: a claim this
// process holds must not be held by the child as well.
void CloseAllBut(int keep) {
  // Keeps 0–2 and keep. For keep 7, this closes 3–6 and the next line closes 8 and up.
  if (keep > 3) ::close_range(3, static_cast<unsigned>(keep - 1), 0);
  ::close_range(static_cast<unsigned>(keep + 1), ~0u, 0);
}

void WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    // A write may take only part of the text, so the loop goes on from where it stopped. EINTR
    // retries; an error or a zero write gives up silently.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

ClaimElsewhere::ClaimElsewhere(const std::string& databaseFile, platform::db::FileClaim::Kind kind, int user) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    m_why = "no pipe";
    return;
  }
  m_pid = ::fork();
  if (m_pid == 0) {
    CloseAllBut(report[1]);
    // Runs only as root. setgroups and setresgid must come while still root, because after
    // setresuid the process can no longer change them.
    if (user >= 0 && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)) {
      WriteAll(report[1], "0unable to become user " + std::to_string(user));
      ::_exit(1);
    }
    // Gone with the test, whatever ends it (set after the change of user,
    // which clears it).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string why;
    auto claim = platform::db::FileClaim::Take(databaseFile, kind, &why);
    WriteAll(report[1], (claim ? "1" : "0") + why);
    ::close(report[1]);
    // Held until killed.
    for (;;) ::pause();
  }
  ::close(report[1]);
  if (m_pid < 0) {
    ::close(report[0]);
    m_why = "no process";
    return;
  }
  // End of file arrives only because the parent closed its own write end above; the child closes
  // its end after writing and then pauses.
  std::string said;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  ::close(report[0]);
  // "1" gives held with an empty reason; "0unable to become user 65534" gives not held and the
  // text after the digit.
  m_held = !said.empty() && said[0] == '1';
  m_why = said.empty() ? "the process ended without a word" : said.substr(1);
}

void ClaimElsewhere::Kill() {
  // -1 means no child or one already reaped, so a second Kill and the destructor after it do
  // nothing.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  // Reaping waits until the process is gone, and with it the claim, before Kill returns.
  while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  m_held = false;
}

ClaimElsewhere::~ClaimElsewhere() { Kill(); }

std::vector<RunClaimRefusal> RunClaimRefusals(const std::string& databaseFile, const std::string& task) {
  const std::string lock = platform::db::FileClaim::RunLockFile(databaseFile);
  return {
      {"another program measures into it",
       [databaseFile] { return std::make_unique<ClaimElsewhere>(databaseFile, platform::db::FileClaim::Kind::Run); },
       "Another program is measuring into the task " + task +
           ".\nThe task can be shown here, but nothing can be measured or uploaded into it, nor its settings "
           "changed, until that program stops."},
      {"its run claim cannot be taken",
       [lock] {
         // A folder where the run lock file belongs makes the claim fail with "Is a directory". No
         // process holds anything, so the result is null.
         std::filesystem::remove(lock);
         std::filesystem::create_directories(lock);
         return std::unique_ptr<ClaimElsewhere>();
       },
       "Unable to claim the task " + task + " for a measurement, an upload or a change of its settings.\n\nUnable to claim " +
           databaseFile + ": " + lock + ": Is a directory"},
  };
}

}  // namespace kovo::test
