/*
 * Manages the database administration program's data sources and task lists. Register binds a
 * "TARNIC:" data source name to a description and a database file, chosen by kind. CORecDBList
 * reads and adds rows of the task lists, with the calibration list chosen by a flag. CreateTask
 * copies the kind's prototype into a new file and lists it, and removes everything again if any
 * step throws. DeleteTask takes a sole claim on each task's file and hands the deletion to
 * TaskRestore; failures are shown in message boxes.
 */
#include "DataSources.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "BackupStrings.h"
#include "CORecDBList.h"
#include "COSystemSetup.h"
#include "DBFiles.h"
#include "OstrelStrings.h"
#include "TaskRestore.h"
#include "core/App.h"
#include "core/Exception.h"
#include "core/MessageSink.h"
#include "core/StringTable.h"
#include "core/Text.h"
#include "db/DataSource.h"
#include "db/FileClaim.h"

namespace ostrel {
namespace {

const char* const kMeasDescription = "KovoPC Software Measurement Database";
const char* const kCaliDescription = "KovoPC Software Calibration Database";
const char* const kSystemDescription = "KovoPC Software System Database";

void Show(const std::string& text) { platform::MessageBox(text, platform::MB_OK | platform::MB_ICONERROR); }

}  // namespace

// GetMessage is used when the exception is a platform CException, what() otherwise. A
// DataSourceError already carries its lead text, so it is not wrapped in IDS_DATABASE_ERROR.
void ReportDatabaseError(const std::exception& e) {
  const auto* c = dynamic_cast<const platform::CException*>(&e);
  const std::string message = c ? c->GetMessage() : std::string(e.what());
  if (dynamic_cast<const DataSourceError*>(&e) != nullptr)
    Show(message);
  else
    Show(platform::Format(platform::LoadString(IDS_DATABASE_ERROR).c_str(), message.c_str()));
}

// Example: "A/B:C" gives "A_B_C" and ".cal" gives "_cal"; only the first character is checked for
// '.', and an empty description stays empty.
std::string SafeFileName(const std::string& description) {
  std::string name = description;
  for (char& c : name) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  if (!name.empty() && name[0] == '.') name[0] = '_';
  return name;
}

DataSources::DataSources() : m_folder(platform::ProgramFolder()) {
  // Ensures the trailing '/'; an empty program folder becomes "/".
  if (m_folder.empty() || m_folder.back() != '/') m_folder += '/';
}

std::string DataSources::DataFile(const std::string& name) const {
  return m_folder + dbfiles::kDataFolder + name + dbfiles::kExtension;
}

std::string DataSources::RestoreJournal(const std::string& name) const {
  return m_folder + dbfiles::kDataFolder + name + ".restore";
}

bool DataSources::DatabaseFileExists(const std::string& name) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(DataFile(name), ec);
}

// Registering the system data source and reading both lists proves the system database can be
// opened; the lists read here are discarded.
bool DataSources::OpenSystem(std::string* why) {
  try {
    Register(dbfiles::kSystem);
    ReadTaskList(dbfiles::kMeasTask);
    ReadTaskList(dbfiles::kCaliTask);
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return false;
  }
  return true;
}

void DataSources::Register(int kind, const std::string& name) {
  // Only the two task kinds use m_current as their file; the system database and the prototypes
  // have fixed file names.
  if (!name.empty()) m_current = name;
  std::string description = kMeasDescription;
  std::string folder = m_folder + dbfiles::kDataFolder;
  std::string file = m_current;
  switch (kind) {
    case dbfiles::kMeasTask:
      break;
    case dbfiles::kCaliTask:
      description = kCaliDescription;
      break;
    case dbfiles::kSystem:
      description = kSystemDescription, file = dbfiles::kSystemName;
      break;
    case dbfiles::kMeasPrototype:
      folder = m_folder + dbfiles::kPrototypeFolder, file = dbfiles::kMeasName;
      break;
    case dbfiles::kCaliPrototype:
      description = kCaliDescription, folder = m_folder + dbfiles::kPrototypeFolder, file = dbfiles::kCaliName;
      break;
    // An unknown kind is thrown as a DataSourceError, like a failed registration.
    default:
      throw DataSourceError(0, platform::LoadString(IDS_DATASOURCE_ERROR));
  }
  try {
    platform::db::RegisterDataSource(dbfiles::DataSourceName(file), description, folder + file + dbfiles::kExtension);
  } catch (const platform::CDBException& e) {
    // Keeps the driver's return code and file so the error can be shown as it stands.
    DataSourceError error(e.m_nRetCode, platform::LoadString(IDS_DATASOURCE_ERROR) + "\n\n" + e.GetMessage());
    error.m_strFile = e.m_strFile;
    throw error;
  }
}

bool DataSources::Unregister(const std::string& dataSource) { return platform::db::RemoveDataSource(dataSource); }

bool DataSources::RemoveDataSource(const std::string& name) {
  if (Unregister(dbfiles::DataSourceName(name))) return true;
  Show(platform::LoadString(IDS_REMOVE_DATASOURCE_FAILED) + name);
  return false;
}

void DataSources::ShowDeleteFailed(const std::string& name, const std::string& why) const {
  const std::string file = DataFile(name);
  // Shows the file's path without its extension, which DataFile always appends.
  Show(platform::LoadString(IDS_DELETE_FILE_FAILED) + file.substr(0, file.size() - std::strlen(dbfiles::kExtension)) +
       ": " + why);
}

