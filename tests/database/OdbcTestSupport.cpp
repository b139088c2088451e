/*
 * Test support for running a database either embedded or through the SQLite3 ODBC driver, and for
 * looking at files from outside. OdbcScope creates an empty odbc.ini in its own directory.
 * MakeDatabase creates a database under a data source name and, for the ODBC path, writes that
 * source's Driver attribute as the driver library's path. That path is found once by connecting to
 * the driver and searching the loaded objects. The other helpers run a shell command, write files
 * that are not tasks, snapshot a file with its SQLite companions and dump five task tables as
 * text.
 */
#include "OdbcTestSupport.h"

#include <gtest/gtest.h>
#include <link.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "db/DataSource.h"
#include "db/Database.h"

namespace kovo::test {

namespace {

// The file of the SQLite3 ODBC driver, as the driver manager loads it for
// the driver's name.
std::string DriverLibrary() {
  // The path is worked out once per process. If the initialiser throws, the static stays
  // uninitialised, so the next call tries again.
  static const std::string path = [] {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // An in-memory database makes the connect load the driver without touching any file.
    std::string cs = std::string("DRIVER={") + platform::db::kDriverName + "};Database=:memory:";
    std::string found;
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                       nullptr, SQL_DRIVER_NOPROMPT))) {
      // The search runs while still connected, so the driver is still loaded. The first loaded
      // object whose path contains sqlite3odbc wins, and returning 1 stops the iteration.
      dl_iterate_phdr(
          [](dl_phdr_info* info, size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("sqlite3odbc") == std::string::npos) return 0;
            *static_cast<std::string*>(data) = name;
            return 1;
          },
          &found);
      SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    // An empty result means either the connect failed or no loaded object matched.
    if (found.empty()) throw std::runtime_error("the SQLite3 ODBC driver's library was not found");
    return found;
  }();
  return path;
}

}  // namespace

std::string DbPathName(DbPath path) { return path == DbPath::kEmbedded ? "Embedded" : "Odbc"; }

// The temporary stream is flushed and closed at once, leaving the file present and empty.
OdbcScope::OdbcScope() : m_ini(m_dir.File("odbc.ini")) { std::ofstream(m_ini).flush(); }

OdbcScope::~OdbcScope() = default;

void OdbcScope::MakeDatabase(const std::string& dsn, const std::string& file, const std::string& script,
                             DbPath path) const {
  platform::db::CreateDatabase(dsn, "test", file, script);
  if (path == DbPath::kOdbc) RouteThroughOdbc(dsn);
}

// The Driver attribute is set to the library file rather than to the driver's name.
void OdbcScope::RouteThroughOdbc(const std::string& dsn) { SetAttribute(dsn, "Driver", DriverLibrary()); }

void OdbcScope::SetAttribute(const std::string& dsn, const std::string& key, const std::string& value) {
  if (!SQLWritePrivateProfileString(dsn.c_str(), key.c_str(), value.c_str(), "odbc.ini"))
    throw std::runtime_error("unable to set " + key + " of " + dsn);
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  // Status is -1 when the command did not exit normally. If popen fails, the output is empty and
  // status is left as it was.
  if (status != nullptr) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

void MakeForeignFile(const std::string& file, ForeignFile kind) {
  // Removes any leftover log, index or journal so that no earlier file's companions mix into the
  // new one.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + suffix);
  if (kind == ForeignFile::kText) {
    std::ofstream(file, std::ios::binary) << "name;phone\r\nAnn;123\r\n" << std::string(600, ' ');
    return;
  }
  sqlite3* db = nullptr;
  // An ASSERT failure here returns from this helper only; the calling test goes on.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  if (kind == ForeignFile::kLoggedDatabase) {
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    // The log is not checkpointed on close, so the inserted rows stay in the -wal file beside the
    // main file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('Ann', '123')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

std::string FileState(const std::string& file) {
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The main file and the log are compared byte for byte, but the index only by whether it exists.
  return bytes(file) + "\n-- log " + (std::filesystem::exists(file + "-wal") ? bytes(file + "-wal") : "none") +
         "\n-- index " + (std::filesystem::exists(file + "-shm") ? "there" : "none");
}

std::string TaskRows(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // The handle is closed even when open fails, since sqlite3_open_v2 can still hand one back.
    sqlite3_close(db);
    return "unreadable";
  }
  std::string rows;
  for (const char* table : {"Sequence", "Global", "Alarm", "Meas", "Event"}) {
    rows += std::string("-- ") + table + "\n";
    sqlite3_stmt* st = nullptr;
    // A table that cannot be selected adds its error message in place of its rows, and the dump
    // goes on.
    if (sqlite3_prepare_v2(db, (std::string("SELECT * FROM [") + table + "]").c_str(), -1, &st, nullptr) != SQLITE_OK) {
      rows += sqlite3_errmsg(db);
      continue;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        // A NULL column is written as the text NULL, and every column is followed by '|'.
        rows += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        rows += '|';
      }
      rows += '\n';
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace kovo::test
