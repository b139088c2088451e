/*
 * Checks the database helpers and the measurement document: how exception messages are put
 * together and shown, bit flags, the ODBC timestamp literal, the first comment among events, and
 * when CDBDoc updates its views, opens, closes and refuses a file. Shown messages are read back
 * from a scripted message sink. The document tests set the setup's open flag and the monitor's
 * state first, because what the document does depends on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "COException.h"
#include "DBDoc.h"
#include "DBUtil.h"
#include "CORecBankSet.h"
#include "DBFiles.h"
#include "DataTestSupport.h"
#include "db/DataSource.h"
#include "core/Shell.h"

namespace {

using kovo::test::DataTest;

TEST(DBUtil, ExceptionsAreReportedWithTheirOwnTextAfterTheStringsText) {
  platform::ScriptedMessageSink sink;
  // The string's text comes first, then a blank line, then the exception's own text.
  ReportException(IDS_DB_ERROR, platform::CDBException(-1, "[SQLite]no such table: Meas (1)"));
  // 150 characters come back whole, with no cut at some fixed length.
  ShowExceptionMessage(platform::CDBException(-1, std::string(150, 'x')));
  ShowCOExceptionMessage(COException(IDS_OPEN_TASK_FAILED));
  EXPECT_EQ(sink.Texts(), std::vector<std::string>({"Database error\n\n[SQLite]no such table: Meas (1)",
                                                    std::string(150, 'x'), "Unable to open measurement task"}));
}

// A 60-character folder makes the path long, so a message cut short would lose the reason at its
// end.
TEST(DBUtil, AFailedOpenShowsItsReasonWholeHoweverLongThePath) {
  kovo::test::OdbcScope odbc;
  const std::string folder = odbc.File(std::string(60, 'f'));
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string file = folder + "/NOTATASK.db";
  // 200 bytes of 'x' are no SQLite database, so Open throws "file is not a database (26)".
  std::ofstream(file) << std::string(200, 'x');
  platform::db::RegisterDataSource("TARNIC:NOTATASK", "test", file);
  platform::ScriptedMessageSink sink;
  try {
    platform::CDatabase db;
    db.Open("ODBC;DSN=TARNIC:NOTATASK");
    ADD_FAILURE() << "opened";
  } catch (const platform::CDBException& e) {
    ReportException(IDS_DB_ERROR, e);
  }
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Database error\n\nUnable to open data source TARNIC:NOTATASK (" +
                                                   file + "): [SQLite]file is not a database (26)"});
}

TEST(DBUtil, BitFlagsCountModulo32AndAByteHasEightOfThem) {
  unsigned char b = 0x01;
  // 9 modulo 32 is 9, which is past a byte's eight bits, so b stays 0x01.
  SetBitFlag(&b, 9, true);
  EXPECT_EQ(b, 0x01);
  SetBitFlag(&b, 35, true);  // bit 3
  EXPECT_EQ(b, 0x09);
  // Clearing bit 0 leaves only bit 3: 0x09 becomes 0x08.
  SetBitFlag(&b, 0, false);
  EXPECT_EQ(b, 0x08);
  EXPECT_TRUE(IsBitFlagSet(b, 3));
  // Bit 8 lies outside a byte, so it is false even when all eight bits are set.
  EXPECT_FALSE(IsBitFlagSet(0xFF, 8));
  uint32_t w = 0;
  // 33 modulo 32 is 1, giving 0x2; bit 31 then adds 0x80000000.
  SetBitFlag32(&w, 33, true);
  SetBitFlag32(&w, 31, true);
  EXPECT_EQ(w, 0x80000002u);
  EXPECT_TRUE(IsBitSet(w, 1));
  EXPECT_FALSE(IsBitSet(w, 0));
}

TEST(DBUtil, TimestampLiteralAndFirstComment) {
  EXPECT_EQ(FormatOdbcTimestamp(platform::CTime(2024, 3, 1, 10, 0, 5)), "{ts '2024-03-01 10:00:05'}");
  std::vector<COEvent> events = {COEvent(COEvent::typeAlarm, "alarm", 1.0f),
                                 COEvent(COEvent::typeComment, "  a note  ", 0.0f),
                                 COEvent(COEvent::typeComment, "later", 0.0f)};
  // The alarm is skipped, and the first comment comes back with its spaces trimmed.
  EXPECT_EQ(GetFirstEventText(events), "a note");
  // Only the alarm is left, and with no comment the result is empty.
  events.erase(events.begin() + 1, events.end());
  EXPECT_EQ(GetFirstEventText(events), "");
}

// Records each hint OnUpdate receives and counts closing notices, so the tests can read what the
// document sent.
class RecordingView : public CView {
 public:
  void OnUpdate(CView*, long hint, void*) override { hints.push_back(hint); }
  void OnDocumentClosing(CDocument*) override { ++closed; }
  std::vector<long> hints;
  int closed = 0;
};

// Counts the window store's saves and restores.
class Store : public IWindowStore {
 public:
  void Save() override { ++saves; }
  void Restore() override { ++restores; }
  int saves = 0;
  int restores = 0;
};

using DocumentTest = DataTest;

TEST_F(DocumentTest, ViewsAreUpdatedOnlyWhileATaskIsOpen) {
  // No document exists yet, so the call must simply return.
  UpdateAllViewsOfDoc(*context, kHintTaskChanged);  // no document
  CDBDoc doc(*context);
  RecordingView view;
  doc.AddView(&view);
  // The document lives on the stack here, so it must not delete itself.
  doc.m_bAutoDelete = false;
  UpdateAllViewsOfDoc(*context, kHintTaskChanged);
  // The measurement database is not open, so the view gets no hint.
  EXPECT_TRUE(view.hints.empty());
  setup->SetMeasDatabaseOpen(true);
  UpdateAllViewsOfDoc(*context, kHintTaskChanged);
  EXPECT_EQ(view.hints, std::vector<long>({kHintTaskChanged}));
}

TEST_F(DocumentTest, TheDocumentRestoresTheWindowsAndClosesOnlyWhenAllowed) {
  Store store;
  context->SetWindowStore(&store);
  RecordingView view;
  CDBDoc* doc = new CDBDoc(*context);
  doc->AddView(&view);
  // Opening restores the windows once, sends hint 0 to the views and leaves the document
  // unmodified.
  EXPECT_TRUE(doc->OnOpenDocument(""));
  EXPECT_EQ(store.restores, 1);
  EXPECT_EQ(view.hints, std::vector<long>({0}));
  EXPECT_FALSE(doc->IsModified());
  doc->SetModifiedFlag(true);
  EXPECT_TRUE(doc->IsModified());

  setup->SetMeasDatabaseOpen(true);
  monitor.state = MeasState::active;
  // The answer to the question a close asks while a measurement is active.
  messages.Answer(platform::IDCANCEL);
  doc->OnCloseDocument();  // declined: everything stays
  EXPECT_EQ(view.closed, 0);
  EXPECT_EQ(doc->GetViews().size(), 1u);
  EXPECT_EQ(monitor.stops, 0);
  messages.Answer(platform::IDOK);
  doc->OnCloseDocument();  // stops, saves the windows, closes and deletes itself
  EXPECT_EQ(view.closed, 1);
  EXPECT_EQ(monitor.stops, 1);
  EXPECT_EQ(store.saves, 1);
  EXPECT_FALSE(setup->IsMeasDatabaseOpen());
  EXPECT_EQ(context->Document(), nullptr);  // gone with the document
}

// For each kind of file that is no task, OpenTask fails with a single message, and the file is
// left unchanged byte for byte.
TEST_F(DocumentTest, AFileThatIsNoTaskIsRefusedOnceAndLeftAsItLies) {
  const std::string name = NewTask("a task");
  const std::string file = setup->DataFile(name);
  setup->SetMeasDatabaseOpen(false);
  // Releases the task so that each OpenTask has to open the file anew.
  CDBDoc::ReleaseTask(*context);
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string shown;  // what the message ends with
  };
  using kovo::test::ForeignFile;
  // The inner lambda holds file by reference, which lives for the whole loop.
  auto foreign = [&](ForeignFile kind) { return [&file, kind] { kovo::test::MakeForeignFile(file, kind); }; };
  const Case cases[] = {
      {"empty", [&] { std::ofstream(file, std::ios::trunc).flush(); }, "): the file holds no tables"},
      {"foreign", foreign(ForeignFile::kDatabase), "): not a task database: it has no table [Sequence]"},
      {"foreign with rows in its log", foreign(ForeignFile::kLoggedDatabase),
       "): not a task database: it has no table [Sequence]"},
      {"text", foreign(ForeignFile::kText), "): [SQLite]file is not a database (26)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const std::string before = kovo::test::FileState(file);
    messages.Clear();
    EXPECT_FALSE(CDBDoc::OpenTask(*context, name, "a task"));
    EXPECT_FALSE(setup->IsMeasDatabaseOpen());
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 1u) << shown[0] << "\n--\n" << shown[1];
    // An rfind at position 0 checks that the message starts with this prefix.
    EXPECT_EQ(shown[0].rfind("Unable to open data source TARNIC:" + name + " (", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(c.shown), std::string::npos) << shown[0];
    EXPECT_TRUE(kovo::test::FileState(file) == before) << "the file changed";
  }
}

// A recording opener takes the desktop's place, so the log shows the wait cursor set before the
// call and restored after it.
TEST_F(DocumentTest, TheManualOpensFromTheProgramFolderUnderTheWaitCursor) {
  kovo::test::WaitCursorLog log;
  platform::SetDesktopOpener([&](const std::string& path, const std::string& folder) {
    log.events.push_back(path + "|" + folder);
    return true;
  });
  EXPECT_TRUE(OpenManual(*setup));
  const std::string folder = setup->GetProgramFolder();
  EXPECT_EQ(log.events,
            std::vector<std::string>({"wait", folder + "Gas monitor software Manual Pask.pdf|" + folder, "done"}));
  platform::SetDesktopOpener(nullptr);  // the desktop's viewer, which has no such file here
  log.events.clear();
  EXPECT_FALSE(OpenManual(*setup));
  // The failure message comes only after the cursor is restored.
  EXPECT_EQ(log.events, std::vector<std::string>({"wait", "done", "message: Unable to open manual"}));
}

TEST_F(DocumentTest, SavingABankSetShowsTheWaitCursorEvenWhenItFails) {
  kovo::test::WaitCursorLog log;
  CORecBankSet sets(*context);
  sets.SetSetup(monitor.setup);
  sets.SaveBanks(sets.WriteSetRow(CORecBankSet::kCopy, "SN1001", "copy"));
  EXPECT_EQ(log.events, std::vector<std::string>({"wait", "done"}));
  log.events.clear();
  // Pointing SYSTEM at a file in a missing folder makes the next save throw, and the cursor must
  // still be restored.
  platform::db::RegisterDataSource(dbfiles::DataSourceName("SYSTEM"), "gone", odbc.File("missing/SYSTEM.db"));
  EXPECT_ANY_THROW(sets.SaveBanks(1));
  EXPECT_EQ(log.events, std::vector<std::string>({"wait", "done"}));
}

}  // namespace
