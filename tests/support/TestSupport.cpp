/*
 * Implements the shared test helpers. TempDir, EnvironmentScope, DecimalCommaScope and
 * WaitCursorLog each capture what they change in the constructor and put it back in the
 * destructor, so nested scopes must end in reverse order. SpawnedProgram runs a helper with the
 * test's environment and reads its standard output through a pipe. CurrentThreadId and
 * WaitUntilThreadSleeps work as a pair: the kernel id the first returns names the /proc task file
 * the second polls.
 */
#include "TestSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawn so the helper inherits the test's environment, including any
// EnvironmentScope settings.
extern char** environ;

namespace kovo::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kovo-test-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure the constructor throws, so no object exists with
  // an unset path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(m_path, ec);
}

EnvironmentScope::EnvironmentScope(const std::string& name, const std::string& value) : m_name(name) {
  // m_had tells an unset variable apart from one set to an empty value, so the destructor can
  // restore either.
  if (const char* before = std::getenv(name.c_str())) {
    m_had = true;
    m_before = before;
  }
  setenv(name.c_str(), value.c_str(), 1);
}

EnvironmentScope::~EnvironmentScope() {
  if (m_had)
    setenv(m_name.c_str(), m_before.c_str(), 1);
  else
    unsetenv(m_name.c_str());
}

// setlocale's result points to storage that later calls overwrite, so it is copied into m_before
// before any change.
DecimalCommaScope::DecimalCommaScope() : m_before(std::setlocale(LC_NUMERIC, nullptr)) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "cs_CZ.UTF-8", "fr_FR.UTF-8"}) {
    // A locale that loads but does not use a comma is passed over.
    if (std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      m_name = name;
      return;
    }
  }
  // No candidate matched: the old setting is restored and Name() stays empty.
  std::setlocale(LC_NUMERIC, m_before.c_str());
}

DecimalCommaScope::~DecimalCommaScope() { std::setlocale(LC_NUMERIC, m_before.c_str()); }

SpawnedProgram::SpawnedProgram(const std::vector<std::string>& argv) {
  int out[2];
  // On failure m_pid stays -1 and m_out null, so ReadLine and Kill both return false.
  if (argv.empty() || pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // args[0] is taken as a path; posix_spawn does not search PATH.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) m_pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so fgets sees end of file once the child has exited.
  close(out[1]);
  m_out = fdopen(out[0], "r");
}

SpawnedProgram::~SpawnedProgram() {
  if (m_pid > 0) Kill();
  if (m_out != nullptr) std::fclose(m_out);
}

bool SpawnedProgram::ReadLine(std::string* line) {
  char buffer[256];
  if (m_out == nullptr || !std::fgets(buffer, sizeof buffer, m_out)) return false;
  // A line longer than 255 characters arrives over several calls.
  line->assign(buffer, std::strcspn(buffer, "\n"));
  return true;
}

bool SpawnedProgram::Kill() {
  if (m_pid <= 0) return false;
  kill(m_pid, SIGKILL);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
  // m_pid is cleared first, so the destructor does not kill again.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

WaitCursorLog::WaitCursorLog()
    : m_previousDisplay(platform::SetWaitCursorDisplay(this)), m_previousSink(platform::SetMessageSink(this)) {}

WaitCursorLog::~WaitCursorLog() {
  platform::SetMessageSink(m_previousSink);
  platform::SetWaitCursorDisplay(m_previousDisplay);
}

int WaitCursorLog::Show(const std::string& text, const std::string&, unsigned type) {
  events.push_back("message: " + text);
  return platform::DefaultAnswer(type);
}

// The kernel's thread id, which names the entries under /proc/self/task.
int CurrentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

bool WaitUntilThreadSleeps(int threadId, int patienceMs) {
  const std::string stat = "/proc/self/task/" + std::to_string(threadId) + "/stat";
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  for (;;) {
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    // The state follows the name in parentheses, which may hold any text.
    const size_t name = line.rfind(')');
    // For a stat line like "12 (a) b) S ..." the last ')' is found, and the state letter sits two
    // characters after it.
    if (name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S') return true;
    // The file is read once even when the patience is zero.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace kovo::test
