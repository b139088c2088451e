#include "db/FileClaim.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ClaimElsewhere.h"

using kovo::test::ClaimElsewhere;
using kovo::test::kAnotherUser;
using kovo::test::UmaskScope;
using platform::db::FileClaim;
using Kind = platform::db::FileClaim::Kind;

namespace {

mode_t ModeOf(const std::string& file) {
  struct stat st;
  return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const char* NameOf(Kind kind) { return kind == Kind::Use ? "use" : kind == Kind::Sole ? "sole" : "run"; }

class FileClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() / ("kovo-claim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
    // Open to every user, as a program folder that several people share.
    ::chmod(m_dir.c_str(), 0755);
    m_file = (m_dir / "TASK.db").string();
    std::ofstream(m_file) << "x";
    ::chmod(m_file.c_str(), 0644);
  }
  void TearDown() override {
    ::chmod(m_dir.c_str(), 0755);
    std::filesystem::remove_all(m_dir);
  }
  std::string LockOf(Kind kind) const {
    return kind == Kind::Run ? FileClaim::RunLockFile(m_file) : FileClaim::LockFile(m_file);
  }

  std::filesystem::path m_dir;
  std::string m_file;
};

TEST_F(FileClaimTest, UsesShareAndExcludeTheSoleClaimWhichExcludesThemInTurn) {
  auto first = FileClaim::Take(m_file, Kind::Use);
  auto second = FileClaim::Take(m_file, Kind::Use);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(FileClaim::InUse(m_file));
  std::string why;
  bool held = false;
  EXPECT_FALSE(FileClaim::Take(m_file, Kind::Sole, &why, &held));
  EXPECT_TRUE(held);
  EXPECT_EQ(why, m_file + " is in use by a program");
  first.reset();
  EXPECT_FALSE(FileClaim::Take(m_file, Kind::Sole));
  second.reset();
  EXPECT_FALSE(FileClaim::InUse(m_file));

  auto sole = FileClaim::Take(m_file, Kind::Sole);
  ASSERT_TRUE(sole);
  EXPECT_FALSE(FileClaim::Take(m_file, Kind::Use, &why, &held));
  EXPECT_TRUE(held);
  std::filesystem::remove(m_file);
  sole->RemoveLockFile();
  sole.reset();
  EXPECT_FALSE(std::filesystem::exists(FileClaim::LockFile(m_file)));
}

// One program measures into a task at a time; readers and the programs
// that merely have it open go on beside the run.
TEST_F(FileClaimTest, ARunExcludesAnotherRunButNoReader) {
  ClaimElsewhere run(m_file, Kind::Run);
  ASSERT_TRUE(run.Held()) << run.Why();
  std::string why;
  bool held = false;
  EXPECT_FALSE(FileClaim::Take(m_file, Kind::Run, &why, &held));
  EXPECT_TRUE(held);
  EXPECT_EQ(why, m_file + " is being measured into by another program");
  EXPECT_TRUE(FileClaim::Take(m_file, Kind::Use));
  // Nor is it a use: the run's program holds a Use claim of its own.
  EXPECT_FALSE(FileClaim::InUse(m_file));
  run.Kill();

  auto mine = FileClaim::Take(m_file, Kind::Run);
  ASSERT_TRUE(mine);
  mine.reset();
  // A delete takes both lock files with the task.
  auto sole = FileClaim::Take(m_file, Kind::Sole);
  ASSERT_TRUE(sole);
  std::filesystem::remove(m_file);
  sole->RemoveLockFile();
  EXPECT_FALSE(std::filesystem::exists(FileClaim::RunLockFile(m_file)));
  EXPECT_FALSE(std::filesystem::exists(FileClaim::LockFile(m_file)));
}

TEST_F(FileClaimTest, AKilledHolderLeavesTheFileFree) {
  const struct {
    Kind holds;
    Kind excludes;
  } cases[] = {{Kind::Use, Kind::Sole}, {Kind::Sole, Kind::Use}, {Kind::Run, Kind::Run}};
  for (const auto& c : cases) {
    SCOPED_TRACE(NameOf(c.holds));
    ClaimElsewhere holder(m_file, c.holds);
    ASSERT_TRUE(holder.Held()) << holder.Why();
    EXPECT_EQ(FileClaim::InUse(m_file), c.holds != Kind::Run);
    EXPECT_FALSE(FileClaim::Take(m_file, c.excludes));
    holder.Kill();
    EXPECT_TRUE(FileClaim::Take(m_file, c.excludes));
    EXPECT_FALSE(FileClaim::InUse(m_file));
  }
}

// A shared claim needs only a read-only descriptor of its lock file: the
// lock file is readable by whoever may read the task, whatever the umask of
// the program that made it, and one left too narrow by an earlier start is
// opened up by its owner's next claim.
TEST_F(FileClaimTest, ALockFileServesEveryUserWhoMayReadTheTaskWhateverTheUmask) {
  const struct {
    mode_t task;
    mode_t left;  // a lock file an earlier start left (0: none)
    mode_t lock;
  } cases[] = {{0644, 0, 0644}, {0640, 0, 0640}, {0600, 0, 0600}, {0644, 0600, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.task) + " " + std::to_string(c.left));
    ::chmod(m_file.c_str(), c.task);
    for (Kind kind : {Kind::Use, Kind::Run}) {
      std::filesystem::remove(LockOf(kind));
      if (c.left != 0) {
        std::ofstream(LockOf(kind)).flush();
        ::chmod(LockOf(kind).c_str(), c.left);
      }
      UmaskScope narrow(077);
      EXPECT_TRUE(FileClaim::Take(m_file, kind)) << NameOf(kind);
      EXPECT_EQ(ModeOf(LockOf(kind)), c.lock) << NameOf(kind);
    }
  }

