/*
 * Tests the database administration program's main dialog from end to end: backing up, fully
 * backing up, restoring and deleting tasks, and checking the files, data sources and
 * system-database rows each command leaves behind. A button click on the main dialog runs the
 * whole command synchronously. Inside it, a DialogScript timer answers each modal dialog in queued
 * order, while ScriptedMessageSink records every text shown and gives out queued answers. The
 * fixture builds a fresh installation folder with the system and prototype databases, a free-space
 * stub and the data sources, and only then builds the main dialog, so the order of its members
 * matters. The killed-process tests run a change in a helper process and kill it at a named stop
 * or at a random moment. They then read the result directly with SQLite, both before and after the
 * next start settles the interrupted work.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include <sqlite3.h>

#include <chrono>
#include <random>
#include <thread>

#include "ProgramProfiles.h"
#include "COSequence.h"
#include "ClaimElsewhere.h"
#include "COSystemSetup.h"
#include "DBFiles.h"
#include "DataContext.h"
#include "DataSources.h"
#include "Dialogs.h"
#include "ListBox.h"
#include "OdbcTestSupport.h"
#include "OstrelTestSupport.h"
#include "OstrelsDlg.h"
#include "Spawned.h"
#include "Schema.h"
#include "SpaceControl.h"
#include "TaskRestore.h"
#include "TaskRecords.h"
#include "core/App.h"
#include "core/StringTable.h"
#include "core/MessageSink.h"
#include "core/Text.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/FileClaim.h"
#include "db/Statement.h"
#include "ui/WinApp.h"

using kovo::test::FileState;
using kovo::test::ForeignFile;
using kovo::test::MakeForeignFile;
using kovo::test::OdbcScope;
using kovo::test::ProgramFolderScope;
using kovo::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Answers the program's modal dialogs in order, as a user would: each step
// waits until the dialog of its template is the modal one.
class DialogScript {
 public:
  // Polls every 2 ms. The ticks are delivered by whatever event loop is running, including one
  // that a modal dialog runs inside a clicked command, so steps fire while that command is still
  // on the stack.
  DialogScript() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(2);
  }
  // Steps run strictly in queue order. The same template may be queued twice; the second step runs
  // only once the first has been popped, for example when a dialog is shown again after OK or
  // after a list is reread.
  void Then(int templateId, std::function<void(platform::CDialog*)> step) { m_steps.push_back({templateId, std::move(step)}); }
  // Tests check this after a click: a step still queued means its dialog never became the visible
  // modal one.
  bool Done() const { return m_steps.empty(); }

 private:
  // Does nothing unless the active modal widget is a CDialog whose template matches the front step
  // and which is visible. A dialog that is still opening, or some other dialog, is simply waited
  // out on later ticks.
  void Tick() {
    auto* dlg = dynamic_cast<platform::CDialog*>(QApplication::activeModalWidget());
    if (!dlg || m_steps.empty() || dlg->GetTemplateId() != m_steps.front().first || !dlg->isVisible()) return;
    // The step is moved out and popped before it runs. A step that opens another modal dialog lets
    // ticks run again inside it, and those ticks must already see the next step at the front, not
    // this one a second time.
    auto step = std::move(m_steps.front().second);
    m_steps.pop_front();
    step(dlg);
  }
  QTimer m_timer;
  // Pairs of dialog template id and the step to run against that dialog, consumed from the front.
  std::deque<std::pair<int, std::function<void(platform::CDialog*)>>> m_steps;
};

// The control must be a push button; the cast is not checked, so an id naming any other kind of
// control is undefined.
void Click(platform::CDialog* dlg, int id) { static_cast<QPushButton*>(dlg->GetDlgItem(id))->click(); }

// The texts of the task list, in display order; this is empty when the list holds no rows.
std::vector<std::string> Rows(platform::CDialog* dlg) {
  auto* list = static_cast<QListWidget*>(dlg->GetDlgItem(ostrel::TaskListDialog::kList));
  std::vector<std::string> rows;
  for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
  return rows;
}

// Selects the row of the description (and fails the test without one).
void Select(platform::CDialog* dlg, const std::string& description) {
  // An exact, whole-text match is required. A failing ASSERT returns only from this helper, so a
  // step built by ChooseTask still clicks OK afterwards.
  auto* list = static_cast<QListWidget*>(dlg->GetDlgItem(ostrel::TaskListDialog::kList));
  auto found = list->findItems(QString::fromStdString(description), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << description;
  list->setCurrentItem(found.front());
}

// A radio id of 0 means that no radio is clicked. The radio is clicked before the selection is
// made because it refills the list with the tasks of another kind (Cali shows "Zero run" instead
// of "Hall").
std::function<void(platform::CDialog*)> ChooseTask(const std::string& description, int radio = 0) {
  return [description, radio](platform::CDialog* dlg) {
    if (radio) static_cast<QRadioButton*>(dlg->GetDlgItem(radio))->click();
    Select(dlg, description);
    Click(dlg, platform::IDOK);
  };
}

// An empty description is used too, to check that the name dialog refuses it and stays open.
std::function<void(platform::CDialog*)> TypeName(const std::string& description) {
  return [description](platform::CDialog* dlg) {
    static_cast<QLineEdit*>(dlg->GetDlgItem(ostrel::NewNameDialog::kEdit))->setText(QString::fromStdString(description));
    Click(dlg, platform::IDOK);
  };
}

// Records what FillDatabaseList writes, as (text, data string) pairs. Numeric item data is
// dropped.
class ListRecorder : public IListBox {
 public:
  void ResetContent() override { rows.clear(); }
  // Returns the index of the new row, which SetItemString then uses to attach the data string.
  int AddString(const std::string& text) override {
    rows.push_back({text, ""});
    return static_cast<int>(rows.size()) - 1;
  }
  void SetItemData(int, long) override {}
  // The index must come from AddString since the last ResetContent; it is used unchecked.
  void SetItemString(int index, const std::string& data) override { rows[static_cast<size_t>(index)].second = data; }
  std::vector<std::pair<std::string, std::string>> rows;
};

// The data sources of the program, with an installer that may refuse to
// remove one.
class TestSources : public ostrel::DataSources {
 public:
  // When set, every data-source removal fails, as an installer that refuses it would.
  bool refuseRemoval = false;

 protected:
  // With refuseRemoval set, the && short-circuits: the base Unregister is never called, so the
  // registration stays and false is reported.
  bool Unregister(const std::string& dataSource) override {
    return !refuseRemoval && ostrel::DataSources::Unregister(dataSource);
  }
};

// An installation in a folder of its own: the system database and the two
// prototypes as a first start makes them.
struct Installation {
  // The members have already been built by the time this body runs: the ODBC scope, the temporary
  // folder, and the program folder pointed at it. The databases therefore land in the folder the
  // program will read.
  Installation() {
    fs::create_directories(folder.File("data"));
    fs::create_directories(folder.File("prototyp"));
    platform::db::CreateDatabase("TARNIC:SYSTEM", "system", folder.File("data/SYSTEM.db"), schema::System());
    platform::db::CreateDatabase("TARNIC:MEAS", "meas", folder.File("prototyp/MEAS.db"), schema::Measurement());
    platform::db::CreateDatabase("TARNIC:MEASCALI", "cali", folder.File("prototyp/MEASCALI.db"), schema::Calibration());
  }
  // Declared first, so that the ODBC setup exists before the temporary folder and program folder
  // members are built.
  OdbcScope odbc;
  TempDir folder;
  // Built after folder, because it reads folder.Path().
  ProgramFolderScope programFolder{folder.Path()};
};

}  // namespace

class OstrelProgramTest : public ::testing::Test {
 protected:
  // The stub is installed before the system is opened, so any space check sees the fixture's
  // value.
  void SetUp() override {
    SpaceControl::Global().SetFreeSpace(&m_free);
    ASSERT_TRUE(m_sources.OpenSystem());
  }
  // Removes the global pointer to m_free before the fixture, and m_free with it, are destroyed, so
  // later code never reads a dangling stub.
  void TearDown() override { SpaceControl::Global().SetFreeSpace(nullptr); }

  // A measurement task with measurements, events and a named sequence.
  std::string MakeTask(const std::string& description, int measurements, int kind = dbfiles::kMeasTask) {
    // Every task made here carries serial number "4711", which the header and the Presentation
    // list later show.
    const std::string name = m_sources.CreateTask(description, "4711", kind);
    platform::CDatabase db;
    db.Open(dbfiles::ConnectString(name));
    // Gives the sequence a name derived from the description, so that the round-trip test can
    // compare it after a restore.
    db.ExecuteSQL("UPDATE [Sequence] SET [Name] = '" + description + " run'");
    // A recursive CTE yields i = 1 up to measurements, one row each, spaced 10 seconds apart. The
    // rows mix integer, fractional, NULL, very large and negative values; with 3 measurements, i
    // runs 1, 2, 3 and the last row holds -3 and 3 % 13 = 3.
    db.ExecuteSQL(
        "INSERT INTO [Meas] WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
        std::to_string(measurements) +
        ") SELECT datetime(1717228800 + i * 10, 'unixepoch'), i, i / 7.0, i * 1.5e-3, NULL, 3.4e38, -i, i % 13, "
        "293.15 + i / 100.0, 101.3 FROM r");
    // The event texts carry a semicolon, a backslash and parentheses, which the backup's line
    // format must bring back unchanged.
    db.ExecuteSQL("INSERT INTO [Event] VALUES ('2024-06-01 08:00:10', 0, 'valve; opened \\ twice', 0.0)");
    db.ExecuteSQL("INSERT INTO [Event] VALUES ('2024-06-01 08:00:20', 2, 'CO (Limit 1)', 12.5)");
    return name;
  }

  // Returns the internal names of every task with this description and kind: empty when there is
  // none, and more than one when descriptions repeat.
  std::vector<std::string> Names(const std::string& description, int kind = dbfiles::kMeasTask) {
    return m_sources.TaskNames(description, kind);
  }

  // Deletes the measurement task of the description, "Are you sure ..."
  // answered Yes; the dialog then lists rowsAfter and is closed. What the
  // person was shown.
  std::vector<std::string> DeleteAnsweringYes(const std::string& description,
                                              const std::vector<std::string>& rowsAfter) {
    // Queues IDYES for the confirmation question. The first step picks the task and presses OK;
    // the second step runs when the delete dialog shows again with its list reread, and it checks
    // the remaining rows before closing.
    m_messages.Clear();
    m_messages.Answer(platform::IDYES);
    DialogScript script;
    script.Then(ostrel::DeleteDialog::IDD, ChooseTask(description));
    script.Then(ostrel::DeleteDialog::IDD, [rowsAfter](platform::CDialog* dlg) {
      EXPECT_EQ(Rows(dlg), rowsAfter);
      Click(dlg, ostrel::DeleteDialog::kClose);
    });
    // The click returns only after the command and every modal dialog inside it have finished.
    Click(&m_main, ostrel::COstrelsDlg::kDelete);
    EXPECT_TRUE(script.Done());
    return m_messages.Texts();
  }

  // The first member, so the GUI application exists before any widget member, above all m_main, is
  // built.
  struct Gui {
    Gui() { platform::EnsureGuiApplication(); }
  } m_gui;
  platform::ProgramTexts m_texts{"Database Administration", kovo::ProgramStrings("Database Administration")};
  Installation m_install;
  platform::ScriptedMessageSink m_messages;
  ScriptedDirChooser m_chooser;
  // Starts at 2^30 bytes free, so that no backup splits into volumes unless a test lowers it with
  // Set.
  FixedFreeSpace m_free{1u << 30};
  TestSources m_sources;
  // The last member, built once the installation, sinks, chooser, free-space stub and data sources
  // exist.
  ostrel::COstrelsDlg m_main{m_sources};
};

TEST_F(OstrelProgramTest, ATaskBackedUpOverSmallVolumesDeletedAndRestoredUnderANewNameIsTheSame) {
  const std::string description = "Leak test 3/4: hall";
  // 200 rows are enough for a backup to need at least four volumes of 3000 bytes.
  const std::string name = MakeTask(description, 200);
  TempDir disk;
  m_chooser.AnswerAlways(disk.Path());
  // Each backup volume may then hold at most 3000 bytes, which the loop below checks file by file.
  m_free.Set(3000);

  DialogScript script;
  script.Then(ostrel::BackupDialog::IDD, ChooseTask(description));
  Click(&m_main, ostrel::COstrelsDlg::kBackup);
  EXPECT_TRUE(script.Done());
  // Slash and colon give way in the file's name; the volumes hold whole lines.
  const std::string file = disk.File("Leak test 3_4_ hall.MEA");
  ASSERT_TRUE(fs::exists(file));
  // The first volume is the .MEA file; further volumes are numbered from 002 upward. The count
  // stops at the first gap, so .MEA, .002, .003 and .004 give 4 volumes, and the message speaks of
  // 3 further volumes.
  int volumes = 1;
  while (fs::exists(disk.File("Leak test 3_4_ hall." + platform::Format("%03d", volumes + 1)))) ++volumes;
  EXPECT_GE(volumes, 4);
  // The person is told where the backup is.
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"The backup of " + description + " has finished:\n" + file +
                                                         " and " + std::to_string(volumes - 1) + " further volumes"});
  m_messages.Clear();
  // Every file on the disk, including the first volume, must fit the limit and end on a line
  // break, so that no line is split across volumes.
  for (const auto& entry : fs::directory_iterator(disk.Path())) {
    const std::string bytes = ReadAll(entry.path().string());
    EXPECT_LE(bytes.size(), 3000u) << entry.path();
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << entry.path();
  }
  // The task's database is copied before the delete, so the restored task can be compared with it
  // row by row.
  fs::copy_file(m_install.folder.File("data/" + name + ".db"), disk.File("original.db"));

  // Answers the confirmation question that the delete asks after the task is picked.
  m_messages.Answer(platform::IDYES);  // "Are you sure ..."
  script.Then(ostrel::DeleteDialog::IDD, ChooseTask(description));
  script.Then(ostrel::DeleteDialog::IDD, [&](platform::CDialog* dlg) {
    EXPECT_TRUE(Rows(dlg).empty());  // the list is read again, the dialog stays
    Click(dlg, ostrel::DeleteDialog::kClose);
  });
  Click(&m_main, ostrel::COstrelsDlg::kDelete);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Are you sure you whish to delete " + description});
  // After a delete, the database file is gone, the data source is no longer registered (an empty
  // file name) and no task carries the description.
  EXPECT_FALSE(fs::exists(m_install.folder.File("data/" + name + ".db")));
  EXPECT_EQ(platform::db::DataSourceFile("TARNIC:" + name), "");
  EXPECT_TRUE(Names(description).empty());

  m_messages.Clear();
  // The restore takes the first volume; the file chooser bypasses the open-file dialog.
  m_main.SetFileChooser([&] { return file; });
  // The name dialog is prefilled with the description read from the backup; a new one is typed, so
  // the restored task gets a new description.
  script.Then(ostrel::NewNameDialog::IDD, [&](platform::CDialog* dlg) {
    EXPECT_EQ(dlg->GetDlgItemText(ostrel::NewNameDialog::kEdit), description);  // the file's description
    TypeName("Hall, again")(dlg);
  });
  Click(&m_main, ostrel::COstrelsDlg::kRestore);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"The restore of Leak test 3_4_ hall.MEA has finished: it is the "
                                                         "task Hall, again."});
  const std::vector<std::string> restored = Names("Hall, again");
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0], "HALLAAAG");

  platform::CDatabase db;
  db.Open(dbfiles::ConnectString(restored[0]));
  // The original copy is attached beside the restored database, so both can be compared in one
  // connection.
  db.ExecuteSQL("ATTACH DATABASE '" + disk.File("original.db") + "' AS original");
  // sqlite_master lists tables in the order they were made, so this checks both the set and the
  // order of the seven tables.
  const std::string tables = Query(db, "SELECT group_concat(name, '|') FROM original.sqlite_master WHERE type = 'table'");
  EXPECT_EQ(tables, "Sequence|Alarm|Global|Meas|Event|OpenWindows|OpenColumns");
  for (const char* table : {"Sequence", "Alarm", "Global", "Meas", "Event", "OpenWindows", "OpenColumns"}) {
    const std::string a = std::string("main.[") + table + "]", b = std::string("original.[") + table + "]";
    // EXCEPT compares rows as sets, in both directions, and the row counts catch duplicates that
    // set comparison hides. Equal tables with 200 rows give "0/0/200" on both sides.
    EXPECT_EQ(Query(db, "SELECT count(*) FROM (SELECT * FROM " + a + " EXCEPT SELECT * FROM " + b + ")") + "/" +
                  Query(db, "SELECT count(*) FROM (SELECT * FROM " + b + " EXCEPT SELECT * FROM " + a + ")") + "/" +
                  Query(db, "SELECT count(*) FROM " + a),
              "0/0/" + Query(db, "SELECT count(*) FROM " + b))
        << table;
  }
  db.Close();

  // The restored task is one the Presentation program lists and opens.
  DataContext presentation(kovo::test::ProfileOf("Presentation"));
  ASSERT_TRUE(presentation.Setup().OpenSystemDatabase());
  ListRecorder list;
  std::vector<std::string> serials;
  // Only one task should be listed, with its description, internal name and serial number.
  presentation.Setup().FillDatabaseList(list, serials);
  EXPECT_EQ(list.rows, (std::vector<std::pair<std::string, std::string>>{{"Hall, again", "HALLAAAG"}}));
  EXPECT_EQ(serials, std::vector<std::string>{"4711"});
  // Loading the active sequence opens the restored database through its data source, so this also
  // proves the source is registered.
  presentation.Setup().SetDatabaseName("HALLAAAG");
  COSequence& sequence = presentation.ActiveSequence();
  sequence.Load();
  EXPECT_EQ(sequence.GetName(), description + " run");
  sequence.Close();
}

namespace {

// Whether the file is a whole backup: it ends with its end line.
bool IsWhole(const std::string& path) {
  // A file shorter than the 7-byte end line is not whole; otherwise its last 7 bytes must be
  // exactly the end line.
  const std::string bytes = ReadAll(path);
  return bytes.size() >= 7 && bytes.compare(bytes.size() - 7, 7, "#EOB:\r\n") == 0;
}

// The names are sorted, so comparisons do not depend on the order of the directory listing.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The database files of the data folder: not the claims' lock files, which
// stay beside a task's database, nor what an open connection keeps beside it.
std::vector<std::string> DataFiles(const std::string& dir) {
  std::vector<std::string> names = FilesIn(dir);
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) {
                               // The last four characters are compared because "-wal" and "-shm"
                               // follow ".db" (for example "CELLARAA.db-wal", whose extension is
                               // ".db-wal"), while lock files end in the ".lock" extension.
                               const std::string tail = n.size() > 4 ? n.substr(n.size() - 4) : n;
                               return fs::path(n).extension() == ".lock" || tail == "-wal" || tail == "-shm";
                             }),
              names.end());
  return names;
}

}  // namespace

TEST_F(OstrelProgramTest, AFullBackupWritesTheSystemThenEveryTaskAndCancelLeavesOnlyWholeFiles) {
  {
    TempDir disk;
    ScriptedDirChooser chooser;
    chooser.Answer(disk.Path());
    Click(&m_main, ostrel::COstrelsDlg::kFullBackup);
    EXPECT_EQ(FilesIn(disk.Path()), std::vector<std::string>{"SYSTEM.SYB"});
    EXPECT_TRUE(IsWhole(disk.File("SYSTEM.SYB")));
    EXPECT_EQ(chooser.Prompts().size(), 1u);  // the first disk only
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"The full backup has finished: the filter info and 0 of 0 "
                                                           "tasks are in " + disk.Path()});
    m_messages.Clear();
  }

  // One calibration task and two measurement tasks, with 5 rows each, so the progress bar covers
  // the system plus three tasks: a maximum of 4.
  MakeTask("Zero run", 5, dbfiles::kCaliTask);
  MakeTask("Hall", 5);
  MakeTask("Cellar", 5);
  struct Case {
    // In each case, Cancel is pressed when the bar reaches cancelAt.
    int cancelAt;  // the bar's value at which Cancel is pressed; 0 never
    std::vector<std::string> files;
    std::string said;
  };
  // Cancel at 2 comes after the system and one task, the calibration task, which goes first;
  // cancel at 1 comes after the system alone. Only files written whole remain.
  const Case cases[] = {
      {0, {"Cellar.MEA", "Hall.MEA", "SYSTEM.SYB", "Zero run.CAL"}, "has finished: the filter info and 3 of 3"},
      {2, {"SYSTEM.SYB", "Zero run.CAL"}, "was cancelled: the filter info and 1 of 3"},  // calibration tasks go first
      {1, {"SYSTEM.SYB"}, "was cancelled: the filter info and 0 of 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancelAt);
    TempDir disk;
    ScriptedDirChooser chooser;
    chooser.Answer(disk.Path());
    int range = -1;
    // A zero-delay timer fires inside the progress dialog's loop once the click has opened it. It
    // records the bar's maximum and, in cancel cases, presses Cancel at once if the bar already
    // stands at cancelAt, or else when the value reaches it.
    QTimer::singleShot(0, [&] {
      auto* progress = m_main.findChild<ostrel::FullBackupDialog*>();
      // A failed ASSERT returns only from this lambda, leaving range at -1, which the check after
      // the click then reports.
      ASSERT_NE(progress, nullptr);
      auto* bar = static_cast<QProgressBar*>(progress->GetDlgItem(ostrel::FullBackupDialog::kBar));
      range = bar->maximum();
      if (c.cancelAt == 0) return;
      auto press = [progress, bar, &c] {
        if (bar->value() == c.cancelAt) Click(progress, platform::IDCANCEL);
      };
      press();
      QObject::connect(bar, &QProgressBar::valueChanged, progress, press);
    });
    Click(&m_main, ostrel::COstrelsDlg::kFullBackup);
    EXPECT_EQ(range, 4);
    EXPECT_EQ(FilesIn(disk.Path()), c.files);
    for (const std::string& f : c.files) EXPECT_TRUE(IsWhole(disk.File(f))) << f;
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"The full backup " + c.said + " tasks are in " + disk.Path()});
    m_messages.Clear();
    // The progress dialog must be gone once the command returns, whether it finished or was
    // cancelled.
    EXPECT_EQ(m_main.findChild<ostrel::FullBackupDialog*>(), nullptr);
  }

  // A task without its database is reported and the others still go.
  fs::remove(m_install.folder.File("data/" + Names("Hall")[0] + ".db"));
  TempDir disk;
  ScriptedDirChooser chooser;
  chooser.Answer(disk.Path());
  Click(&m_main, ostrel::COstrelsDlg::kFullBackup);
  EXPECT_EQ(FilesIn(disk.Path()), (std::vector<std::string>{"Cellar.MEA", "SYSTEM.SYB", "Zero run.CAL"}));
  EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{"The selected task does not refer to a valid database",
                                                          "The full backup has finished: the filter info and 2 of 3 "
                                                          "tasks are in " + disk.Path()}));
}

// Measurement and calibration tasks alike.
class OstrelRestoreTest : public OstrelProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(OstrelRestoreTest, RestoringOverAnExistingTaskReplacesItOnlyWhenTheRestoreSucceeds) {
  // The parameter is the task kind; the backup extension and the radio chosen in the backup dialog
  // follow from it.
  const int kind = GetParam();
  const std::string ext = kind == dbfiles::kCaliTask ? ".CAL" : ".MEA";
  TempDir disk;
  m_chooser.Answer(disk.Path());  // for the backup; reading asks for no further volume
  MakeTask("Hall", 30, kind);
  DialogScript script;
  // Calibration tasks must be picked through the calibration radio; measurement tasks are listed
  // by default.
  script.Then(ostrel::BackupDialog::IDD, ChooseTask("Hall", kind == dbfiles::kCaliTask ? ostrel::BackupDialog::kCaliRadio : 0));
  Click(&m_main, ostrel::COstrelsDlg::kBackup);
  ASSERT_TRUE(IsWhole(disk.File("Hall" + ext)));
  const std::string good = ReadAll(disk.File("Hall" + ext));
  // A backup whose last rows went missing: its restore stops at the end.
  WriteFile(disk.File("Cut" + ext), good.substr(0, good.rfind("\r\n", good.size() - 10) + 2));

  // The task that every case restores over, with 7 rows, against the backup's 30.
  const std::string existing = MakeTask("Cellar", 7, kind);
  // Counts the Meas rows through the program's own database class, under the task's data source.
  auto cellarRows = [&](const std::string& name) {
    platform::CDatabase db;
    db.Open(dbfiles::ConnectString(name));
    return Query(db, "SELECT count(*) FROM [Meas]");
  };
  struct Case {
    std::string file;
    std::vector<int> answers;  // to "... does allready exist!"
    bool replaced;
  };
  // Case 1: a truncated backup answered Yes fails and keeps the old task. Case 2: a No reopens the
  // name dialog, which is cancelled. Case 3: a good backup answered Yes replaces the task.
  const Case cases[] = {
      {"Cut" + ext, {platform::IDYES}, false},
      {"Hall" + ext, {platform::IDNO}, false},  // and Cancel in the name dialog shown again
      {"Hall" + ext, {platform::IDYES}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    m_messages.Clear();
    for (int a : c.answers) m_messages.Answer(a);
    // Captures c by reference; the chooser is called only during this iteration's click.
    m_main.SetFileChooser([&] { return disk.File(c.file); });
    script.Then(ostrel::NewNameDialog::IDD, TypeName("Cellar"));
    // Only after a No is the name dialog shown a second time, prefilled with the name typed
    // before.
    if (c.answers[0] == platform::IDNO) script.Then(ostrel::NewNameDialog::IDD, [](platform::CDialog* dlg) {
      EXPECT_EQ(dlg->GetDlgItemText(ostrel::NewNameDialog::kEdit), "Cellar");
      Click(dlg, platform::IDCANCEL);
    });
    Click(&m_main, ostrel::COstrelsDlg::kRestore);
    EXPECT_TRUE(script.Done());
    const auto texts = m_messages.Texts();
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Cellar does allready exist!\n Do you wish to overwrite?");
    const std::vector<std::string> names = Names("Cellar", kind);
    ASSERT_EQ(names.size(), 1u);
    // Only the task's own database stays, under its own data source.
    std::vector<std::string> files = DataFiles(m_install.folder.File("data"));
    // HALLAAAA is the backed-up "Hall" task and stays untouched. When the restore fails or is
    // declined, the old file stays and no new one is left over; when it succeeds, the new file is
    // the only database left for "Cellar".
    EXPECT_EQ(files, (std::vector<std::string>{c.replaced ? "DELLARAA.db" : "CELLARAA.db", "HALLAAAA.db", "SYSTEM.db"}));
    // The new task's data source is registered only when the replacement went through.
    EXPECT_EQ(platform::db::DataSourceFile("TARNIC:DELLARAA").empty(), !c.replaced);
    if (c.replaced) {
      EXPECT_EQ(names[0], "DELLARAA");
      EXPECT_EQ(cellarRows(names[0]), "30");
      EXPECT_EQ(texts, (std::vector<std::string>{texts[0], "The restore of Hall" + ext +
                                                               " has finished: it is the task Cellar."}));
    } else {
      EXPECT_EQ(names[0], existing);
      EXPECT_EQ(cellarRows(existing), "7");
    }
    if (c.file == "Cut" + ext) {
      ASSERT_EQ(texts.size(), 2u);
      // A prefix test: rfind at position 0 returns 0 only when the text starts with the error
      // line.
      EXPECT_EQ(texts[1].rfind("Error while restoring!\n", 0), 0u) << texts[1];
    }
  }
}

// Runs the restore test for both kinds, naming each instance by its kind.
INSTANTIATE_TEST_SUITE_P(Kinds, OstrelRestoreTest, ::testing::Values(dbfiles::kMeasTask, dbfiles::kCaliTask),
                         [](const auto& info) { return info.param == dbfiles::kCaliTask ? "Calibration" : "Measurement"; });

TEST_F(OstrelProgramTest, ATaskWhoseDataSourceCanNotBeRemovedStaysListed) {
  const std::string name = MakeTask("Hall", 3);
  // Every data-source removal now fails, so the delete must stop before it removes the task.
  m_sources.refuseRemoval = true;
  kovo::test::WaitCursorLog log;  // answers Yes to "Are you sure ..."
  DialogScript script;
  script.Then(ostrel::DeleteDialog::IDD, ChooseTask("Hall"));
  script.Then(ostrel::DeleteDialog::IDD, [](platform::CDialog* dlg) {
    EXPECT_EQ(Rows(dlg), std::vector<std::string>{"Hall"});
    Click(dlg, ostrel::DeleteDialog::kClose);
  });
  Click(&m_main, ostrel::COstrelsDlg::kDelete);
  EXPECT_TRUE(script.Done());
  // The confirmation is followed by the wait cursor, then the removal error naming the data
  // source, and the cursor is restored only at the end.
  EXPECT_EQ(log.events, (std::vector<std::string>{"message: Are you sure you whish to delete Hall", "wait",
                                                  "message: Error while trying to delete the datasource\n" + name,
                                                  "done"}));
  // The task stays listed and its database stays on disk.
  EXPECT_EQ(Names("Hall"), std::vector<std::string>{name});
  EXPECT_TRUE(fs::exists(m_install.folder.File("data/" + name + ".db")));
}

TEST(OstrelFileNames, DescriptionsBecomeFileNamesWithoutSeparatorsOrALeadingDot) {
  // Slash, colon, quote and the other reserved characters each become '_'. Only a leading dot is
  // replaced, so ".." gives "_."; a trailing dot and inner dots stay, and an empty description
  // stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Hall 3/4: west", "Hall 3_4_ west"},
      {"a\"b*c?d<e>f|g\\h", "a_b_c_d_e_f_g_h"},
      {".hidden", "_hidden"},
      {"..", "_."},
      {"v1.2 test.", "v1.2 test."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ostrel::SafeFileName(c.first), c.second) << c.first;
}

namespace {

// Reads up to the first five lines that end in CRLF. A file with fewer such lines yields fewer
// lines, and a last line without CRLF is left out.
std::vector<std::string> HeaderOf(const std::string& path) {
  std::vector<std::string> lines;
  const std::string bytes = ReadAll(path);
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

TEST_F(OstrelProgramTest, TheBackupDialogBacksUpTheChosenTaskOrTheFilterInfo) {
  TempDir disk;
  m_chooser.AnswerAlways(disk.Path());
  const std::string hall = MakeTask("Hall", 3);
  MakeTask("Zero run", 3, dbfiles::kCaliTask);
  {
    platform::CDatabase db;
    db.Open(dbfiles::ConnectString("SYSTEM"));
    // A filter row in the system database, so that the filter-info backup holds it and the later
    // restore can bring it back.
    db.ExecuteSQL("INSERT INTO [BankSet] ([ID], [SetType], [Desc]) VALUES (7, 1, 'current')");
  }

  DialogScript script;
  // The measurement list is shown first. OK with nothing selected must leave the dialog open,
  // which is why the next step is queued for the same template.
  script.Then(ostrel::BackupDialog::IDD, [](platform::CDialog* dlg) {
    EXPECT_EQ(Rows(dlg), std::vector<std::string>{"Hall"});
    Click(dlg, platform::IDOK);  // nothing chosen: the dialog stays
  });
  script.Then(ostrel::BackupDialog::IDD, [](platform::CDialog* dlg) {
    static_cast<QRadioButton*>(dlg->GetDlgItem(ostrel::BackupDialog::kCaliRadio))->click();
    EXPECT_EQ(Rows(dlg), std::vector<std::string>{"Zero run"});
    // The filter radio disables the list, and OK then backs up the system database instead of a
    // task.
    static_cast<QRadioButton*>(dlg->GetDlgItem(ostrel::BackupDialog::kFilterRadio))->click();
    EXPECT_FALSE(dlg->GetDlgItem(ostrel::BackupDialog::kList)->isEnabled());
    Click(dlg, platform::IDOK);
  });
  Click(&m_main, ostrel::COstrelsDlg::kBackup);
  EXPECT_TRUE(script.Done());
  // The first five header lines of the system backup: name, type, version, remark and serial
  // number.
  EXPECT_EQ(HeaderOf(disk.File("SYSTEM.SYB")),
            (std::vector<std::string>{"#DBNAME:SYSTEM", "#DBTYPE:SYSTEM", "#VERSION:1.1", "#REMARK:SYSTEM",
                                      "#SERIALNR:1"}));

  script.Then(ostrel::BackupDialog::IDD, ChooseTask("Zero run", ostrel::BackupDialog::kCaliRadio));
  Click(&m_main, ostrel::COstrelsDlg::kBackup);
  EXPECT_EQ(HeaderOf(disk.File("Zero run.CAL")),
            (std::vector<std::string>{"#DBNAME:ZEROARUN", "#DBTYPE:MEASCALI", "#VERSION:1.1", "#REMARK:Zero run",
                                      "#SERIALNR:4711"}));
  EXPECT_EQ(m_messages.Texts(),
            (std::vector<std::string>{"The backup of the filter info has finished:\n" + disk.File("SYSTEM.SYB"),
                                      "The backup of Zero run has finished:\n" + disk.File("Zero run.CAL")}));
  m_messages.Clear();

  // A listed task without its database is refused before any file is made.
  fs::remove(m_install.folder.File("data/" + hall + ".db"));
  script.Then(ostrel::BackupDialog::IDD, ChooseTask("Hall"));
  Click(&m_main, ostrel::COstrelsDlg::kBackup);
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"The selected task does not refer to a valid database"});
  EXPECT_FALSE(fs::exists(disk.File("Hall.MEA")));

  // The filter info comes back over what changed since.
  {
    platform::CDatabase db;
    db.Open(dbfiles::ConnectString("SYSTEM"));
    db.ExecuteSQL("UPDATE [BankSet] SET [Desc] = 'changed'");
    db.ExecuteSQL("INSERT INTO [DBList] VALUES ('KEPTKEPT', 'kept', '1')");
  }
  m_messages.Clear();
  // The filter-info backup restores without a name dialog, so no script step is queued.
  m_main.SetFileChooser([&] { return disk.File("SYSTEM.SYB"); });
  Click(&m_main, ostrel::COstrelsDlg::kRestore);
  EXPECT_EQ(m_messages.Texts(),
            std::vector<std::string>{"The restore of SYSTEM.SYB has finished: the filter info is restored."});
  platform::CDatabase db;
  db.Open(dbfiles::ConnectString("SYSTEM"));
  EXPECT_EQ(Query(db, "SELECT group_concat([ID] || [Desc]) FROM [BankSet]"), "7current");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM [DBList] WHERE [DBName] = 'KEPTKEPT'"), "1");  // not a filter table
}

TEST_F(OstrelProgramTest, ABackupOfATaskWhoseFileIsNoTaskDatabaseSaysSoAndLeavesTheFileAsItLies) {
  TempDir disk;
  m_chooser.AnswerAlways(disk.Path());
  // A database file under an internal name, listed below as the task "Address book", whose
  // contents each case replaces.
  const std::string file = m_install.folder.File("data/FOREIGNA.db");
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string wrong;
  };
  const Case cases[] = {
      {"another program's database", [&] { MakeForeignFile(file, ForeignFile::kDatabase); },
       "not a task database: it has no table [Sequence]"},
      {"one with rows in its log", [&] { MakeForeignFile(file, ForeignFile::kLoggedDatabase); },
       "not a task database: it has no table [Sequence]"},
      {"no database", [&] { MakeForeignFile(file, ForeignFile::kText); },
       "no database that can be read: [SQLite]file is not a database (26)"},
      {"an empty file", [&] { std::ofstream(file, std::ios::trunc).flush(); }, "the file holds no tables"},
  };
  {
    platform::CDatabase db;
    db.Open(dbfiles::ConnectString("SYSTEM"));
    db.ExecuteSQL("INSERT INTO [DBList] VALUES ('FOREIGNA', 'Address book', '1')");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // FileState is recorded after the file is made, so any change the refused backup makes to the
    // file shows up.
    c.make();
    const std::string before = FileState(file);
    m_messages.Clear();
    DialogScript script;
    script.Then(ostrel::BackupDialog::IDD, ChooseTask("Address book"));
    Click(&m_main, ostrel::COstrelsDlg::kBackup);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"The task Address book is not backed up: " + file + ": " + c.wrong + "."});
    // The backup must not alter the file, whatever it holds.
    EXPECT_TRUE(FileState(file) == before) << "the file changed";
    EXPECT_TRUE(FilesIn(disk.Path()).empty());
  }
}

TEST_F(OstrelProgramTest, TheDirectoryAndNameDialogsKeepWhatCanNotBeUsedFromClosingThem) {
  TempDir target;
  // The directory chooser must not leave the process in a different working directory.
  const std::string before = fs::current_path().string();
  DialogScript script;
  // The preset path is shown first and selected. OK on it fails because the path does not exist,
  // and the dialog opens again for the next step.
  script.Then(ostrel::DirSelect::IDD, [&](platform::CDialog* dlg) {
    auto* drives = static_cast<QComboBox*>(dlg->GetDlgItem(ostrel::DirSelect::kDrives));
    EXPECT_EQ(drives->itemText(0).toStdString(), "/nowhere/at/all");  // the preset comes first
    EXPECT_EQ(drives->currentIndex(), 0);
    EXPECT_EQ(dlg->GetDlgItemText(ostrel::DirSelect::kPrompt), "Please insert disk 2\n in the selected drive");
    Click(dlg, platform::IDOK);
  });
  script.Then(ostrel::DirSelect::IDD, [&](platform::CDialog* dlg) {
    static_cast<QComboBox*>(dlg->GetDlgItem(ostrel::DirSelect::kDrives))->setEditText(QString::fromStdString(target.Path()));
    Click(dlg, platform::IDOK);
  });
  ostrel::DirSelectChooser chooser(&m_main);
  std::string dir;
  // Returns true with the chosen directory, which gains a trailing slash.
  ASSERT_TRUE(chooser.Choose("Please insert disk 2\n in the selected drive", "/nowhere/at/all", &dir));
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(dir, target.Path() + "/");
  EXPECT_EQ(fs::current_path().string(), before);
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"The directory /nowhere/at/all/ is not valid\nor the path is "
                                                         "not ready\nPlease try again"});

  script.Then(ostrel::DirSelect::IDD, [](platform::CDialog* dlg) { Click(dlg, platform::IDCANCEL); });
  // Cancel makes Choose return false; an empty preset is accepted.
  EXPECT_FALSE(chooser.Choose("Please insert a disk\nin the selected drive", "", &dir));

  m_messages.Clear();
  // The empty name is refused with a message, and the dialog opens again, where "Hall" is
  // accepted.
  script.Then(ostrel::NewNameDialog::IDD, TypeName(""));
  script.Then(ostrel::NewNameDialog::IDD, [](platform::CDialog* dlg) { TypeName("Hall")(dlg); });
  ostrel::NewNameDialog name(&m_main);
  EXPECT_EQ(name.DoModal(), platform::IDOK);
  EXPECT_EQ(name.m_description, "Hall");
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Please type a string"});
}

TEST_F(OstrelProgramTest, ADatabaseErrorInACommandIsShownWithItsMessageAndTheProgramGoesOn) {
  TempDir disk;
  m_chooser.AnswerAlways(disk.Path());
  MakeTask("Hall", 3);
  {
    platform::CDatabase db;
    db.Open(dbfiles::ConnectString("SYSTEM"));
    // Renaming the calibration task list makes every query on it fail.
    db.ExecuteSQL("ALTER TABLE [DBListCali] RENAME TO [Elsewhere]");
  }
  // The full backup stops at the database error before writing any file, and shows the database's
  // message, which names the table.
  Click(&m_main, ostrel::COstrelsDlg::kFullBackup);
  auto texts = m_messages.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("The database reported an error:\n", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("DBListCali"), std::string::npos) << texts[0];
  EXPECT_TRUE(FilesIn(disk.Path()).empty());

  m_messages.Clear();
  DialogScript script;
  script.Then(ostrel::BackupDialog::IDD, [](platform::CDialog* dlg) {
    // The calibration list cannot be read, so it shows no rows after an error message. Choosing
    // the measurement radio then backs up "Hall" as usual.
    static_cast<QRadioButton*>(dlg->GetDlgItem(ostrel::BackupDialog::kCaliRadio))->click();
    EXPECT_TRUE(Rows(dlg).empty());
    ChooseTask("Hall", ostrel::BackupDialog::kMeasRadio)(dlg);
  });
  Click(&m_main, ostrel::COstrelsDlg::kBackup);
  EXPECT_TRUE(script.Done());
  texts = m_messages.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("The database reported an error:\n", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1], "The backup of Hall has finished:\n" + disk.File("Hall.MEA"));
  EXPECT_TRUE(IsWhole(disk.File("Hall.MEA")));
}

// Told once, whole: what failed, the data-source file and why.
TEST_F(OstrelProgramTest, ADataSourceThatCannotBeRegisteredIsToldOnceWithTheFileAndTheCause) {
  TempDir disk;
  m_chooser.AnswerAlways(disk.Path());
  const std::string name = MakeTask("Hall", 3);
  const std::string ini = m_install.odbc.IniFile();
  // The ODBC ini file gets a first line that stands before any section, so registering the task's
  // data source fails while the backup is prepared.
  WriteFile(ini, "\x7f" "ELF\n" + ReadAll(ini));
  DialogScript script;
  script.Then(ostrel::BackupDialog::IDD, ChooseTask("Hall"));
  Click(&m_main, ostrel::COstrelsDlg::kBackup);
  EXPECT_TRUE(script.Done());
  // One message holds the heading, the data source, the ini file's path and the cause.
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Error handling datasource\n\nUnable to register data source "
                                                         "TARNIC:" + name + ": " + ini +
                                                         " is damaged: its line 1 stands before the first [section]"});
  // No backup file is left when the data source cannot be registered.
  EXPECT_TRUE(FilesIn(disk.Path()).empty());
}

TEST_F(OstrelProgramTest, TheMainWindowIsWideEnoughForItsWholeTitle) {
  // A window manager's title font is bold and often larger; beside it sit
  // the window's icon and three buttons.
  QFont font = m_main.font();
  font.setBold(true);
  // The title's width is measured in the dialog's font made bold; 100 pixels are allowed for the
  // icon and the buttons.
  const int title = QFontMetrics(font).horizontalAdvance("Database Administration");
  m_main.show();
  EXPECT_GE(m_main.width(), title + 100);
  // The shown window is also saved as an image in the test's temporary folder.
  m_main.grab().save(QString::fromStdString(::testing::TempDir() + "ostrel_main.png"));
  m_main.hide();
}

namespace {

// The helper process (OstrelHelper.cpp).
class Helper : public kovo::test::Spawned {
 public:
  // The helper program's path comes first in the argument list, followed by the command and its
  // arguments.
  explicit Helper(std::vector<std::string> args) : Spawned(WithProgram(std::move(args))) {}

 private:
  static std::vector<std::string> WithProgram(std::vector<std::string> args) {
    args.insert(args.begin(), KOVO_OSTREL_HELPER);
    return args;
  }
};

// The first column of each row of a query on a database file, read as
// another program would, with SQLite itself.
std::vector<std::string> Look(const std::string& file, const std::string& sql, const std::string& param = "") {
  // Opens the file read-only, apart from the program's classes. A failed open yields no rows; a
  // failed prepare yields a single "error: " row with SQLite's message.
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      // Binds the parameter to the first '?' only when one is given; queries without a parameter
      // pass none.
      if (!param.empty()) sqlite3_bind_text(st, 1, param.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // A NULL first column reads as "(null)", so it is never mistaken for an empty text.
        rows.push_back(text ? text : "(null)");
      }
    } else {
      rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
    }
    // Finalize and close are called on every path, including when the statement or the handle
    // could not be made.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace

// A task goes only under its sole claim: not while a second person's
// program has it open, though this person's program made its lock file
// under umask 077, and not when its lock file cannot be used at all, which
// the person reads.
TEST_F(OstrelProgramTest, ATaskThatCannotBeClaimedSolelyIsNotDeleted) {
  // A task with 5 rows, whose count is read again after each refused delete.
  const std::string name = MakeTask("Victim", 5);
  const std::string file = m_sources.DataFile(name);
  const std::string lock = platform::db::FileClaim::LockFile(file);
  // A program folder several people share.
  for (const std::string& folder : {m_install.folder.Path(), m_install.folder.File("data")})
    ::chmod(folder.c_str(), 0755);
  ::chmod(file.c_str(), 0644);
  const struct {
    const char* what;
    std::function<std::unique_ptr<kovo::test::ClaimElsewhere>()> hold;
    std::string shown;
  } cases[] = {
      {"a second person's program has it open",
       [&] {
         // The lock file is made by this process under umask 077, before the other user's program
         // takes its Use claim.
         kovo::test::UmaskScope narrow(077);
         platform::db::FileClaim::Take(file, platform::db::FileClaim::Kind::Use);
         return std::make_unique<kovo::test::ClaimElsewhere>(file, platform::db::FileClaim::Kind::Use,
                                                             kovo::test::kAnotherUser);
       },
       "The task Victim is in use by a program and can not be deleted now.\nClose it there and try again."},
      {"its lock file cannot be used",
       [&] {
         // A directory at the lock file's path makes any claim fail, with the system's reason in
         // the message.
         fs::create_directories(lock);
         return std::unique_ptr<kovo::test::ClaimElsewhere>();
       },
       "Unable to claim " + file + ": " + lock + ": Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a lock file or lock directory left by the case before.
    fs::remove_all(lock);
    // The holder keeps its claim until the end of the iteration, through the delete attempt.
    auto holder = c.hold();
    if (holder) {
      ASSERT_TRUE(holder->Held()) << holder->Why();
    }
    EXPECT_EQ(DeleteAnsweringYes("Victim", {"Victim"}),
              (std::vector<std::string>{"Are you sure you whish to delete Victim", c.shown}));
    EXPECT_EQ(Names("Victim"), std::vector<std::string>{name});
    // The task's rows are still there, read with SQLite itself.
    EXPECT_EQ(Look(file, "SELECT count(*) FROM [Meas]"), std::vector<std::string>{"5"});
  }
}

TEST_F(OstrelProgramTest, ATaskAnotherProcessHasOpenIsNeitherDeletedNorRestoredOverUntilThatProcessEnds) {
  TempDir disk;
  m_chooser.AnswerAlways(disk.Path());
  const std::string name = MakeTask("Victim", 5);
  SpaceControl::Global().Reset();  // as the backup command does
  // Both backups are made directly, without dialogs, so that the restores below have files to
  // read.
  ASSERT_TRUE(m_main.TaskBackup("Victim", name, dbfiles::kMeasTask, "4711"));
  ASSERT_TRUE(m_main.SystemBackup("SYSTEM", "SYSTEM"));
  const std::string data = m_install.folder.File("data");
  // The helper opens the task and keeps it open, and says "opened" once it has.
  Helper holder({"open", name, "Victim"});
  ASSERT_TRUE(holder.WaitFor("opened")) << holder.Said();
  const std::string inUse = "The task Victim is in use by a program and can not ";

  EXPECT_EQ(DeleteAnsweringYes("Victim", {"Victim"}),
            (std::vector<std::string>{"Are you sure you whish to delete Victim",
                                      inUse + "be deleted now.\nClose it there and try again."}));

  // Restoring over it is refused, and the description asked for again.
  DialogScript script;
  m_messages.Clear();
  m_messages.Answer(platform::IDYES);  // "... does allready exist!"
  m_main.SetFileChooser([&] { return disk.File("Victim.MEA"); });
  script.Then(ostrel::NewNameDialog::IDD, TypeName("Victim"));
  // The refusal reopens the name dialog for another description; it is cancelled here.
  script.Then(ostrel::NewNameDialog::IDD, [](platform::CDialog* dlg) { Click(dlg, platform::IDCANCEL); });
  Click(&m_main, ostrel::COstrelsDlg::kRestore);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(m_messages.Texts(),
            (std::vector<std::string>{"Victim does allready exist!\n Do you wish to overwrite?",
                                      inUse + "be restored over now.\nClose it there, or give the restored task "
                                              "another description."}));
  EXPECT_EQ(Names("Victim"), std::vector<std::string>{name});
  // The refused restore leaves no new database file beside the old one.
  EXPECT_EQ(DataFiles(data), (std::vector<std::string>{"SYSTEM.db", name + ".db"}));
  EXPECT_EQ(Look(m_sources.DataFile(name), "SELECT count(*) FROM [Meas]"), std::vector<std::string>{"5"});

  // The filter info while the program has the system database open, and
  // once that program is killed.
  const std::vector<std::string> restored{"The restore of SYSTEM.SYB has finished: the filter info is restored."};
  m_main.SetFileChooser([&] { return disk.File("SYSTEM.SYB"); });
  m_messages.Clear();
  Click(&m_main, ostrel::COstrelsDlg::kRestore);
  // The helper has the system database open as well, so the filter info is refused too.
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"The filter info can not be restored now: another program "
                                                         "has the system database open.\nClose the other programs "
                                                         "and try again."});

  // Killed, the program keeps neither the task nor the system database.
  holder.Kill();
  m_messages.Clear();
  Click(&m_main, ostrel::COstrelsDlg::kRestore);
  EXPECT_EQ(m_messages.Texts(), restored);
  EXPECT_EQ(DeleteAnsweringYes("Victim", {}), std::vector<std::string>{"Are you sure you whish to delete Victim"});
  EXPECT_TRUE(Names("Victim").empty());
  EXPECT_FALSE(fs::exists(m_sources.DataFile(name)));
  EXPECT_FALSE(fs::exists(platform::db::FileClaim::LockFile(m_sources.DataFile(name))));
}

// A change to the tasks called "Victim" in a process of its own, killed on
// its way, and the next start.
class OstrelKilledTest : public OstrelProgramTest {
 protected:
  // The row count of "Victim" before a change, so "7 rows" means the old task is still the one
  // that is listed.
  static constexpr int kOldRows = 7;

  // A fresh start: "Victim" with a few rows, or none.
  void Start(bool withVictim) {
    // The delete is expected to succeed even when no "Victim" exists, as on the first start.
    ASSERT_TRUE(m_sources.DeleteTask("Victim", dbfiles::kMeasTask));
    if (withVictim) MakeTask("Victim", kOldRows);
  }

  // What a program sees, read with SQLite: the tasks the list calls
  // "Victim", with the rows of the one there is ("none" without one).
  std::string Victims() {
    // The internal names come from the system database's task list, read with SQLite.
    const std::vector<std::string> names =
        Look(m_sources.DataFile("SYSTEM"), "SELECT [DBName] FROM [DBList] WHERE [DBDesc] = ?", "Victim");
    if (names.empty()) return "none";
    // Returns "none", a count such as "2 tasks", a listed task whose file is missing or unsound,
    // or the Meas row count of the single task, such as "7 rows".
    if (names.size() > 1) return std::to_string(names.size()) + " tasks";
    const std::string file = m_sources.DataFile(names[0]);
    if (!fs::exists(file)) return names[0] + " listed without its file";
    const std::vector<std::string> check = Look(file, "PRAGMA integrity_check");
    if (check != std::vector<std::string>{"ok"}) return names[0] + " unsound: " + check.front();
    const std::vector<std::string> rows = Look(file, "SELECT count(*) FROM [Meas]");
    return rows.size() == 1 ? rows[0] + " rows" : names[0] + " " + rows.front();
  }

  // Beside the listed tasks and the system database, no file and no data
  // source is left.
  void ExpectNothingElse() {
    // Only the system database and the listed measurement tasks may have files.
    std::vector<std::string> keep{"SYSTEM"};
    for (const ostrel::TaskEntry& t : m_sources.ReadTaskList(dbfiles::kMeasTask)) keep.push_back(t.name);
    for (const std::string& f : FilesIn(m_install.folder.File("data"))) {
      // The base name runs up to the first dot; the rest must be one of the four suffixes a
      // database or its lock file may have. "VICTIMAA.db-wal" splits into VICTIMAA and ".db-wal".
      const std::string base = f.substr(0, f.find('.'));
      const std::string rest = f.substr(base.size());
      EXPECT_TRUE(std::find(keep.begin(), keep.end(), base) != keep.end() &&
                  (rest == ".db" || rest == ".db-wal" || rest == ".db-shm" || rest == ".db.lock"))
          << f;
    }
    // The registered sources must be exactly the two prototypes plus the kept databases, with no
    // leftovers.
    std::vector<std::string> sources{"MEAS", "MEASCALI"};
    sources.insert(sources.end(), keep.begin(), keep.end());
    std::sort(sources.begin(), sources.end());
    std::vector<std::string> registered;
    std::istringstream ini(ReadAll(m_install.odbc.IniFile()));
    for (std::string line; std::getline(ini, line);)
      if (line.rfind("[TARNIC:", 0) == 0) registered.push_back(line.substr(8, line.find(']') - 8));
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(registered, sources);
  }

  // The next start of the program.
  void NextStart() {
    // A second set of data sources, opened as a fresh start would, before interrupted work is
    // settled.
    TestSources sources;
    ASSERT_TRUE(sources.OpenSystem());
    ostrel::TaskRestore::SettleInterrupted(sources);
  }

  // The change killed where it says stop: a program sees what is expected,
  // then and after the next start, and nothing else is left.
  void KillAt(Helper& change, const std::string& stop, const std::string& expected) {
    // The helper says each named stop as it reaches it, so the kill lands just after that point.
    ASSERT_TRUE(change.WaitFor(stop)) << change.Said();
    change.Kill();
    // The state is checked right after the kill, then again after the next start, which must keep
    // what was seen.
    EXPECT_EQ(Victims(), expected) << change.Said();
    NextStart();
    EXPECT_EQ(Victims(), expected);
    ExpectNothingElse();
  }

  // The change run whole over "Victim" with a few rows ("before"), which
  // leaves "after"; then killed as often at moments the clock chooses over
  // that time: a program sees one or the other, the next start keeps what
  // it saw, and nothing else is left.
  void KillAtMoments(const std::function<std::unique_ptr<Helper>()>& change, const std::string& before,
                     const std::string& after, int times) {
    Start(true);
    const auto begin = std::chrono::steady_clock::now();
    // The first, uninterrupted run measures how long a whole change takes, and checks that it
    // leaves "after".
    auto whole = change();
    ASSERT_EQ(whole->Wait(), 0) << whole->Said();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    ASSERT_EQ(Victims(), after);
    std::mt19937 random(std::random_device{}());
    // Kill delays are drawn uniformly from zero up to the measured time, in microseconds.
    std::uniform_int_distribution<int64_t> moment(0, took.count());
    for (int i = 0; i < times; ++i) {
      Start(true);
      const auto at = std::chrono::microseconds(moment(random));
      SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us");
      auto killed = change();
      std::this_thread::sleep_for(at);
      killed->Kill();
      const std::string seen = Victims();
      // A kill at any moment must leave the state before the change or the state after it, never
      // anything in between.
      EXPECT_TRUE(seen == before || seen == after) << seen;
      NextStart();
      EXPECT_EQ(Victims(), seen);
      ExpectNothingElse();
    }
  }
};

// A restore over "Victim" (or of a new "Victim").
class OstrelKilledRestoreTest : public OstrelKilledTest {
 protected:
  // 20000 rows, against free space of 700000 bytes, give the backup at least three volumes.
  static constexpr int kNewRows = 20000;

  void SetUp() override {
    OstrelKilledTest::SetUp();
    m_chooser.AnswerAlways(m_disk.Path());
    // Three volumes or more, so that a kill can land between two of them.
    m_free.Set(700000);
    const std::string source = MakeTask("Source", kNewRows);
    SpaceControl::Global().Reset();  // as the backup command does
    // The backup is made directly; if it fails, its first message is shown.
    ASSERT_TRUE(m_main.TaskBackup("Source", source, dbfiles::kMeasTask, "4711")) << m_messages.Texts().front();
    ASSERT_TRUE(fs::exists(m_disk.File("Source.002")) && fs::exists(m_disk.File("Source.003")));
    // Answers the delete's confirmation, so that only the backup of "Source" remains, ready to be
    // restored as "Victim".
    m_messages.Answer(platform::IDYES);
    ASSERT_TRUE(m_sources.DeleteTask("Source", dbfiles::kMeasTask));
    m_messages.Clear();
  }

  // With a stop, the helper names that point in the restore; without one, it runs the restore
  // straight through.
  std::unique_ptr<Helper> Restore(const std::string& stop = std::string()) {
    std::vector<std::string> args{"restore", m_disk.File("Source.MEA"), "Victim"};
    if (!stop.empty()) args.push_back(stop);
    return std::make_unique<Helper>(args);
  }

  TempDir m_disk;
};

TEST_F(OstrelKilledRestoreTest, KilledAtAnyStepItLeavesTheOldTaskOrTheNewOneAndTheNextStartClearsTheRest) {
  // The expected states: the old task with 7 rows, or the restored task with 20000 rows.
  const std::string oldTask = std::to_string(kOldRows) + " rows", newTask = std::to_string(kNewRows) + " rows";
  struct Case {
    const char* stop;
    bool replacing;
    bool switched;  // the new task is the one listed
  };
  // Until "switched", a killed replacement leaves the old task and a killed new restore leaves
  // none; from "switched" on, the restored task is the one listed.
  const Case cases[] = {
      {"journal", true, false},  {"made", true, false},     {"volume 2", true, false},
      {"volume 3", true, false}, {"restored", true, false}, {"switched", true, true},
      {"settled", true, true},   {"made", false, false},    {"volume 2", false, false},
      {"switched", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stop) + (c.replacing ? ", replacing" : ", new"));
    Start(c.replacing);
    // "volume 2" when restoring anew, for example, expects "none".
    KillAt(*Restore(c.stop), c.stop, c.switched ? newTask : c.replacing ? oldTask : "none");
  }

  // And killed at moments the clock chooses, over a whole restore's time.
  KillAtMoments([this] { return Restore(); }, oldTask, newTask, 8);
}

// A delete of "Victim" killed on its way: the task is listed and whole, or
// gone with its file and its data source, never listed without them; the
// next start clears what is left.
TEST_F(OstrelKilledTest, ADeleteKilledAtAnyStepLeavesTheTaskWholeOrGoneAndTheNextStartClearsTheRest) {
  const std::string whole = std::to_string(kOldRows) + " rows";
  // Without a stop, the helper deletes straight through; with one, it says that stop as it reaches
  // it.
  auto remove = [](const std::string& stop) {
    std::vector<std::string> args{"delete", "Victim"};
    if (!stop.empty()) args.push_back(stop);
    return std::make_unique<Helper>(args);
  };
  struct Case {
    const char* stop;
    std::string seen;  // by a program, then after the next start
  };
  // Killed at "journal", the task stays whole with 7 rows; killed once the list has switched, it
  // is gone.
  const Case cases[] = {{"journal", whole}, {"switched", "none"}, {"settled", "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    Start(true);
    KillAt(*remove(c.stop), c.stop, c.seen);
  }

  // And killed at moments the clock chooses, over a whole delete's time.
  KillAtMoments([&] { return remove(""); }, whole, "none", 12);
}
