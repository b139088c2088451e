/*
 * End-to-end tests of a measurement task held in the database, built on the DataTest fixture's
 * context, sequence, monitor, subject and ODBC folder. They drive a run through the observers and
 * read back the stored measurements, events and sequence rows. They check when opening a task
 * closes an interrupted run, depending on whether another program holds the run claim. They also
 * check that an isql client shares an open task, that a writer killed mid-run keeps every
 * committed row, and that another program folder registering the same data-source names leaves
 * this program's files alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "ClaimElsewhere.h"
#include "CODBObs.h"
#include "CORecDBList.h"
#include "DBDoc.h"
#include "DBFiles.h"
#include "DataTestSupport.h"
#include "MeasReader.h"
#include "ObserverSteps.h"
#include "db/DataSource.h"

#include <sqlite3.h>

namespace {

using kovo::test::ClaimElsewhere;
using kovo::test::DataTest;
using kovo::test::MakeMeas;
using platform::db::FileClaim;

using RunTest = DataTest;

// A run of three measurements a second apart, stored and closed.
void StoreThreeMeasurements(DataContext& context) {
  // Each measurement is one second after the last (08:00:00 to 08:00:02), so the last stored time
  // is base + 2 s. Only the first Write passes true, and no stop is ever notified, so the run is
  // left open.
  kovo::test::ObserverSteps store(context);
  const platform::CTime base(2024, 6, 1, 8, 0, 0);
  for (int i = 0; i < 3; ++i) {
    COMeas m = MakeMeas(base, i, 0, 1.0f);
    store.Write(m, i == 0);
  }
  store.Close();
}

TEST_F(RunTest, ASequenceRunsFromStartThroughMeasurementsToStop) {
  // Bank 0 is set to CO so the alarm below, on filter 0, produces "CO" events.
  SetBank(monitor.setup, 0, 0, "CO", 28.0f);
  NewTask("run");
  sequence.SetFilterActive(0, true);
  sequence.SetFilterActive(1, true);
  // One alarm on filter 0 with a stored limit of 10 that switches both the PC and relay 1 outputs;
  // the values 5, 12, 15, 8, 3 cross it upward at the second measurement and back down at the
  // fourth.
  COAlarm alarm(*context);
  alarm.SetFilter(0);
  alarm.SetStoredLimit(10.0f);
  alarm.SetActionPC(true);
  alarm.SetActionRelay1(true);
  sequence.GetAlarms().push_back(alarm);
  sequence.Save();

  // Both the storing observer and the sequence receive every notification below, so measurements,
  // events and sequence changes all reach the task file.
  CODBObs& storing = context->DBObs();
  genSub.Attach(&storing);
  genSub.Attach(&sequence);
  const platform::CTime base(2024, 6, 1, 8, 0, 0);
  const float values[] = {5, 12, 15, 8, 3};
  // Task start and stop bracket the five measurements; they become the type 5 event on measurement
  // 1 and the type 6 event on measurement 5 expected below.
  genSub.Notify(eTaskStarted);
  monitor.state = MeasState::active;
  // Offsets of 10 * i seconds give the times 08:00:00 to 08:00:40 checked in the rows.
  for (int i = 0; i < 5; ++i) genSub.NotifyMeas(eNewMeas, MakeMeas(base, 10 * i, 0, values[i]));
  monitor.state = MeasState::idle;
  genSub.Notify(eTaskStopped);
  sequence.NewSequence();  // as the measurement subject does once a stopped task had measurements
  genSub.Detach(&sequence);
  genSub.Detach(&storing);
  // The recordsets are closed before the read-back, so the reads below see the stored rows through
  // fresh recordsets.
  storing.CloseRecordsets();

  // Each output switches on once when the value first exceeds 10 (12) and off once when it falls
  // below (8); 15 does not switch again.
  EXPECT_EQ(switches, std::vector<std::string>({"pc:on", "relay1:on", "pc:off", "relay1:off"}));
  // Every measurement with its events, read back as a window reads them.
  COMeasInterval interval(*context);
  // The interval is chosen by measurement number and five long, so all five stored measurements
  // fall into it.
  interval.SetMeasMode(COMeasInterval::kByNumber);
  interval.MoveTo(platform::CTime(), 5);
  interval.SetLength(5);
  COMeasBuffer buffer(*context);
  buffer.SetInterval(&interval);
  std::vector<std::string> rows;
  for (buffer.MoveFirst(); !buffer.IsAtEnd(); buffer.MoveNext()) {
    const COMeas& m = buffer.GetCurrent();
    std::string row = std::to_string(m.GetMeasNo()) + "@" + m.GetMeasTime().Format("%H:%M:%S");
    for (const COEvent& e : m.GetEvents()) row += " [" + std::to_string(e.GetType()) + "] " + e.GetText();
    rows.push_back(row);
  }
  // The alarm text carries the limit (10.000 ppm), not the measured value; measurement 4 (8 ppm)
  // is below the limit and has no event.
  EXPECT_EQ(rows, std::vector<std::string>({"1@08:00:00 [5] Measurement task started",
                                            "2@08:00:10 [2] CO: 10.000 ppm (Limit 1, PC, Rel. 1)",
                                            "3@08:00:20 [2] CO: 10.000 ppm (Limit 1, PC, Rel. 1)", "4@08:00:30",
                                            "5@08:00:40 [6] Measurement task stopped"}));
  // The run's sequence row carries its start and stop; the next one follows.
  COSequence stored(*context);
  // Looking up by measurement 5 finds the finished run's sequence row: number 1, spanning
  // measurements 1 to 5, with its one alarm.
  stored.LoadForMeas(MakeMeas(base, 40, 5, 0.0f));
  EXPECT_EQ(stored.GetNumCount(), 1);
  EXPECT_EQ(stored.GetStartNum(), 1);
  EXPECT_EQ(stored.GetStopNum(), 5);
  EXPECT_EQ(stored.GetAlarmCount(), 1);
  stored.Close();
  // A plain Load reaches the sequence that NewSequence started, numbered 2.
  stored.Load();
  EXPECT_EQ(stored.GetNumCount(), 2);
  EXPECT_EQ(stored.GetName(), "Sequence 2");
  EXPECT_EQ(stored.GetStartTime(), base + platform::CTimeSpan(100));
  stored.Close();
}

TEST_F(RunTest, AnInterruptedRunIsClosedWhenTheTaskOpens) {
  NewTask("interrupted");
  StoreThreeMeasurements(*context);
  const platform::CTime base(2024, 6, 1, 8, 0, 0);
  // Three measurements with no stop make an interrupted run. Closing it sets the stop to the last
  // stored measurement (3) and starts sequence 2, and a second call finds nothing open.
  EXPECT_TRUE(CDBDoc::CloseInterruptedSequence(*context));
  EXPECT_EQ(sequence.GetStopNum(), 3);
  EXPECT_EQ(sequence.GetNumCount(), 2);
  EXPECT_FALSE(CDBDoc::CloseInterruptedSequence(*context));  // closed now
  CORecEvent events(*context);
  events.m_strFilter = "[EventType] = 6";
  events.Open();
  ASSERT_FALSE(events.IsEOF());
  // The stop event is dated at the last stored measurement, base + 2 s, not at the time of
  // closing.
  EXPECT_EQ(events.m_EventTime, base + platform::CTimeSpan(2));
  EXPECT_EQ(events.m_EventText, "Measurement task stopped");
}

// Only a run that no program measures any longer was interrupted: while
// another program measures into the task, or while that cannot be told,
// opening the task writes nothing into it. Once that program is gone
// (killed mid-run), the next open closes the run.
TEST_F(RunTest, ARunAnotherProgramStillMeasuresIsLeftAsItIsWhenTheTaskOpens) {
  // The snapshot of the task's rows taken before the cases lets each case prove that opening wrote
  // nothing.
  const std::string name = NewTask("measured elsewhere");
  StoreThreeMeasurements(*context);
  const std::string file = setup->DataFile(name);
  const std::string before = kovo::test::TaskRows(file);
  const struct {
    const char* what;
    std::function<std::unique_ptr<ClaimElsewhere>()> hold;
  } cases[] = {
      {"another program measures into it",
       [&] { return std::make_unique<ClaimElsewhere>(file, FileClaim::Kind::Run); }},
      {"its run claim cannot be taken",
       [&] {
         // A directory where the run lock file belongs makes the claim impossible to take, so
         // whether the run is still measured cannot be told; no holder is returned in this case.
         std::filesystem::create_directories(FileClaim::RunLockFile(file));
         return std::unique_ptr<ClaimElsewhere>();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto holder = c.hold();
    if (holder) {
      // A holder that failed to take its claim would test nothing, so the case stops with the
      // holder's reason.
      ASSERT_TRUE(holder->Held()) << holder->Why();
    }
    EXPECT_FALSE(CDBDoc::CloseInterruptedSequence(*context));
    EXPECT_TRUE(CDBDoc::OpenTask(*context, name, "measured elsewhere"));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(kovo::test::TaskRows(file), before);
    // The lock path is cleared after each case so the next case, and the final open, start without
    // it.
    std::filesystem::remove_all(FileClaim::RunLockFile(file));
  }
  // With no claim held and no lock path left, opening the task closes the run as an interrupted
  // one.
  ASSERT_TRUE(CDBDoc::OpenTask(*context, name, "measured elsewhere"));
  EXPECT_EQ(sequence.GetStopNum(), 3);
  EXPECT_EQ(sequence.GetNumCount(), 2);
  EXPECT_NE(kovo::test::TaskRows(file).find("Measurement task stopped"), std::string::npos);
}

TEST_F(RunTest, AnOdbcClientOpensATaskByItsNameWhileTheProgramHasItOpen) {
  const std::string task = NewTask("shared");
  kovo::test::ObserverSteps store(*context);
  const platform::CTime base(2024, 6, 1, 8, 0, 0);
  for (int i = 0; i < 50; ++i) {
    COMeas m = MakeMeas(base, i, 0, 0.5f * i);
    store.Write(m, i == 0);
  }
  // A window of the program rests mid-way through the measurements.
  COMeas current;
  CORecMeas meas(*context);
  meas.SetTarget(&current);
  meas.Open();
  // Open rests on the first row and Move(20) goes twenty rows further, so the MoveNext below
  // reaches measurement 22 while the recordset stays open during the client's access.
  meas.Move(20);
  const std::string script = odbc.File("client.sql");
  std::ofstream(script) << "SELECT count(*) || ' rows' FROM [Meas]\n"
                           "INSERT INTO [Event] VALUES ('2024-06-01 08:00:49', 9, 'from isql', 0)\n";
  int status = -1;
  const std::string out =
      kovo::test::RunCommand("isql -b -v " + dbfiles::DataSourceName(task) + " < '" + script + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("50 rows"), std::string::npos) << out;
  // The program goes on writing and reading and sees what the client wrote.
  COMeas next = MakeMeas(base, 50, 0, 1.0f);
  store.Write(next);
  meas.MoveNext();
  EXPECT_EQ(current.GetMeasNo(), 22);
  CORecEvent events(*context);
  events.m_strFilter = "[EventText] = 'from isql'";
  events.Open();
  ASSERT_FALSE(events.IsEOF());
  EXPECT_EQ(events.m_EventTime, base + platform::CTimeSpan(49));
  meas.MoveLast();
  // MoveLast reaches measurement 51, written after the client ran, so the open recordset follows
  // new rows.
  EXPECT_EQ(current.GetMeasNo(), 51);
}

// The result of SQLite's own check of a database.
class IntegrityCheck : public CORecTaskBase {
 public:
  using CORecTaskBase::CORecTaskBase;
  std::string m_result;

 protected:
  std::string GetDefaultSQL() override { return "SELECT integrity_check FROM pragma_integrity_check"; }
  void DoFieldExchange(platform::CFieldExchange* pFX) override { platform::RFX_Text(pFX, "integrity_check", m_result); }
};

TEST_F(RunTest, AWriterKilledMidRunLosesNoCommittedRow) {
  // The spawned writer prints the task's name first, then the number of each measurement once it
  // is committed.
  kovo::test::SpawnedProgram writer({KOVO_KILL_WRITER, "killed run"});
  std::string task;
  ASSERT_TRUE(writer.ReadLine(&task));
  std::set<int> committed;
  std::string line;
  while (committed.size() < 400 && writer.ReadLine(&line)) committed.insert(std::atoi(line.c_str()));
  ASSERT_EQ(committed.size(), 400u);
  // The writer is killed only after 400 commits, so it dies mid-run with rows in progress.
  ASSERT_TRUE(writer.Kill());
  // The writer went on until the kill: what it reported meanwhile is committed too.
  while (writer.ReadLine(&line)) committed.insert(std::atoi(line.c_str()));

  // The context is pointed at the killed writer's task, so the recordsets below read its file.
  setup->SetDatabaseName(task);
  IntegrityCheck check(*context);
  check.Open();
  ASSERT_FALSE(check.IsEOF());
  EXPECT_EQ(check.m_result, "ok");
  COMeas m;
  CORecMeas meas(*context);
  meas.SetTarget(&m);
  meas.Open();
  std::set<int> found;
  for (; !meas.IsEOF(); meas.MoveNext()) found.insert(m.GetMeasNo());
  for (int no : committed) EXPECT_TRUE(found.count(no)) << no;
  // One measurement may have been committed after its number could be printed, so found may exceed
  // committed by one.
  EXPECT_LE(found.size(), committed.size() + 1);  // at most the one in flight
  CORecEvent events(*context);
  events.Open();
  int eventRows = 0;
  for (; !events.IsEOF(); events.MoveNext()) ++eventRows;
  // Each committed measurement contributes at least one event row, so the event count is at least
  // the number of commits.
  EXPECT_GE(eventRows, static_cast<int>(committed.size()));
}

// How many rows the query counts, read straight from the file.
int CountIn(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  int count = -1;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    count = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return count;
}

// A program of a second program folder registers the same data-source names
// for its own files while this one runs; this one's opens stay in its folder.
TEST_F(RunTest, AnotherProgramFolderRegisteringTheSameNamesLeavesThisProgramInItsOwn) {
  const std::string task = NewTask("Shared");
  kovo::test::TempDir second;
  std::string line;
  {
    // While this scope is active, the spawned program treats the second folder as its program
    // folder.
    kovo::test::ProgramFolderScope folder(second.Path());
    kovo::test::SpawnedProgram writer({KOVO_KILL_WRITER, "Shared"});
    ASSERT_TRUE(writer.ReadLine(&line));
    // The same description gives the same task name, so both programs register the same data
    // source.
    ASSERT_EQ(line, task);  // the same name, so the same data source
    ASSERT_TRUE(writer.ReadLine(&line));
    ASSERT_TRUE(writer.Kill());
  }
  const std::string secondSystem = second.File("data/SYSTEM.db");
  const std::string secondTask = second.File("data/" + task + ".db");
  // The second program's registration now maps the system data source to the second folder's file.
  ASSERT_EQ(platform::db::DataSourceFile("TARNIC:SYSTEM"), secondSystem);
  const int secondMeas = CountIn(secondTask, "SELECT COUNT(*) FROM Meas");
  ASSERT_GT(secondMeas, 0);

  // After the other folder's registration, storing, creating a task and listing tasks must all
  // still use this program's own folder.
  StoreThreeMeasurements(*context);
  setup->CreateMeasDatabase("Mine");
  EXPECT_TRUE(setup->DatabaseExists(setup->GetDatabaseName()));
  CORecDBList list(false);
  list.Open();
  std::set<std::string> listed;
  for (; !list.IsEOF(); list.MoveNext()) listed.insert(list.m_DBDesc);
  EXPECT_EQ(listed, std::set<std::string>({"Shared", "Mine"}));

  // Three measurements land in this program's file, the second folder's count is unchanged, and
  // the new task appears in neither the second folder's list nor its data folder.
  EXPECT_EQ(CountIn(setup->DataFile(task), "SELECT COUNT(*) FROM Meas"), 3);
  EXPECT_EQ(CountIn(secondTask, "SELECT COUNT(*) FROM Meas"), secondMeas);
  EXPECT_EQ(CountIn(secondSystem, "SELECT COUNT(*) FROM DBList WHERE DBDesc = 'Mine'"), 0);
  EXPECT_FALSE(std::filesystem::exists(second.File("data/" + setup->GetDatabaseName() + ".db")));
}

}  // namespace
