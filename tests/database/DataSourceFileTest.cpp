#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "OdbcTestSupport.h"
#include "Spawned.h"
#include "db/DataSource.h"

namespace {

using kovo::test::OdbcScope;

// The user's data-source file holds data sources of other software as well;
// a program killed while it registers one of its own loses none of them.
TEST(DataSourceFile, AProgramKilledWhileItRegistersLeavesEveryDataSourceOfTheFile) {
  OdbcScope odbc;
  std::mt19937 random(std::random_device{}());
  for (int kill = 0; kill < 10; ++kill) {
    SCOPED_TRACE(kill);
    {
      FILE* ini = std::fopen(odbc.IniFile().c_str(), "w");
      ASSERT_NE(ini, nullptr);
      std::fputs("[Accounts]\nDriver=PostgreSQL\nDatabase=accounts\n\n", ini);
      std::fclose(ini);
    }
    kovo::test::Spawned writer({KOVO_INI_WRITER});
    ASSERT_TRUE(writer.Started());
    std::set<int> registered;
    std::string line;
    // A few registrations in, then a moment of its own.
    while (registered.size() < 3 && writer.ReadLine(&line)) registered.insert(std::atoi(line.c_str()));
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
    writer.Kill();
    while (writer.ReadLine(&line)) registered.insert(std::atoi(line.c_str()));

    // The next registration, by whichever program, finds the file whole.
    platform::db::RegisterDataSource("TARNIC:NEXT", "next", "/data/NEXT.db");
    EXPECT_EQ(platform::db::DataSourceFile("Accounts"), "accounts");
    EXPECT_EQ(platform::db::DataSourceFile("TARNIC:NEXT"), "/data/NEXT.db");
    for (int i : registered)
      EXPECT_EQ(platform::db::DataSourceFile("TARNIC:W" + std::to_string(i)), "/data/W" + std::to_string(i) + ".db");
  }
}

// What a killed change left: the copy it made, and the file as it is found
// now, written since by that change or by other software. Every data source
// of either stays, the file's own settings first.
TEST(DataSourceFile, TheCopyALaterStartFindsMendsOnlyWhatTheFileLacks) {
  const std::string copy =
      "[Accounts]\nDriver=PostgreSQL\nDatabase=accounts\n\n[TARNIC:SYSTEM]\nDriver=SQLite3\nDatabase=/data/SYSTEM.db\n\n";
  static const char kNoText[] = "\x7f" "ELF\x02\x01\0\n\x93\xff\n";
  struct Case {
    const char* what;
    std::string file;
    const char* accounts;  // what each data source's Database then is ("" none)
    const char* system;
    const char* mine;
  };
  const Case cases[] = {
      {"a data source added since", copy + "[MyOwn]\nDriver=Text\nDatabase=mine\n", "accounts", "/data/SYSTEM.db",
       "mine"},
      {"a setting changed since", "[Accounts]\nDriver=PostgreSQL\nDatabase=ledger\n\n[TARNIC:SYSTEM]\nDriver=SQLite3\n"
                                  "Database=/data/SYSTEM.db\n\n",
       "ledger", "/data/SYSTEM.db", ""},
      {"cut in a line", "[Accounts]\nDriver=PostgreSQL\nDatabase=acc", "accounts", "/data/SYSTEM.db", ""},
      {"cut at a line's end, a data source added since",
       "[Accounts]\nDriver=PostgreSQL\n[MyOwn]\nDriver=Text\nDatabase=mine\n", "accounts", "/data/SYSTEM.db", "mine"},
      {"cut to nothing", "", "accounts", "/data/SYSTEM.db", ""},
      {"bytes that are no text before a data source added since",
       std::string(kNoText, sizeof kNoText - 1) + "[MyOwn]\nDriver=Text\nDatabase=mine\n", "accounts",
       "/data/SYSTEM.db", "mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OdbcScope odbc;
    std::ofstream(odbc.IniFile() + ".saved", std::ios::binary) << copy;
    std::ofstream(odbc.IniFile(), std::ios::binary | std::ios::trunc) << c.file;

    platform::db::RegisterDataSource("TARNIC:NEXT", "next", "/data/NEXT.db");
    EXPECT_EQ(platform::db::DataSourceFile("Accounts"), c.accounts);
    EXPECT_EQ(platform::db::DataSourceFile("TARNIC:SYSTEM"), c.system);
    EXPECT_EQ(platform::db::DataSourceFile("MyOwn"), c.mine);
    EXPECT_EQ(platform::db::DataSourceFile("TARNIC:NEXT"), "/data/NEXT.db");
    EXPECT_FALSE(std::filesystem::exists(odbc.IniFile() + ".saved"));
    // The file is whole for the next reader, also one that reads it line by line.
    std::ifstream in(odbc.IniFile(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find("ELF"), std::string::npos);
  }
}

}  // namespace