bool DataSources::CanDeleteDatabaseFiles(const std::string& name) {
  const std::string folder = m_folder + dbfiles::kDataFolder;
  // Removing a file needs write and search permission on its folder; AT_EACCESS checks them with
  // the effective IDs.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    ShowDeleteFailed(name, folder + ": " + std::strerror(errno));
    return false;
  }
  std::error_code ec;
  // A directory with the file's name cannot be removed as a file.
  if (std::filesystem::is_directory(DataFile(name), ec)) {
    ShowDeleteFailed(name, std::strerror(EISDIR));
    return false;
  }
  return true;
}

bool DataSources::DeleteDatabaseFiles(const std::string& name) {
  const std::string file = DataFile(name);
  std::error_code ec;
  // A file that is already missing counts as deleted.
  if (std::filesystem::exists(file, ec) && (!std::filesystem::remove(file, ec) || ec)) {
    ShowDeleteFailed(name, ec.message());
    return false;
  }
  // What SQLite leaves beside a database, as the lock file was, and the copy
  // that a crash kept from being put in place.
  for (const char* extra : {"-journal", "-wal", "-shm", ".new", ".new-journal", ".new-wal", ".new-shm"})
    std::filesystem::remove(file + extra, ec);
  return true;
}

std::unique_ptr<platform::db::FileClaim> DataSources::ClaimTask(const std::string& name,
                                                                const std::string& description, unsigned refusalId) {
  const std::string file = DataFile(name);
  std::string why;
  bool held = false;
  auto claim = platform::db::FileClaim::Take(file, platform::db::FileClaim::Kind::Sole, &why, &held);
  if (claim) return claim;
  // A claim that cannot be taken at all leaves the task alone just the same.
  Show(held ? platform::Format(platform::LoadString(refusalId).c_str(), description.c_str()) : why);
  return nullptr;
}

std::vector<TaskEntry> DataSources::ReadTaskList(int kind) {
  std::vector<TaskEntry> tasks;
  ::CORecDBList list(kind == dbfiles::kCaliTask);
  list.Open(platform::CRecordset::snapshot);
  for (; !list.IsEOF(); list.MoveNext()) tasks.push_back({list.m_DBName, list.m_DBDesc, list.m_DBSerial});
  list.Close();
  return tasks;
}

std::vector<std::string> DataSources::TaskNames(const std::string& description, int kind) {
  std::vector<std::string> names;
  // Several tasks can share one description, so every match is kept.
  for (const TaskEntry& t : ReadTaskList(kind))
    if (t.description == description) names.push_back(t.name);
  return names;
}

std::string DataSources::NewTaskName(const std::string& description) {
  std::vector<std::string> listed;
  // Names from both lists are collected, so a new name is unique across measurement and
  // calibration tasks.
  for (int kind : {static_cast<int>(dbfiles::kMeasTask), static_cast<int>(dbfiles::kCaliTask)})
    for (const TaskEntry& t : ReadTaskList(kind)) listed.push_back(t.name);
  auto taken = [&](const std::string& name) {
    std::error_code ec;
    return DatabaseFileExists(name) || std::filesystem::exists(RestoreJournal(name), ec) ||
           std::find(listed.begin(), listed.end(), name) != listed.end();
  };
  std::string name = COSystemSetup::NameFromDescription(description);
  const std::string first = name;
  while (taken(name)) {
    name = COSystemSetup::NextName(name);
    // Coming back to the first candidate means every name in NextName's cycle is taken.
    if (name == first) throw platform::CDBException(0, "No database name is left for " + description);
  }
  return name;
}

void DataSources::MakeTaskDatabase(const std::string& name, int kind) {
  // The prototype's data source must be registered before CopyDatabase reads through it;
  // registering the task then makes name the current name.
  Register(kind == dbfiles::kCaliTask ? dbfiles::kCaliPrototype : dbfiles::kMeasPrototype);
  Register(kind, name);
  platform::db::CopyDatabase(dbfiles::DataSourceName(kind == dbfiles::kCaliTask ? dbfiles::kCaliName : dbfiles::kMeasName),
                             DataFile(name));
}

std::string DataSources::CreateTask(const std::string& description, const std::string& serial, int kind) {
  const std::string name = NewTaskName(description);
  try {
    MakeTaskDatabase(name, kind);
    ::CORecDBList list(kind == dbfiles::kCaliTask);
    list.Open(platform::CRecordset::dynaset);
    list.AddNew();
    list.m_DBName = name;
    list.m_DBDesc = description;
    list.m_DBSerial = serial;
    list.Update();
  } catch (...) {
    // A task that is not listed is no task: nothing of it stays.
    std::error_code ec;
    std::filesystem::remove(DataFile(name), ec);
    platform::db::RemoveDataSource(dbfiles::DataSourceName(name));
    throw;
  }
  return name;
}

bool DataSources::DeleteTask(const std::string& description, int kind) {
  std::vector<std::string> names;
  try {
    names = TaskNames(description, kind);
  } catch (const std::exception& e) {
    ReportDatabaseError(e);
    return false;
  }
  bool ok = true;
  for (const std::string& name : names) {
    // Held until the task is gone: no program opens it meanwhile.
    auto claim = ClaimTask(name, description, IDS_DELETE_IN_USE);
    if (!claim) {
      ok = false;
      continue;
    }
    try {
      // Delete runs before && ok is evaluated, so each task is still attempted after an earlier
      // one has failed.
      ok = TaskRestore(*this, kind).Delete(std::move(claim), name) && ok;
    } catch (const std::exception& e) {
      ReportDatabaseError(e);
      ok = false;
    }
  }
  return ok;
}

}  // namespace ostrel