  // The first person's program made the lock files under umask 077; a
  // second person's program holds the task, and the first person's delete
  // is refused.
  ::chmod(m_file.c_str(), 0644);
  for (Kind kind : {Kind::Use, Kind::Run}) ::chmod(LockOf(kind).c_str(), 0600);
  {
    UmaskScope narrow(077);
    EXPECT_TRUE(FileClaim::Take(m_file, Kind::Use));
  }
  ClaimElsewhere reader(m_file, Kind::Use, kAnotherUser);
  ASSERT_TRUE(reader.Held()) << reader.Why();
  EXPECT_TRUE(FileClaim::InUse(m_file));
  bool held = false;
  EXPECT_FALSE(FileClaim::Take(m_file, Kind::Sole, nullptr, &held));
  EXPECT_TRUE(held);
  {
    UmaskScope narrow(077);
    EXPECT_TRUE(FileClaim::Take(m_file, Kind::Run));
  }
  ClaimElsewhere run(m_file, Kind::Run, kAnotherUser);
  ASSERT_TRUE(run.Held()) << run.Why();
  EXPECT_FALSE(FileClaim::Take(m_file, Kind::Run, nullptr, &held));
  EXPECT_TRUE(held);
}

// A lock file that cannot be made or used gives no claim at all, and says
// why naming the file; what is there but cannot be used counts as in use.
TEST_F(FileClaimTest, ALockFileThatCannotBeUsedGivesNoClaimAndSaysWhy) {
  const std::string other = (m_dir / "other").string();
  const struct Case {
    const char* what;
    std::function<void(const std::string& lock)> spoil;
    int user;  // who claims: -1 this process, else another user where this process may be one
    std::string cause;
    bool inUse;  // as this process tells it
  } cases[] = {
      {"a folder in its place", [](const std::string& lock) { std::filesystem::create_directories(lock); }, -1,
       std::strerror(EISDIR), true},
      {"a link in its place", [&](const std::string& lock) { std::filesystem::create_symlink(other, lock); }, -1,
       std::strerror(ELOOP), true},
      {"a lock file its claimant may not read",
       [](const std::string& lock) {
         std::ofstream(lock).flush();
         ::chmod(lock.c_str(), 0);
       },
       kAnotherUser, std::strerror(EACCES), false},
      {"a folder its claimant may not write, before any lock file",
       [&](const std::string&) { ::chmod(m_dir.c_str(), 0555); }, kAnotherUser, std::strerror(EACCES), false},
  };
  for (const Case& c : cases) {
    for (Kind kind : {Kind::Use, Kind::Sole, Kind::Run}) {
      SCOPED_TRACE(std::string(c.what) + ", " + NameOf(kind));
      std::ofstream(other) << "not a lock file";
      ::chmod(other.c_str(), 0600);
      c.spoil(LockOf(kind));
      ClaimElsewhere claimant(m_file, kind, c.user);
      EXPECT_FALSE(claimant.Held());
      EXPECT_EQ(claimant.Why(), "Unable to claim " + m_file + ": " + LockOf(kind) + ": " + c.cause);
      // Told as this process sees it, which may read what another user may not.
      if (kind != Kind::Run && c.user < 0) {
        EXPECT_EQ(FileClaim::InUse(m_file), c.inUse);
      }
      EXPECT_EQ(ModeOf(other), 0600u);  // nothing followed the link
      ::chmod(m_dir.c_str(), 0755);
      std::filesystem::remove_all(LockOf(kind));
    }
  }
}

}  // namespace
