#include "db/FileClaim.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::db {

namespace {

// A lock file replaced this often while it is being claimed is not claimed.
constexpr int kClaimAttempts = 8;

bool Identify(const std::string& file, unsigned long long* device, unsigned long long* inode) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return false;
  *device = st.st_dev;
  *inode = st.st_ino;
  return true;
}

// Whoever may read the database may read its lock files, and a shared
// claim needs no more; only the owner writes them.
mode_t LockMode(const std::string& databaseFile) {
  struct stat st;
  if (::stat(databaseFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return (st.st_mode & 0444) | 0600;
  return 0644;
}

// A read-only descriptor of the lock file, made when it is missing; -1 with
// *cause saying why it cannot be used.
int OpenLockFile(const std::string& lock, mode_t mode, std::string* cause) {
  int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // Its mode is set, not left to the umask.
    ::fchmod(fd, mode);
    return fd;
  }
  if (errno == EEXIST) {
    // Neither a link followed nor a pipe waited on.
    fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    *cause = std::strerror(errno);
    return -1;
  }
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    *cause = !statted ? std::strerror(errno) : S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a plain file";
    ::close(fd);
    return -1;
  }
  // One left by a start under a narrower umask opens up to the database's
  // readers.
  const mode_t wanted = (st.st_mode | (mode & 0444)) & 07777;
  if (st.st_uid == ::geteuid() && st.st_nlink == 1 && (st.st_mode & 07777) != wanted) ::fchmod(fd, wanted);
  return fd;
}

// The name still leads to the file the descriptor locked.
bool NamesDescriptor(const std::string& lock, int fd) {
  struct stat named, locked;
  return ::stat(lock.c_str(), &named) == 0 && ::fstat(fd, &locked) == 0 && named.st_dev == locked.st_dev &&
         named.st_ino == locked.st_ino;
}

}  // namespace

// Taken once the claim is held: nobody that respects it replaces the file
// in between.
FileClaim::FileClaim(std::string file, Kind kind, int fd) : m_file(std::move(file)), m_kind(kind), m_fd(fd) {
  m_fileKnown = Identify(m_file, &m_device, &m_inode);
}

bool FileClaim::FileIsGone() const {
  if (!m_fileKnown) return false;
  unsigned long long device = 0, inode = 0;
  if (!Identify(m_file, &device, &inode)) return errno == ENOENT || errno == ENOTDIR;
  return device != m_device || inode != m_inode;
}

std::string FileClaim::LockFile(const std::string& databaseFile) { return databaseFile + ".lock"; }

std::string FileClaim::RunLockFile(const std::string& databaseFile) { return databaseFile + ".run.lock"; }

std::unique_ptr<FileClaim> FileClaim::Take(const std::string& databaseFile, Kind kind, std::string* why, bool* held) {
  const std::string lock = kind == Kind::Run ? RunLockFile(databaseFile) : LockFile(databaseFile);
  const int op = (kind == Kind::Use ? LOCK_SH : LOCK_EX) | LOCK_NB;
  if (held) *held = false;
  std::string cause = "replaced while it was being claimed";
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    const int fd = OpenLockFile(lock, LockMode(databaseFile), &cause);
    if (fd < 0) break;
    int rc;
    do rc = ::flock(fd, op);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int err = errno;
      ::close(fd);
      if (err != EWOULDBLOCK) {
        cause = std::strerror(err);
        break;
      }
      if (held) *held = true;
      if (why) {
        *why = databaseFile + (kind == Kind::Run ? " is being measured into by another program"
                                                 : " is in use by a program");
      }
      return nullptr;
    }
    // A lock file removed between its open and its lock (a delete that
    // finished) is nobody's: the claim goes to the one there now.
    if (NamesDescriptor(lock, fd)) return std::unique_ptr<FileClaim>(new FileClaim(databaseFile, kind, fd));
    ::close(fd);
  }
  if (why) *why = "Unable to claim " + databaseFile + ": " + lock + ": " + cause;
  return nullptr;
}

bool FileClaim::InUse(const std::string& databaseFile) {
  const int fd = ::open(LockFile(databaseFile).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // No lock file, no claim.
  if (fd < 0) return errno != ENOENT && errno != ENOTDIR;
  bool busy = true;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    busy = rc != 0;
  }
  ::close(fd);  // releases the probe's own lock, if it got one
  return busy;
}

void FileClaim::RemoveLockFile() {
  if (m_kind != Kind::Sole || m_fd < 0) return;
  ::unlink(RunLockFile(m_file).c_str());
  ::unlink(LockFile(m_file).c_str());
}

FileClaim::~FileClaim() {
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace platform::db
