#pragma once
// A claim on a database file that other processes can see: every program that
// has a task open holds a shared claim on its file, and whatever deletes or
// replaces the file first needs the sole claim. A program that measures or
// uploads into a task also holds its run claim, which no other process can
// hold at the same time but which leaves the task open to every reader.
//
// A claim is an flock() on a lock file beside the database ("<file>.lock",
// the run claim "<file>.run.lock"), never on the database file itself:
// closing any descriptor of a file drops the process's POSIX locks on it,
// SQLite's included. flock() needs no more than a read-only descriptor, so
// a lock file is made readable by whoever may read the database, whatever
// the umask. The kernel drops a claim when the process ends, so a crashed
// program never keeps a file claimed.
#include <memory>
#include <string>

namespace platform::db {

class FileClaim {
 public:
  enum class Kind {
    Use,   // shared: the file is open in a program
    Sole,  // exclusive: the file is about to be deleted or replaced
    Run,   // exclusive among runs, beside any Use: a program writes a run into the file
  };

  // Takes the claim without waiting. Null when another process holds a claim
  // that excludes this one, or when the lock file cannot be made or used (no
  // permission, a folder in its place): *why then says so in a sentence
  // naming the file, and *held says which it was, true for the other
  // process's claim. No claim is ever given without its lock.
  static std::unique_ptr<FileClaim> Take(const std::string& databaseFile, Kind kind, std::string* why = nullptr,
                                         bool* held = nullptr);

  // Whether some process, this one included, holds a Use or Sole claim on
  // the file. A lock file that is there but cannot be used counts as in
  // use: what cannot be told free is not free.
  static bool InUse(const std::string& databaseFile);

  // The lock files beside a database file.
  static std::string LockFile(const std::string& databaseFile);
  static std::string RunLockFile(const std::string& databaseFile);

  ~FileClaim();
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  const std::string& File() const { return m_file; }

  // Held by a sole claim whose file is gone: removes the lock files as well,
  // while the claim still excludes every other (no run is without a Use).
  void RemoveLockFile();

  // The file's name no longer leads to the file that was there when the
  // claim was taken: something that ignores claims deleted or replaced it.
  // False when there was no file then.
  bool FileIsGone() const;

 private:
  FileClaim(std::string file, Kind kind, int fd);
  std::string m_file;
  Kind m_kind;
  int m_fd;
  bool m_fileKnown = false;
  unsigned long long m_device = 0;
  unsigned long long m_inode = 0;
};

}  // namespace platform::db
