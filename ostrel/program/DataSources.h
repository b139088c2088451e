#pragma once
// The data sources and the task lists of the Database administration program:
// it registers "TARNIC:" data sources itself (their kinds are
// dbfiles::SourceKind), keeps the measurement tasks in [DBList] and the
// calibration tasks in [DBListCali] of the system database, and creates and
// deletes task databases.
#include <memory>
#include <string>
#include <vector>

#include "DBFiles.h"
#include "db/Database.h"

namespace platform::db {
class FileClaim;
}

namespace ostrel {

// A data source that could not be registered: string 108 and why, whole,
// to be shown as it stands.
class DataSourceError : public platform::CDBException {
 public:
  using CDBException::CDBException;
};

struct TaskEntry {
  std::string name;
  std::string description;
  std::string serial;
};

// A file name made from a description: no character a file name can not
// hold, and no leading '.' that would hide the file.
std::string SafeFileName(const std::string& description);

class DataSources {
 public:
  DataSources();
  virtual ~DataSources() = default;
  DataSources(const DataSources&) = delete;
  DataSources& operator=(const DataSources&) = delete;

  // Ends in '/'.
  const std::string& ProgramFolder() const { return m_folder; }
  void SetCurrentName(const std::string& name) { m_current = name; }

  // Registers the system data source and reads the task list; false, with
  // why when asked, when the system database can not be opened.
  bool OpenSystem(std::string* why = nullptr);
  // A non-empty name becomes the current name. A failure is thrown as a
  // DataSourceError, which the caller shows.
  void Register(int kind, const std::string& name = std::string());
  // False, after saying so, when the data source could not be removed.
  bool RemoveDataSource(const std::string& name);
  // False, after saying so, when the database file could not be deleted.
  // What an interrupted copy or write left beside it goes as well.
  bool DeleteDatabaseFiles(const std::string& name);
  // False, after saying why, when the database file could not be deleted:
  // the data folder can not be written, or a folder has its name.
  bool CanDeleteDatabaseFiles(const std::string& name);
  bool DatabaseFileExists(const std::string& name) const;
  std::string DataFile(const std::string& name) const;
  // The journal of a restore into the task of that name while it runs.
  std::string RestoreJournal(const std::string& name) const;

  // The sole claim on a task's database file, held while the task is deleted
  // or replaced. Null, after telling the person (refusalId: the text naming
  // the task, %s its description), while a program has the file open, or
  // when the claim cannot be taken (the reason, naming the file).
  std::unique_ptr<platform::db::FileClaim> ClaimTask(const std::string& name, const std::string& description,
                                                     unsigned refusalId);

  // The names of the tasks with that description.
  std::vector<std::string> TaskNames(const std::string& description, int kind);
  // Makes the task's database from the prototype and lists it; returns its
  // name. A failure is shown and thrown, and leaves no task behind.
  std::string CreateTask(const std::string& description, const std::string& serial, int kind);
  // A database name for a new task: the description's first letters,
  // counted up past every name a file, a list row or an unfinished restore
  // holds.
  std::string NewTaskName(const std::string& description);
  // The task's database, unlisted: a copy of the kind's prototype, reached
  // through its data source. Throws a database error.
  void MakeTaskDatabase(const std::string& name, int kind);
  // Deletes every task of that description, each under its sole claim and
  // as a TaskRestore deletes it. False when one could not be deleted: a task
  // in use or one whose file could not go is left listed and whole; one
  // whose leftovers could not go after it left the list has them deleted at
  // the next start. Database errors are shown.
  bool DeleteTask(const std::string& description, int kind);
  // All rows, in list order. Database errors are thrown.
  std::vector<TaskEntry> ReadTaskList(int kind);

 protected:
  // The installer's removal of a data source ("TARNIC:" + name).
  virtual bool Unregister(const std::string& dataSource);

 private:
  void ShowDeleteFailed(const std::string& name, const std::string& why) const;

  std::string m_folder;
  std::string m_current;
};

// Shows a database error with the database's message; a DataSourceError as
// it stands.
void ReportDatabaseError(const std::exception& e);

}  // namespace ostrel
