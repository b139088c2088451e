/*
 * Tests of the system setup: the first start makes the system and prototype databases, and the
 * settings row round-trips to the next start with bounded face names and unit conversion. They
 * cover refusing a foreign system file while leaving it untouched, naming and creating tasks from
 * the prototype, and filtering the task list by monitor serial. They also cover keeping
 * calibration tasks apart, the wording of registration and system-database failures, and the file
 * claims that keep open tasks from being deleted. Small stubs stand in for a sorting list box, an
 * observer, a window store and a read-only folder.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ProgramProfiles.h"
#include "COException.h"
#include "DBFiles.h"
#include "DataTestSupport.h"
#include "ListBox.h"
#include "StringIds.h"
#include "core/App.h"
#include "db/DataSource.h"
#include "db/FileClaim.h"
#include "DBDoc.h"

namespace {

using kovo::test::DataTest;
using kovo::test::EnvironmentScope;
namespace fs = std::filesystem;

// A sorting list box, as the open-task dialog has.
class SortedList : public IListBox {
 public:
  // The list models a sorted list box: AddString inserts in order and returns the index where the
  // text landed, and the item data and name are then set at that index.
  void ResetContent() override { items.clear(); }
  int AddString(const std::string& text) override {
    // upper_bound puts an equal text after those already there, so equal texts keep the order they
    // were added in.
    auto it = std::upper_bound(items.begin(), items.end(), text,
                               [](const std::string& t, const Item& i) { return t < i.text; });
    auto at = items.insert(it, Item{text, "", 0});
    return static_cast<int>(at - items.begin());
  }
  void SetItemData(int index, long data) override { items[static_cast<size_t>(index)].data = data; }
  void SetItemString(int index, const std::string& s) override { items[static_cast<size_t>(index)].name = s; }
  struct Item {
    std::string text;
    std::string name;
    long data;
  };
  std::vector<Item> items;
};

// Keeps every notified event kind in arrival order, so a test can see both the count and the
// kinds.
class CountingObserver : public CGenObserver {
 public:
  void Update(const CGenEvent& e) override { kinds.push_back(e.kind); }
  std::vector<int> kinds;
};

// Counts saves and restores of the window layout, so a test can check whether closing saved it.
class RecordingStore : public IWindowStore {
 public:
  void Save() override { ++saves; }
  void Restore() override { ++restores; }
  int saves = 0;
  int restores = 0;
};

using SystemSetupTest = DataTest;

TEST_F(SystemSetupTest, AFirstStartMakesTheDatabasesAndReadsTheSettingsRow) {
  // The fixture's ODBC folder is the program folder; the expected value carries a trailing slash.
  const std::string folder = odbc.Dir().Path() + "/";
  EXPECT_EQ(setup->GetProgramFolder(), folder);
  EXPECT_TRUE(fs::exists(folder + "data/SYSTEM.db"));
  EXPECT_TRUE(fs::exists(folder + "prototyp/MEAS.db"));
  EXPECT_TRUE(fs::exists(folder + "prototyp/MEASCALI.db"));
  EXPECT_EQ(platform::db::DataSourceFile("TARNIC:SYSTEM"), folder + "data/SYSTEM.db");
  // These are the values a fresh settings row yields.
  EXPECT_EQ(setup->GetFont().lfFaceName, "DejaVu Sans");
  EXPECT_EQ(setup->GetFont().lfHeight, -13);
  EXPECT_EQ(setup->GetGasConcUnitText(), "ppm");
  EXPECT_DOUBLE_EQ(setup->GetNormTemp(), 20.0);
}

TEST_F(SystemSetupTest, SavedSettingsAreReadByTheNextStart) {
  platform::LOGFONT f = setup->GetFont();
  f.lfHeight = -20;
  f.lfItalic = true;
  // Forty characters exceed what the font holds; the next start reads back only 31 of them.
  f.lfFaceName = std::string(40, 'F');  // longer than a face name holds
  setup->SetFont(f);
  setup->SetComPort(2);
  // Setting the port reaches the monitor at once, before any save.
  EXPECT_EQ(monitor.port, 2);
  setup->SetTempUnit(COTempUnit::fahrenheit);
  // 68 in Fahrenheit is 20 °C, which the next start reads back as (68 − 32) × 5 / 9 = 20.
  setup->SetNormTemp(68.0f);
  setup->SetGasConcUnit(COConcUnit::mg_m3);
  setup->Save();
  setup->SetComPort(3);
  setup->Save();  // the row stays in edit mode: a second save works

  // A new context with the Online profile stands for the program's next start, reading the
  // settings saved above.
  DataContext nextRun(kovo::test::ProfileOf("Online"));
  COSystemSetup& next = nextRun.Setup();
  ASSERT_TRUE(next.OpenSystemDatabase());
  EXPECT_EQ(next.GetComPort(), 3);
  EXPECT_EQ(next.GetFont().lfHeight, -20);
  EXPECT_TRUE(next.GetFont().lfItalic);
  EXPECT_EQ(next.GetFont().lfFaceName, std::string(31, 'F'));
  EXPECT_EQ(next.GetGasConcUnit().GetUnit(), COConcUnit::mg_m3);
  EXPECT_NEAR(next.GetNormTempIn(COTempUnit(COTempUnit::celsius)), 20.0, 1e-4);
}

// Another program's file where the system database belongs is refused as it
// lies at every start, with what is wrong with it.
TEST_F(SystemSetupTest, AFileThatIsNoSystemDatabaseIsRefusedAndLeftAsItLies) {
  using kovo::test::ForeignFile;
  const std::string file = odbc.Dir().Path() + "/data/SYSTEM.db";
  // The sequence and the context are released so the test can replace the system file before each
  // case.
  sequence.Close();
  context.reset();
  const struct {
    const char* what;
    ForeignFile kind;
    std::string wrong;
  } cases[] = {
      {"another program's database", ForeignFile::kDatabase, "): not the system database: it has no table [Global]"},
      {"one with rows in its log", ForeignFile::kLoggedDatabase,
       "): not the system database: it has no table [Global]"},
      {"no database", ForeignFile::kText, "): [SQLite]file is not a database (26)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kovo::test::MakeForeignFile(file, c.kind);
    const std::string before = kovo::test::FileState(file);
    // Two starts in a row show that the refusal changes nothing the next start would see.
    for (int start = 0; start < 2; ++start) {
      DataContext run(kovo::test::ProfileOf("Online"));
      EXPECT_FALSE(run.Setup().OpenSystemDatabase());
    }
    try {
      dbfiles::CheckSystemFile();
      ADD_FAILURE() << "passed";
    } catch (const platform::CDBException& e) {
      // rfind with position 0 tests that the message begins with this text; the suffix says what
      // is wrong with this kind of file.
      EXPECT_EQ(e.m_strError.rfind("Unable to open data source TARNIC:SYSTEM (" + file + c.wrong, 0), 0u)
          << e.m_strError;
    }
    // FileState is compared to the state before the starts, so any write to the file would show.
    EXPECT_TRUE(kovo::test::FileState(file) == before) << "the file changed";
  }
}

TEST_F(SystemSetupTest, AFaceNameFromTheDatabaseIsBoundedToWhatTheFontHolds) {
  {
    platform::CDatabase db;
    // The face name is written straight into the row, past the setup, with 255 characters; the
    // scope closes the connection before the next start reads it.
    db.Open(dbfiles::ConnectString("SYSTEM"));
    db.ExecuteSQL("UPDATE [Global] SET [FontFaceName] = '" + std::string(255, 'x') + "'");
  }
  DataContext nextRun(kovo::test::ProfileOf("Online"));
  COSystemSetup& next = nextRun.Setup();
  ASSERT_TRUE(next.OpenSystemDatabase());
  EXPECT_EQ(next.GetFont().lfFaceName, std::string(31, 'x'));
}

TEST_F(SystemSetupTest, FontsAndTheNormalisationTemperatureFollowTheirUnits) {
  platform::LOGFONT f;
  f.lfHeight = -13;
  f.lfWidth = 7;
  setup->SetFont(f);
  // From a height of -13 and a width of 7 the small font is -8 high and 4 wide.
  EXPECT_EQ(setup->GetSmallFont().lfHeight, -8);
  EXPECT_EQ(setup->GetSmallFont().lfWidth, 4);
  setup->SetTempUnit(COTempUnit::kelvin);
  // 293.15 K is 20 °C, which is 68 °F once the unit changes; the stored temperature follows the
  // unit.
  setup->SetNormTemp(293.15f);
  EXPECT_NEAR(setup->GetNormTempIn(COTempUnit(COTempUnit::celsius)), 20.0, 1e-4);
  setup->SetTempUnit(COTempUnit::fahrenheit);
  EXPECT_NEAR(setup->GetNormTemp(), 68.0, 1e-4);
}

TEST_F(SystemSetupTest, MarkingATaskOpenNotifiesOnceAndClosingNotifiesNothing) {
  CountingObserver obs;
  genSub.Attach(&obs);
  setup->SetMeasDatabaseOpen(true);
  setup->SetMeasDatabaseOpen(false);
  // Opening notifies eDBChanged once, and closing adds no notification.
  EXPECT_EQ(obs.kinds, std::vector<int>({eDBChanged}));
  genSub.Detach(&obs);
}

TEST_F(SystemSetupTest, ClosingWhileMeasuringAsksFirst) {
  RecordingStore store;
  context->SetWindowStore(&store);
  setup->SetMeasDatabaseOpen(true);
  monitor.state = MeasState::active;
  // The scripted reply answers the confirmation. Cancel leaves the task open, the measurement
  // running and the window layout unsaved, while OK stops the monitor once, saves the layout once
  // and closes.
  messages.Answer(platform::IDCANCEL);
  EXPECT_FALSE(setup->CanCloseDatabase());
  EXPECT_TRUE(setup->IsMeasDatabaseOpen());
  EXPECT_EQ(monitor.stops, 0);
  EXPECT_EQ(store.saves, 0);
  messages.Answer(platform::IDOK);
  EXPECT_TRUE(setup->CanCloseDatabase());
  EXPECT_FALSE(setup->IsMeasDatabaseOpen());
  EXPECT_EQ(monitor.stops, 1);
  EXPECT_EQ(store.saves, 1);
  // One confirmation text is shown per attempt, so two attempts show it twice.
  EXPECT_EQ(Shown(), std::vector<std::string>(2, "This action will stop the measurement"));
}

TEST(TaskNames, ComeFromTheDescriptionAndCountUpFirstCharacterFirst) {
  const std::pair<const char*, const char*> names[] = {
      {"Test 1", "TESTAAAA"}, {"", "AAAAAAAA"}, {"abc", "ABCAAAAA"}, {"longer than eight", "LONGERAT"},
      {"µg/m³", "AAGAMAAA"},
  };
  // Each description maps to an upper-case eight-character name padded with 'A'.
  for (const auto& n : names) EXPECT_EQ(COSystemSetup::NameFromDescription(n.first), n.second) << n.first;
  const std::pair<const char*, const char*> next[] = {
      {"TESTAAAA", "UESTAAAA"}, {"ZZABCDEF", "AABBCDEF"}, {"ZZZZZZZZ", "AAAAAAAA"}, {"ZZZZZZZY", "AAAAAAAZ"}};
  for (const auto& n : next) EXPECT_EQ(COSystemSetup::NextName(n.first), n.second) << n.first;
}

TEST_F(SystemSetupTest, ANewTaskIsACopyOfThePrototypeUnderAFreeName) {
  const std::string data = odbc.Dir().Path() + "/data/";
  // ABCAAAAA and BBCAAAAA are taken, so "abc" steps twice from ABCAAAAA to CBCAAAAA.
  std::ofstream(data + "ABCAAAAA.db") << "taken";
  std::ofstream(data + "BBCAAAAA.db") << "taken";
  setup->CreateMeasDatabase("abc");
  EXPECT_EQ(setup->GetDatabaseName(), "CBCAAAAA");
  EXPECT_TRUE(setup->DatabaseExists("CBCAAAAA"));
  // The files that were there are untouched.
  std::ifstream taken(data + "ABCAAAAA.db");
  std::string content;
  taken >> content;
  EXPECT_EQ(content, "taken");
  // Reachable by its data source, with the prototype's tables and rows.
  int status = -1;
  // The prototype's [Sequence] row "Sequence 1" shows that the new file is a copy reachable
  // through its own data source.
  std::string out = kovo::test::RunCommand("echo 'SELECT [Name] FROM [Sequence]' | isql -b -v TARNIC:CBCAAAAA 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Sequence 1"), std::string::npos) << out;
  EXPECT_TRUE(setup->IsDescriptionInList("abc"));
  // Descriptions match only in the same case.
  EXPECT_FALSE(setup->IsDescriptionInList("ABC"));
}

TEST_F(SystemSetupTest, AFailedPrototypeCopyLeavesNoTask) {
  setup->CreateMeasDatabase("first");
  const std::string before = setup->GetDatabaseName();
  // With the prototype gone, the copy fails; the task name, list and data folder must all stay as
  // they were.
  fs::remove(setup->PrototypeFile("MEAS"));
  EXPECT_THROW(setup->CreateMeasDatabase("second"), COException);
  EXPECT_EQ(Shown().back(), "Unable to copy file");
  EXPECT_EQ(setup->GetDatabaseName(), before);
  // SECONDAA is the name "second" would have had.
  EXPECT_FALSE(setup->DatabaseExists("SECONDAA"));
  EXPECT_FALSE(setup->IsDescriptionInList("second"));
  // The failed copy does not leave an empty prototype file in its place.
  EXPECT_FALSE(fs::exists(setup->PrototypeFile("MEAS")));  // not made empty by the attempt
}

TEST_F(SystemSetupTest, TheTaskListShowsTheMonitorsTasksOrAllOfThemOffline) {
  // Each task records the monitor serial in effect when it was made.
  monitor.setup.m_serial.Assign(std::string("SN1"));
  setup->CreateMeasDatabase("zeta");
  monitor.setup.m_serial.Assign(std::string("SN2"));
  setup->CreateMeasDatabase("alpha");
  // "SN1 " differs from "SN1" by its trailing blank, so "mid" belongs to neither of the other two.
  monitor.setup.m_serial.Assign(std::string("SN1 "));  // a trailing blank is another serial
  setup->CreateMeasDatabase("mid");

  monitor.setup.m_serial.Assign(std::string("SN1"));
  SortedList list;
  std::vector<std::string> serials;
  // Online, only tasks whose serial equals the monitor's exactly are listed: "zeta" alone.
  setup->FillDatabaseList(list, serials);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].text, "zeta");
  EXPECT_EQ(list.items[0].name, "ZETAAAAA");

  monitor.offline = true;
  list.items.clear();
  serials.clear();
  setup->FillDatabaseList(list, serials);
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0].text, "alpha");
  EXPECT_EQ(list.items[1].text, "mid");
  EXPECT_EQ(list.items[2].text, "zeta");
  // Offline, every task is listed in sorted order, and the serials line up with the sorted items.
  EXPECT_EQ(serials, std::vector<std::string>({"SN2", "SN1 ", "SN1"}));
}

TEST_F(SystemSetupTest, TheCalibrationKeepsItsTasksApart) {
  setup->CreateMeasDatabase("measuring");
  {
    // A Calibration-profile context has its own task list and data sources; the scope closes it
    // before the checks on this program.
    DataContext calibration(kovo::test::ProfileOf("Calibration"));  // the Calibration program's start
    COSystemSetup& caliSetup = calibration.Setup();
    ASSERT_TRUE(caliSetup.OpenSystemDatabase());
    caliSetup.CreateMeasDatabase("calibrating");
    EXPECT_TRUE(caliSetup.IsDescriptionInList("calibrating"));
    EXPECT_FALSE(caliSetup.IsDescriptionInList("measuring"));
    // "calibrating" is named CALIBRAT and registered to that profile's data file.
    EXPECT_EQ(platform::db::DataSourceFile("TARNIC:CALIBRAT"), caliSetup.DataFile("CALIBRAT"));
    caliSetup.ConfigDataSource(dbfiles::kCaliPrototype);
    EXPECT_EQ(platform::db::DataSourceFile("TARNIC:MEASCALI"), caliSetup.PrototypeFile("MEASCALI"));
  }
  EXPECT_TRUE(setup->IsDescriptionInList("measuring"));
  EXPECT_FALSE(setup->IsDescriptionInList("calibrating"));
  // A copy of the calibration prototype, with its own [Sequence].
  int status = -1;
  // The query names a column of the calibration prototype's [Sequence], and the test expects it to
  // succeed on the copied task.
  std::string out = kovo::test::RunCommand("echo 'SELECT [CaliMode] FROM [Sequence]' | isql -b TARNIC:CALIBRAT 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
}

// Told once, by whoever asked for the registration, with the whole reason.
TEST_F(SystemSetupTest, ARegistrationFailureIsRaisedWithItsWholeReasonAndShownByNone) {
  // Each call registers the named data source and expects a COException carrying the create-failed
  // string id; it returns the message, whose reason follows a blank line after the heading.
  auto raised = [&](const std::string& name) {
    setup->SetDatabaseName(name);
    try {
      setup->ConfigDataSource(dbfiles::kMeasTask);
    } catch (const COException& e) {
      EXPECT_EQ(e.GetStringId(), unsigned(IDS_CREATE_DATASOURCE_FAILED));
      return e.GetMessage();
    }
    ADD_FAILURE() << "registered " << name;
    return std::string();
  };
  messages.Clear();
  // A newline in the name makes invalid data-source attributes.
  EXPECT_EQ(raised("BAD\nNAME"), "Unable to create datasource\n\nInvalid data source attributes for TARNIC:BAD\nNAME");

  // A data-source file whose folder cannot be made: the person reads why.
  const std::string blocker = odbc.File("blocker");
  // A plain file named blocker makes any path below it impossible as a folder, giving "Not a
  // directory".
  std::ofstream(blocker).flush();
  {
    EnvironmentScope blocked("ODBCINI", blocker + "/odbc.ini");
    EXPECT_EQ(raised("GOODNAME"), "Unable to create datasource\n\nUnable to make the folder of the data-source file " +
                                      blocker + "/odbc.ini: Not a directory");
  }
  // The failures are only raised; nothing is shown to the person.
  EXPECT_TRUE(Shown().empty()) << Shown().front();
}

// Every program that has a task open holds its claim, so the Database
// administration program neither deletes nor restores over it; the claim
// goes when the task closes.
TEST_F(SystemSetupTest, ATaskOpenInAnyProgramIsClaimedUntilItCloses) {
  const std::string name = NewTask("claimed");
  const std::string file = setup->DataFile(name);
  // The fixture's own claim is released first, so each program's claim below is the only one.
  sequence.Close();
  setup->SetMeasDatabaseOpen(false);
  ASSERT_FALSE(platform::db::FileClaim::InUse(file));
  for (const char* program : {"Online", "Presentation", "Offline"}) {
    // Opening in each of the three programs takes the claim, which blocks a sole claim until
    // closing the task releases it.
    SCOPED_TRACE(program);
    DataContext other{kovo::test::ProfileOf(program)};
    other.SetMeasurement(&monitor);
    ASSERT_TRUE(other.Setup().OpenSystemDatabase());
    ASSERT_TRUE(CDBDoc::OpenTask(other, name, "claimed"));
    EXPECT_TRUE(platform::db::FileClaim::InUse(file));
    EXPECT_FALSE(platform::db::FileClaim::Take(file, platform::db::FileClaim::Kind::Sole));
    ASSERT_TRUE(other.Setup().CanCloseDatabase());
    EXPECT_FALSE(platform::db::FileClaim::InUse(file));
    other.Sequence().Close();
  }
  // A task being deleted or replaced does not open.
  auto sole = platform::db::FileClaim::Take(file, platform::db::FileClaim::Kind::Sole);
  ASSERT_TRUE(sole);
  messages.Clear();
  EXPECT_FALSE(CDBDoc::OpenTask(*context, name, "claimed"));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("Unable to open measurement task\n\n/", 0), 0u) << Shown()[0];
  EXPECT_NE(Shown()[0].find(".db is in use by a program"), std::string::npos) << Shown()[0];
  EXPECT_FALSE(setup->IsMeasDatabaseOpen());

  // Nor does one whose claim cannot be taken: it would be open unclaimed.
  sole.reset();
  fs::remove(platform::db::FileClaim::LockFile(file));
  // A directory where the lock file belongs makes the claim impossible to take, so opening must
  // fail rather than open the task unclaimed.
  fs::create_directories(platform::db::FileClaim::LockFile(file));
  messages.Clear();
  EXPECT_FALSE(CDBDoc::OpenTask(*context, name, "claimed"));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("Unable to open measurement task\n\nUnable to claim ", 0), 0u) << Shown()[0];
  EXPECT_FALSE(setup->IsMeasDatabaseOpen());
}

// A folder that this process may write while nobody may write into it.
class ReadOnlyFolder {
 public:
  // Without root, the entries become 0444 and the folder 0555; Ready reports whether the folder's
  // mode change worked.
  explicit ReadOnlyFolder(const std::string& folder) : m_folder(folder) {
    if (geteuid() != 0) {
      for (const auto& entry : fs::directory_iterator(folder)) ::chmod(entry.path().c_str(), 0444);
      m_ready = ::chmod(folder.c_str(), 0555) == 0;
      return;
    }
    // Root writes whatever the modes say: the folder is mounted read-only.
    m_mounted = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    m_ready = m_mounted && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!m_ready) m_why = std::strerror(errno);
  }
  // As root the mount is detached; otherwise only the folder goes back to 0755 while its entries
  // stay 0444.
  ~ReadOnlyFolder() {
    if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    else ::chmod(m_folder.c_str(), 0755);
  }
  bool Ready() const { return m_ready; }
  const std::string& Why() const { return m_why; }

 private:
  std::string m_folder;
  bool m_mounted = false;
  bool m_ready = false;
  std::string m_why;
};

// A start whose system database cannot be opened learns which file and why,
// whole, and shows it itself, after the message it always gave.
TEST(SystemDatabaseFailure, NamesTheFileAndTheCause) {
  // A case may spoil the data-source file before the first start or after one, when the databases
  // already exist; spoil returns the $ODBCINI value and the text the failure reason must contain.
  struct Case {
    const char* what;
    bool startedBefore;  // the databases exist: only the registration fails
    // Makes the data-source file unusable; returns $ODBCINI and what the
    // reason must hold.
    std::function<std::pair<std::string, std::string>(const std::string& dir)> spoil;
  };
  const Case cases[] = {
      {"a folder for the data-source file that cannot be made", false,
       [](const std::string& dir) {
         std::ofstream(dir + "/blocker").flush();
         const std::string ini = dir + "/blocker/odbc.ini";
         return std::make_pair(ini, "Unable to make the folder of the data-source file " + ini + ": Not a directory");
       }},
      {"$ODBCINI naming a folder", false,
       [](const std::string& dir) {
         fs::create_directories(dir + "/odbc-folder");
         return std::make_pair(dir + "/odbc-folder", dir + "/odbc-folder: Is a directory");
       }},
      {"$ODBCINI naming a folder, at a later start", true,
       [](const std::string& dir) {
         fs::create_directories(dir + "/odbc-folder");
         return std::make_pair(dir + "/odbc-folder", dir + "/odbc-folder: Is a directory");
       }},
      {"a read-only data-source file", true,
       [](const std::string& dir) {
         fs::create_directories(dir + "/ro");
         fs::copy_file(dir + "/odbc.ini", dir + "/ro/odbc.ini");
         return std::make_pair(dir + "/ro/odbc.ini",
                               dir + "/ro/odbc.ini: " + std::strerror(geteuid() == 0 ? EROFS : EACCES));
       }},
      {"a data-source file of bytes that are no text", true,
       [](const std::string& dir) {
         static const char kBytes[] = "\n\t\n\x1f\x8b\b\0\xb6[\n[\x01\xff]\n";
         std::ofstream(dir + "/odbc.ini", std::ios::binary | std::ios::trunc).write(kBytes, sizeof kBytes - 1);
         return std::make_pair(dir + "/odbc.ini", "Unable to create datasource\n\nUnable to register data source "
                                                  "TARNIC:SYSTEM: " + dir + "/odbc.ini is damaged: its line 3 stands "
                                                  "before the first [section]");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own ODBC folder, program folder and message sink, so no case sees
    // another's files or messages.
    kovo::test::OdbcScope odbc;
    kovo::test::ProgramFolderScope folder(odbc.Dir().Path());
    platform::ScriptedMessageSink messages;
    if (c.startedBefore) {
      DataContext first{kovo::test::ProfileOf("Online")};
      ASSERT_TRUE(first.Setup().OpenSystemDatabase());
    }
    const auto [ini, reason] = c.spoil(odbc.Dir().Path());
    EnvironmentScope spoilt("ODBCINI", ini);
    std::unique_ptr<ReadOnlyFolder> readOnly;
    // Only the read-only case's path contains "/ro/", and only after the folder is made read-only
    // does its file become unwritable.
    if (ini.find("/ro/") != std::string::npos) {
      readOnly = std::make_unique<ReadOnlyFolder>(odbc.File("ro"));
      if (!readOnly->Ready()) {
        ADD_FAILURE() << "no read-only folder here: " << readOnly->Why();
        continue;
      }
    }
    DataContext context{kovo::test::ProfileOf("Online")};
    EXPECT_FALSE(context.Setup().OpenSystemDatabase());
    // The reason is kept on the setup for the caller to show; the start shows no message of its
    // own.
    const std::string why = context.Setup().SystemDatabaseFailure();
    EXPECT_NE(why.find(reason), std::string::npos) << why;
    // Told once, by the start that asked.
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  }
}

}  // namespace
