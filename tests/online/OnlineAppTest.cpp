// The Online program's start-up against the simulated monitor: the system
// database made on first start, the connection, the identity taken over,
// the commands' enabling; and the way out when the user gives up on the
// monitor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <QAction>
#include <algorithm>
#include <atomic>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>

#include "COMeasObs.h"
#include "db/Database.h"
#include "NothingLeft.h"
#include "NumView.h"
#include "TaskRecords.h"
#include "COEvent.h"
#include "AlarmPage.h"
#include "FilterPage.h"
#include "SequenceSheet.h"
#include "MeasStartDialog.h"
#include "EventDialog.h"
#include "AlarmView.h"
#include "COSequenceObs.h"
#include "COSystemSetup.h"
#include "FormViews.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include "ChooseTask.h"
#include "ClaimElsewhere.h"
#include "ModalWatch.h"
#include "OdbcTestSupport.h"
#include "OnlineFixture.h"
#include "OnlineApp.h"
#include "OnlineCommands.h"
#include "SimulatedMonitor.h"
#include "TaskDialogs.h"
#include "ComDialog.h"
#include <QMenuBar>
#include <QListWidget>
#include "serial/SerialPort.h"
#include "ui/WinApp.h"

namespace kovo::test {
namespace {

// Each test builds a new fixture. Members are built in declaration order before the constructor
// body runs, so odbc and sim already exist when ServeProgram is called with them. Tests create a
// program with MakeApp, or construct COnlineApp directly, then drive it through InitInstance,
// Frame()->Execute and ExitInstance. Message boxes go to the messages sink: its Texts() is what
// the user would have been told, and Answer() sets the reply to the next box.
class OnlineAppTest : public ::testing::Test {
 protected:
  // The splash hold time is set to zero so no test spends time on a splash screen before the main
  // frame appears.
  OnlineAppTest() {
    platform::EnsureGuiApplication();
    ServeProgram(odbc.Dir().Path(), sim, 200);
    TarnicBaseApp::SetSplashHoldTime(std::chrono::milliseconds(0));
  }
  // Removes KOVO_PROGRAM_FOLDER from the process environment, so a later test in the same process
  // does not start with this test's value.
  ~OnlineAppTest() override { unsetenv("KOVO_PROGRAM_FOLDER"); }
  // Points serial ports 0 through 4, five in all, at one path. Whichever of them the program opens
  // then reaches the same place: a file with no monitor behind it, or the simulator's slave end.
  static void Route(const std::string& path) {
    for (unsigned port = 0; port <= 4; ++port) platform::SetSerialPortPath(port, path);
  }
  // 20000 ms gives PumpUntil a default of 20000 / 1000 = 20 seconds; the same value in
  // milliseconds bounds sim.WaitForLines.
  static constexpr int kPatienceMs = 20000;
  // Processes Qt events in slices of up to 10 ms until done() holds or the deadline passes. done()
  // is evaluated once more after the loop, so a condition that becomes true during the last slice
  // still counts as success.
  static bool PumpUntil(const std::function<bool()>& done, int seconds = kPatienceMs / 1000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  // A task measuring filter A, started now and running.
  static void StartMeasuring(COnlineApp& app, const std::string& task) {
    // A fatal assertion here returns only from this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ProgramContext& ctx = app.Context();
    COMeasObs& obs = *ctx.MeasObs();
    // monitor is a local copy of the device's setup, so the gas name and molecular weight set on
    // filter 0, bank 0, reach the device only through SetSetup below.
    MonitorSetup monitor = obs.GetDevice().GetSetup();
    monitor.GetFilter(0).GetBank(0).SetGasName("CO2");
    monitor.GetFilter(0).GetBank(0).SetMW(44.01f);
    obs.GetDevice().SetSetup(monitor);
    // The task's database is created and described by the task's name, and the sequence is loaded
    // from it. Only then are the monitor's serial number and filter A stored into the active
    // sequence.
    ctx.Setup().CreateMeasDatabase(task);
    ctx.Setup().SetDatabaseDesc(task);
    ctx.Sequence().Load();
    ctx.ActiveSequence().SetSerialNum(monitor.m_serial.ToString());
    ctx.ActiveSequence().SetFilterActive(0, true);
    ctx.ActiveSequence().Save();
    ctx.Setup().SetMeasDatabaseOpen(true);
    // Starts at the current time. The program's state only becomes active later, so the wait below
    // pumps events until it does.
    ASSERT_TRUE(obs.StartMeasurement(platform::CTime::GetCurrentTime(), 0, platform::CTime(), false));
    ASSERT_TRUE(PumpUntil([&] { return obs.GetState() == MeasState::active; }));
  }
  // A new task, open, with the commands following it.
  static void OpenNewTask(COnlineApp& app, const std::string& task) {
    // Does what StartMeasuring does up to opening the task, without touching the monitor's setup
    // or the sequence's filters.
    COSystemSetup& setup = app.Context().Setup();
    setup.CreateMeasDatabase(task);
    setup.SetDatabaseDesc(task);
    app.Context().Sequence().Load();
    setup.SetMeasDatabaseOpen(true);
    // Setting the open flag alone does not refresh the actions' enabled state, as the first test
    // shows; UpdateCommands re-evaluates them.
    app.Frame()->UpdateCommands();
  }
  // The program writes its exit code into exitCode, which stays -1 when it never exits. The second
  // argument is the time the silent-monitor test passes as its wait, here 2000 ms.
  std::unique_ptr<COnlineApp> MakeApp() {
    return MakeTestProgram<COnlineApp>(exitCode, std::chrono::milliseconds(2000));
  }

  // Supplies the program folder and file paths used by ServeProgram, Route and the database
  // checks.
  OdbcScope odbc;
  kovo::sim::SimulatedMonitor sim;
  // Collects the text of every message box the program shows and gives the scripted replies set
  // with Answer().
  platform::ScriptedMessageSink messages;
  // -1 means no exit was requested; GivingUpOnTheMonitor expects 1 once the port dialog is
  // cancelled.
  int exitCode = -1;
};

TEST_F(OnlineAppTest, StartsOnTheMonitorWithAFreshSystemDatabase) {
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  // The system database is created on first start under the program folder's data directory.
  EXPECT_TRUE(std::filesystem::exists(odbc.Dir().Path() + "/data/SYSTEM.db"));
  EXPECT_TRUE(app->Context().MeasObs()->IsConnected());
  // The identity taken over from the monitor is the serial number the simulator reports.
  EXPECT_EQ(app->Context().Instrument().GetInstrumentId(), sim.State().serial);
  EXPECT_EQ(exitCode, -1);
  EXPECT_TRUE(messages.Texts().empty());

  CMainFrame& frame = *app->Frame();
  EXPECT_TRUE(frame.isVisible());
  // A picture of the main frame is saved to the test's temporary directory for inspection; nothing
  // is asserted on it.
  frame.grab().save(QString::fromStdString(::testing::TempDir() + "online_main.png"));
  // Without a task nothing can be measured.
  for (unsigned id : {ID_START, ID_PAUSE, ID_STOP}) EXPECT_FALSE(frame.Action(id)->isEnabled()) << id;
  // The communication command needs no task, unlike the measuring commands just checked.
  EXPECT_TRUE(frame.Action(ID_COMMUNICATION)->isEnabled());
  // No task database is made here; only the flag changes, and UpdateCommands makes the actions
  // follow it. The flag is cleared again before ExitInstance.
  app->Context().Setup().SetMeasDatabaseOpen(true);
  frame.UpdateCommands();
  EXPECT_TRUE(frame.Action(ID_START)->isEnabled());
  EXPECT_FALSE(frame.Action(ID_PAUSE)->isEnabled());
  EXPECT_EQ(frame.Action(ID_START)->shortcut(), QKeySequence(Qt::Key_F3));
  app->Context().Setup().SetMeasDatabaseOpen(false);
  EXPECT_EQ(app->ExitInstance(), 0);
}

TEST_F(OnlineAppTest, PrintsTheMonitorsMeasuredDataInATextWindow) {
  auto app = MakeApp();
  std::vector<std::string> opened;
  // The text window is replaced by a recorder that reports success, so a print shows up as an
  // entry in opened instead of a window.
  app->SetTextWindowOpener([&](const std::string& text) {
    opened.push_back(text);
    return true;
  });
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->Frame();
  // Nothing recorded yet: the warning, and the monitor is told it was seen.
  const size_t before = sim.Lines().size();
  // With nothing recorded, no text is opened. The monitor still receives at least two more lines,
  // the last being "A_M".
  ASSERT_TRUE(frame.Execute(ID_PRINT_MONITOR_DATA));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"WARNING: NO MEASURED DATA AVAILABLE"});
  EXPECT_TRUE(sim.WaitForLines(before + 2, kPatienceMs));
  const std::vector<std::string> lines = sim.Lines();
  EXPECT_EQ(lines.back(), "A_M");
  EXPECT_TRUE(opened.empty());

  // Three recorded samples numbered 1 to 3, each using only the first of six channels, so the
  // second print has something to show.
  sim.Modify([](kovo::sim::MonitorState& s) {
    for (long n = 1; n <= 3; ++n) {
      kovo::sim::MonitorState::RecordedSample r;
      r.number = n;
      r.used = {true, false, false, false, false, false};
      s.recorded.push_back(r);
    }
  });
  // Cleared so that only what the second print says is counted.
  messages.Clear();
  ASSERT_TRUE(frame.Execute(ID_PRINT_MONITOR_DATA));
  EXPECT_TRUE(messages.Texts().empty());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("Recorded Samples : 3"), std::string::npos);
  EXPECT_EQ(app->ExitInstance(), 0);
}

TEST_F(OnlineAppTest, WindowsOpenOnTheTaskAndTheSingleOnesStaySingle) {
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->Frame();
  // Execute returns false when the command cannot run, here because no task is open.
  EXPECT_FALSE(frame.Execute(ID_WINDOW_NEW_NUMERIC));  // no task open
  COSystemSetup& setup = app->Context().Setup();
  OpenNewTask(*app, "windows");
  // Executing the numeric command twice makes two numbered windows, while the status command twice
  // leaves a single window; the list below shows three windows, in creation order.
  ASSERT_TRUE(frame.Execute(ID_WINDOW_NEW_NUMERIC));
  ASSERT_TRUE(frame.Execute(ID_WINDOW_NEW_NUMERIC));
  ASSERT_TRUE(frame.Execute(ID_WINDOW_MEASSTATUS));
  ASSERT_TRUE(frame.Execute(ID_WINDOW_MEASSTATUS));
  std::vector<std::string> titles;
  for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList()) titles.push_back(sub->windowTitle().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Numeric Window 1", "Numeric Window 2", "Measurement Status"}));
  frame.grab().save(QString::fromStdString(::testing::TempDir() + "online_windows.png"));

  // The print of the monitor's memory in a text window of its own.
  sim.Modify([](kovo::sim::MonitorState& s) {
    // One sample in the monitor's memory. The default text-window opener is kept in this test, so
    // the print becomes the active CPrintView.
    kovo::sim::MonitorState::RecordedSample r;
    r.number = 1;
    r.used = {true, false, false, false, false, false};
    s.recorded.push_back(r);
  });
  ASSERT_TRUE(frame.Execute(ID_PRINT_MONITOR_DATA));
  auto* print = dynamic_cast<CPrintView*>(frame.ActiveView());
  ASSERT_NE(print, nullptr);
  EXPECT_NE(print->GetText().find("Recorded Samples : 1"), std::string::npos);
  setup.SetMeasDatabaseOpen(false);
  EXPECT_EQ(app->ExitInstance(), 0);
}

TEST_F(OnlineAppTest, TheFormWindowsKeepTheirSizeAndHaveNoMaximiseBox) {
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->Frame();
  OpenNewTask(*app, "forms");
  // Each ID is cast to unsigned so the braced list deduces as a single initializer_list<unsigned>.
  for (unsigned id : {unsigned(ID_WINDOW_MEASSTATUS), unsigned(ID_WINDOW_ALARMS), unsigned(ID_VIEW_CURSORS)}) {
    ASSERT_TRUE(frame.Execute(id)) << id;
    QMdiSubWindow* sub = frame.MdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr) << id;
    const std::string title = sub->windowTitle().toStdString();
    // The three form windows have a minimise box but no maximise box.
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint) << title;
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowMinimizeButtonHint) << title;
    const QSize size = sub->size();
    // Resizing to 200 by 100 larger, or 40 by 40 smaller, leaves the size unchanged: the form
    // windows have a fixed size.
    sub->resize(size + QSize(200, 100));
    EXPECT_EQ(sub->size(), size) << title;
    sub->resize(size - QSize(40, 40));
    EXPECT_EQ(sub->size(), size) << title;
    sub->showMinimized();
    EXPECT_TRUE(sub->isMinimized()) << title;
    // Minimised, the window is lower than before; showNormal must bring back exactly the stored
    // size.
    EXPECT_LT(sub->height(), size.height()) << title;
    sub->showNormal();
    EXPECT_EQ(sub->size(), size) << title;
  }
  app->Context().Setup().SetMeasDatabaseOpen(false);
  EXPECT_EQ(app->ExitInstance(), 0);
}

TEST_F(OnlineAppTest, ClosingWhileMeasuringAsksAndCancelKeepsTheMeasurementGoing) {
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(*app, "closing"));
  COMeasObs& obs = *app->Context().MeasObs();

  CMainFrame& frame = *app->Frame();
  messages.Clear();
  // The next message box is answered with Cancel. close() returns false, the frame stays, and the
  // measurement keeps running after exactly one warning.
  messages.Answer(platform::IDCANCEL);
  EXPECT_FALSE(frame.close());
  EXPECT_TRUE(frame.isVisible());
  EXPECT_EQ(obs.GetState(), MeasState::active);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"This action will stop the measurement"});

  // With OK the close goes through; the measurement is idle once ExitInstance has returned.
  messages.Answer(platform::IDOK);
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(app->ExitInstance(), 0);
  EXPECT_EQ(obs.GetState(), MeasState::idle);
}

// Something that ignores the task's claim deletes its file while it is
// measured, with a window following the samples: the person is told once,
// naming the file, the measurement stops, and no later sample brings a
// message more.
TEST_F(OnlineAppTest, ATaskFileDeletedUnderAMeasurementIsToldOnceAndStopsIt) {
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(*app, "Victim"));
  ProgramContext& ctx = app->Context();
  COMeasObs& obs = *ctx.MeasObs();
  // A numeric window is open to follow the samples, and at least two samples are stored before the
  // file goes away.
  ASSERT_TRUE(app->Frame()->Execute(ID_WINDOW_NEW_NUMERIC));
  ASSERT_TRUE(PumpUntil([&] { return ctx.DBObs().GetLastMeas()->GetMeasNo() >= 2; }));
  // Messages are cleared only now, so the single message counted below belongs to the deletion.
  messages.Clear();
  const std::string file = ctx.Setup().DataFile(ctx.Setup().GetDatabaseName());
  // The database file is removed together with the "-wal" and "-shm" files SQLite keeps beside it,
  // so nothing of the task is left on disk.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);

  ASSERT_TRUE(PumpUntil([&] { return obs.GetState() == MeasState::idle; }));
  // No sample is left to come, and no window waits to follow the last one.
  ASSERT_TRUE(PumpUntil([&] {
    // Waits until the device has nothing left to deliver and no measurement view still has a
    // follow pending. Anything that could bring a second message has then had its chance before
    // the messages are counted.
    const auto widgets = app->Frame()->findChildren<QWidget*>();
    return NothingLeft(obs.GetDevice()) && std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) {
             auto* view = dynamic_cast<CMeasViewBase*>(w);
             return view != nullptr && view->IsFollowPending();
           });
  }));
  const std::vector<std::string> told = messages.Texts();
  ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
  // The one message names the deleted file and says that the measurement was stopped.
  EXPECT_NE(told[0].find(file), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("The measurement has been stopped."), std::string::npos) << told[0];
  EXPECT_EQ(obs.GetState(), MeasState::idle);
}

TEST_F(OnlineAppTest, GivingUpOnTheMonitorEndsTheProgramWithCodeOne) {
  // Every port leads to a path where no monitor answers.
  Route(odbc.File("nowhere"));
  auto app = MakeApp();
  // The port dialog comes each time no monitor answers; Cancel gives up.
  int shown = 0;
  // Counts each modal dialog and presses its Cancel button.
  ModalWatch watch([&](platform::CDialog* dlg) {
    ++shown;
    static_cast<QPushButton*>(dlg->GetDlgItem(platform::IDCANCEL))->click();
  });
  // The result of InitInstance is not checked here; the exit code of 1 and the single dialog are
  // what matter.
  app->InitInstance();
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(shown, 1);
}

TEST_F(OnlineAppTest, UntilAMonitorHasAnsweredAPortWithoutModemLinesHasNone) {
  Route(odbc.File("nowhere"));
  auto app = MakeApp();
  std::vector<bool> checkedAtPortDialog;
  // Only the port dialog is handled. When it appears, checkModem is recorded, the ports are
  // rerouted to the simulator, and OK is pressed, so the next try finds the monitor.
  ModalWatch watch([&](platform::CDialog* dlg) {
    if (dynamic_cast<COComDialog*>(dlg) == nullptr) return;
    checkedAtPortDialog.push_back(app->Context().MeasObs()->GetLink().GetOptions().checkModem);
    Route(sim.SlavePath());
    static_cast<QPushButton*>(dlg->GetDlgItem(platform::IDOK))->click();
  });
  ASSERT_TRUE(app->InitInstance());
  // Exactly one port dialog was shown, and checkModem was true when it appeared.
  EXPECT_EQ(checkedAtPortDialog, std::vector<bool>{true});
  // Once it has answered, the modem lines no longer count.
  EXPECT_TRUE(app->Context().MeasObs()->IsConnected());
  // After the monitor has answered, the link no longer checks the modem lines.
  EXPECT_FALSE(app->Context().MeasObs()->GetLink().GetOptions().checkModem);
  EXPECT_EQ(app->ExitInstance(), 0);
}

// The monitor leaves its first identity question unanswered: the link's
// read gets nothing and asks again, which marks no sample of the run
// measured afterwards.
TEST_F(OnlineAppTest, ATimeOutWhileConnectingMarksNoSampleOfTheFirstRun) {
  std::atomic<int> asked{0};
  // Replaces the simulator's answer to "*IDN?". The first query gets no answer (an empty
  // optional); every later one gets an identity built from the simulated state's model, serial and
  // version.
  sim.AddHandler("*IDN?", [&asked](kovo::sim::MonitorState& s, const kovo::sim::Command&) {
    if (asked++ == 0) return std::optional<std::string>();
    return std::optional<std::string>("Q&T," + s.model + "," + s.serial + ",VP" + s.version);
  });
  auto app = MakeApp();
  // The test's link gives up at the first read that got nothing: OK in the
  // port dialog connects.
  ModalWatch watch([](platform::CDialog* dlg) {
    // Presses OK in the port dialog, so connecting is tried again after the silent first question.
    if (dynamic_cast<COComDialog*>(dlg) != nullptr)
      static_cast<QPushButton*>(dlg->GetDlgItem(platform::IDOK))->click();
  });
  ASSERT_TRUE(app->InitInstance());
  // At least two identity questions were asked: the unanswered one and the one that connected.
  ASSERT_GE(asked, 2);
  ASSERT_TRUE(app->Context().MeasObs()->IsConnected());

  ASSERT_NO_FATAL_FAILURE(StartMeasuring(*app, "after a silence"));
  ProgramContext& ctx = app->Context();
  ASSERT_TRUE(PumpUntil([&] { return ctx.DBObs().GetLastMeas()->GetMeasNo() >= 2; }));
  // None of the events stored during the run is a read timeout, although one read went unanswered
  // while connecting.
  for (const StoredEvent& e : StoredEvents(ctx)) EXPECT_NE(e.type, COEvent::typeReadTimeout) << e.Line();
  // The program is measuring, so closing asks first; OK lets the close and the exit go through.
  messages.Answer(platform::IDOK);
  EXPECT_TRUE(app->Frame()->close());
  EXPECT_EQ(app->ExitInstance(), 0);
}

TEST_F(OnlineAppTest, ATaskIsCreatedClosedAndOpenedAgainWithItsWindows) {
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->Frame();
  COSystemSetup& setup = app->Context().Setup();
  // task is captured by reference, so later assignments change the name that the new-task and
  // open-task dialogs use.
  std::string task = "Harbour survey";
  ModalWatch watch([&task](platform::CDialog* dlg) {
    // The new-task dialog gets task as its description and OK; the open-task dialog chooses the
    // task by the same name.
    if (auto* created = dynamic_cast<CNewDatabase*>(dlg)) {
      created->SetDlgItemText(CNewDatabase::kDescription, task);
      static_cast<QPushButton*>(created->GetDlgItem(platform::IDOK))->click();
    } else if (auto* open = dynamic_cast<COpenDatabase*>(dlg)) {
      ChooseTask(*open, task);
    }
  });

  ASSERT_TRUE(frame.Execute(ID_FILE_NEW));
  // The messages are printed on failure to show why the task did not open.
  ASSERT_TRUE(setup.IsMeasDatabaseOpen()) << ::testing::PrintToString(messages.Texts());
  EXPECT_EQ(setup.GetDatabaseDesc(), "Harbour survey");
  // A monitor the system has not seen yet gives its filters first.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Gas Monitor not known\nUploading filter information now"});
  messages.Clear();
  EXPECT_EQ(app->Context().ActiveSequence().GetSerialNum(), sim.State().serial);
  // The main window's title ends with the open task's description.
  EXPECT_TRUE(frame.windowTitle().endsWith("Harbour survey"));
  ASSERT_TRUE(frame.Execute(ID_WINDOW_NEW_NUMERIC));
  ASSERT_TRUE(frame.Execute(ID_WINDOW_MEASSTATUS));
  // Lists the titles of the MDI subwindows in the order the area returns them.
  const auto titles = [&frame] {
    std::vector<std::string> t;
    for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList()) t.push_back(sub->windowTitle().toStdString());
    return t;
  };
  // A task without saved windows opens in a graph window.
  ASSERT_EQ(titles().size(), 3u);

  // Closing the task takes its windows, never the main window.
  ASSERT_TRUE(frame.Execute(ID_FILE_CLOSE));
  // Posted deferred deletions are carried out now, so windows scheduled with deleteLater are gone
  // before the list of titles is read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(setup.IsMeasDatabaseOpen());
  EXPECT_TRUE(frame.isVisible());
  EXPECT_TRUE(titles().empty());
  // After the close, UpdateCommands disables Close, since no task is open.
  frame.UpdateCommands();
  EXPECT_FALSE(frame.Action(ID_FILE_CLOSE)->isEnabled());

  ASSERT_TRUE(frame.Execute(ID_FILE_OPEN));
  ASSERT_TRUE(setup.IsMeasDatabaseOpen()) << ::testing::PrintToString(messages.Texts());
  EXPECT_EQ(setup.GetDatabaseDesc(), "Harbour survey");
  // The most recently active window comes back on top.
  std::vector<std::string> reopened = titles();
  std::sort(reopened.begin(), reopened.end());
  // Sorted, as only the set of reopened windows is compared here; the window on top is checked
  // separately below.
  EXPECT_EQ(reopened, (std::vector<std::string>{"Graphic Window 1", "Measurement Status", "Numeric Window 1"}));
  ASSERT_NE(frame.MdiArea()->activeSubWindow(), nullptr);
  // "Measurement Status" was opened last before the close, and it is the active window after the
  // reopen.
  EXPECT_EQ(frame.MdiArea()->activeSubWindow()->windowTitle(), "Measurement Status");
  frame.grab().save(QString::fromStdString(::testing::TempDir() + "online_reopened.png"));
  // Reopening a task whose monitor is now known brings no message.
  EXPECT_TRUE(messages.Texts().empty()) << ::testing::PrintToString(messages.Texts());

  // A task file that has become no database while the program let go of
  // it is refused once, with why, and stays as it is.
  task = "Broken one";
  // A second task, "Broken one", is created and its file path kept. Opening "Harbour survey" then
  // releases it, and that task is closed too, so the program holds neither file when the broken
  // one is overwritten.
  ASSERT_TRUE(frame.Execute(ID_FILE_NEW));
  ASSERT_TRUE(setup.IsMeasDatabaseOpen()) << ::testing::PrintToString(messages.Texts());
  const std::string file = setup.DataFile(setup.GetDatabaseName());
  task = "Harbour survey";
  ASSERT_TRUE(frame.Execute(ID_FILE_OPEN));
  ASSERT_TRUE(setup.IsMeasDatabaseOpen()) << ::testing::PrintToString(messages.Texts());
  ASSERT_TRUE(frame.Execute(ID_FILE_CLOSE));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  messages.Clear();
  // The task file is replaced by 14 bytes of plain text, which is not an SQLite database.
  std::ofstream(file, std::ios::trunc) << "not a database";
  task = "Broken one";
  ASSERT_TRUE(frame.Execute(ID_FILE_OPEN));
  EXPECT_FALSE(setup.IsMeasDatabaseOpen());
  ASSERT_EQ(messages.Texts().size(), 1u) << ::testing::PrintToString(messages.Texts());
  // The single message carries SQLite's own text and code 26 for a file that is not a database.
  EXPECT_NE(messages.Texts()[0].find("[SQLite]file is not a database (26)"), std::string::npos) << messages.Texts()[0];
  // The file is still exactly the 14 bytes of "not a database": the refused open neither rewrote
  // it nor truncated it.
  EXPECT_EQ(std::filesystem::file_size(file), std::string("not a database").size());
  EXPECT_TRUE(titles().empty());
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(app->ExitInstance(), 0);
}


TEST_F(OnlineAppTest, AfterARestartTheFiltersComeFromTheStoredSetWithoutAReload) {
  // Created before the first program, the watch serves both programs in this test. Dialogs are
  // accepted directly instead of by clicking OK.
  ModalWatch watch([](platform::CDialog* dlg) {
    if (auto* created = dynamic_cast<CNewDatabase*>(dlg)) {
      created->SetDlgItemText(CNewDatabase::kDescription, "Restarted");
      created->accept();
    } else if (auto* open = dynamic_cast<COpenDatabase*>(dlg)) {
      ChooseTask(*open, "Restarted");
    }
  });
  {
    // The first program lives only inside this block, so it is destroyed before the second one is
    // made.
    auto first = MakeApp();
    ASSERT_TRUE(first->InitInstance());
    ASSERT_TRUE(first->Frame()->Execute(ID_FILE_NEW));  // the monitor's filters are uploaded and stored
    ASSERT_TRUE(first->Context().Setup().IsMeasDatabaseOpen());
    EXPECT_EQ(first->ExitInstance(), 0);
  }
  messages.Clear();
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  ASSERT_TRUE(app->Frame()->Execute(ID_FILE_OPEN));
  ASSERT_TRUE(app->Context().Setup().IsMeasDatabaseOpen());
  // No "Gas Monitor not known" message this time: the filters are taken from the set stored by the
  // first program.
  EXPECT_TRUE(messages.Texts().empty()) << ::testing::PrintToString(messages.Texts());
  const COSequence& sequence = app->Context().ActiveSequence();
  // Filters 0 to 2 are defined, and filter 1 carries the gas name CH4, without a new upload.
  for (int f : {0, 1, 2}) EXPECT_TRUE(sequence.IsGasDefined(f)) << f;
  EXPECT_EQ(sequence.GetGasName(1), "CH4");
  EXPECT_EQ(app->ExitInstance(), 0);
}

// What a user does with the program in one sitting, through its commands
// and dialogs: a task with two gases and an alarm measured, watched,
// commented, stopped, closed and opened again.
TEST_F(OnlineAppTest, AMeasuredTaskKeepsEverySampleItsEventsAndItsWindows) {
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->Frame();
  ProgramContext& ctx = app->Context();
  COMeasObs& obs = *ctx.MeasObs();
  // Clicks a button only if it is not yet checked, so it ends up checked whatever its default. A
  // failed ASSERT here returns from this lambda only.
  const auto check = [](platform::CDialog& page, int id) {
    auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    if (!button->isChecked()) button->click();
  };
  // One watch answers every dialog of the session: the new task's description; the settings sheet
  // with filters A and B, an alarm above 0 averaged over 10 with relay 1, and a start description
  // of "First run"; the user event's text "door open"; and the reopening of "Stack test".
  ModalWatch watch([&](platform::CDialog* dlg) {
    if (auto* created = dynamic_cast<CNewDatabase*>(dlg)) {
      created->SetDlgItemText(CNewDatabase::kDescription, "Stack test");
      created->accept();
    } else if (auto* sheet = dynamic_cast<COSequenceSheet*>(dlg)) {
      // The alarm fields are filled and OnAddNew is called before accept, so the sequence holds
      // exactly one alarm.
      ASSERT_TRUE(sheet->SetActivePage(1));
      check(sheet->FilterPage(), COFilterPage::kCheckA);
      check(sheet->FilterPage(), COFilterPage::kCheckB);
      ASSERT_TRUE(sheet->SetActivePage(2));
      COAlarmPage& alarms = *sheet->AlarmPage();
      alarms.SetDlgItemText(COAlarmPage::kLimit, "0");
      alarms.SetDlgItemText(COAlarmPage::kAverage, "10");
      check(alarms, COAlarmPage::kActionRelay1);
      alarms.OnAddNew();
      sheet->accept();
    } else if (auto* start = dynamic_cast<CMeasStart*>(dlg)) {
      start->SetDlgItemText(CMeasStart::kDescription, "First run");
      start->accept();
    } else if (auto* event = dynamic_cast<CEventDialog*>(dlg)) {
      event->SetDlgItemText(CEventDialog::kText, "door open");
      event->accept();
    } else if (auto* open = dynamic_cast<COpenDatabase*>(dlg)) {
      ChooseTask(*open, "Stack test");
    }
  });
  // A local wait of 30 seconds, ten more than PumpUntil's default, for the longer steps of this
  // session.
  const auto pumpUntil = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  };

  ASSERT_TRUE(frame.Execute(ID_FILE_NEW));
  ASSERT_TRUE(ctx.Setup().IsMeasDatabaseOpen());
  // Cleared after creating the task, so its upload message does not count in the final check for
  // no messages.
  messages.Clear();
  ASSERT_TRUE(frame.Execute(ID_SETTINGS));
  EXPECT_TRUE(ctx.ActiveSequence().IsFilterActive(0));
  EXPECT_TRUE(ctx.ActiveSequence().IsFilterActive(1));
  ASSERT_EQ(ctx.ActiveSequence().GetAlarmCount(), 1);
  ASSERT_TRUE(frame.Execute(ID_WINDOW_NEW_NUMERIC));
  ASSERT_TRUE(frame.Execute(ID_WINDOW_MEASSTATUS));

  // Samples arrive; the alarm (any concentration above zero) comes up in its
  // window and switches relay 1 on.
  ASSERT_TRUE(frame.Execute(ID_START));
  // Three samples stored, and the run's name comes from the start dialog.
  ASSERT_TRUE(pumpUntil([&] { return ctx.DBObs().GetLastMeas()->GetMeasNo() >= 3; }));
  EXPECT_EQ(ctx.ActiveSequence().GetName(), "First run");
  // The alarms view becomes the active view when the alarm comes up; it is then read through the
  // frame.
  ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<CAlarmsView*>(frame.ActiveView()) != nullptr; }));
  auto* alarms = dynamic_cast<CAlarmsView*>(frame.ActiveView());
  EXPECT_GE(alarms->List().GetCount(), 1);
  // relays[0] is relay 1 in the simulator's state.
  EXPECT_TRUE(pumpUntil([&] { return sim.State().relays[0]; }));
  // The numeric window follows the samples, though they come faster than
  // the second it waits before it moves on.
  CNumView* numeric = nullptr;
  // The last CNumView among the subwindows is taken as the numeric window.
  for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList())
    if (auto* v = dynamic_cast<CNumView*>(sub->widget())) numeric = v;
  ASSERT_NE(numeric, nullptr);
  // Draws the numeric view into a recording context of 500 by 300 and waits until no drawing call
  // contains the text "(No data)".
  EXPECT_TRUE(pumpUntil([&] {
    platform::RecordingDC dc;
    numeric->Draw(dc, platform::CRect(0, 0, 500, 300));
    const auto& calls = dc.Calls();
    return std::none_of(calls.begin(), calls.end(),
                        [](const std::string& c) { return c.find("\"(No data)\"") != std::string::npos; });
  }));
  frame.grab().save(QString::fromStdString(::testing::TempDir() + "online_measuring.png"));
  // Confirmed, the alarm leaves the list and relay 1 is switched off (the
  // next sample, still above the limit, raises it again).
  const size_t beforeConfirm = sim.Lines().size();
  alarms->ConfirmAll();
  // ConfirmAll empties the list at once, before the next sample arrives.
  EXPECT_EQ(alarms->List().GetCount(), 0);
  EXPECT_TRUE(pumpUntil([&] {
    const std::vector<std::string> lines = sim.Lines();
    return std::find(lines.begin() + static_cast<long>(beforeConfirm), lines.end(), "R 1,N") != lines.end();
  }));

  // A comment on the last sample, then the stop.
  ASSERT_TRUE(frame.Execute(ID_USER_EVENT));
  // The user event is executed before the stop, so its comment belongs to the last sample.
  ASSERT_TRUE(frame.Execute(ID_STOP));
  ASSERT_TRUE(pumpUntil([&] { return obs.GetState() == MeasState::idle; }));
  // The number of the last sample received, which the count of stored samples must equal.
  const int last = ctx.DBObs().GetLastMeas()->GetMeasNo();
  ASSERT_TRUE(frame.Execute(ID_FILE_CLOSE));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Deferred deletions are flushed, as in the task test, before checking that closing left no
  // subwindow.
  EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());

  ASSERT_TRUE(frame.Execute(ID_FILE_OPEN));
  ASSERT_TRUE(ctx.Setup().IsMeasDatabaseOpen());
  std::vector<std::string> titles;
  for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList()) titles.push_back(sub->windowTitle().toStdString());
  std::sort(titles.begin(), titles.end());
  // The alarm window opened during the run is saved with the task and comes back with the others.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Alarm Status", "Graphic Window 1", "Measurement Status", "Numeric Window 1"}));

  // Every sample up to the last one received, numbered without a gap.
  const std::vector<COMeas> stored = StoredMeas(ctx);
  // With samples numbered from 1, a count of last together with each stored[i] having number i + 1
  // means no sample is missing or repeated.
  ASSERT_EQ(static_cast<int>(stored.size()), last);
  for (int i = 0; i < last; ++i) EXPECT_EQ(stored[static_cast<size_t>(i)].GetMeasNo(), i + 1);
  std::vector<int> types;
  bool comment = false;
  for (const StoredEvent& e : StoredEvents(ctx)) {
    types.push_back(e.type);
    // The user event is found by its text among the stored events.
    comment = comment || e.text == "door open";
  }
  EXPECT_TRUE(comment);
  EXPECT_NE(std::find(types.begin(), types.end(), COEvent::typeTaskStarted), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), COEvent::typeTaskStopped), types.end());
  EXPECT_TRUE(messages.Texts().empty()) << ::testing::PrintToString(messages.Texts());
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(app->ExitInstance(), 0);
}


TEST_F(OnlineAppTest, ADatabaseErrorInACommandIsShownWithItsMessageAndTheProgramGoesOn) {
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->Frame();
  bool ranAfter = false;
  // A command whose handler throws a database exception with code -1 and the text "disk I/O
  // error".
  frame.AddCommand({40001, "Failing", {}, [] { throw platform::CDBException(-1, "disk I/O error"); }, {}, {}});
  frame.AddCommand({40002, "Next", {}, [&] { ranAfter = true; }, {}, {}});
  messages.Clear();
  // Execute still returns true. The exception turns into one message with a "Database error"
  // heading and the exception's text, and the frame stays open.
  EXPECT_TRUE(frame.Execute(40001));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Database error\n\ndisk I/O error"});
  EXPECT_TRUE(frame.isVisible());
  // A later command still runs, so the failed one left the command handling usable.
  EXPECT_TRUE(frame.Execute(40002));
  EXPECT_TRUE(ranAfter);
  EXPECT_EQ(app->ExitInstance(), 0);
}

// Ending the program while it measures ends the run as Stop does: one stop
// of the task and one new sequence row, however the program is ended. The
// commands follow the measurement's state meanwhile without being asked.
class OnlineExitTest : public OnlineAppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OnlineExitTest, EndingTheProgramWhileMeasuringStoresOneStopAndOneNewSequenceRow) {
  // true stops the run with the Stop command before closing; false closes while measuring and
  // answers the prompt with OK.
  const bool stopFirst = GetParam();
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(*app, "ending"));
  ProgramContext& ctx = app->Context();
  COMeasObs& obs = *ctx.MeasObs();
  CMainFrame& frame = *app->Frame();
  ASSERT_TRUE(PumpUntil([&] { return ctx.DBObs().GetLastMeas()->GetMeasNo() >= 2; }));
  // Start, Stop and Pause follow the running measurement without UpdateCommands being called.
  EXPECT_FALSE(frame.Action(ID_START)->isEnabled());
  EXPECT_TRUE(frame.Action(ID_STOP)->isEnabled());
  EXPECT_TRUE(frame.Action(ID_PAUSE)->isEnabled());
  if (stopFirst) {
    ASSERT_TRUE(frame.Execute(ID_STOP));
    ASSERT_TRUE(PumpUntil([&] { return obs.GetState() == MeasState::idle; }));
    // Events are processed once more after the state is idle, so the commands can follow the stop
    // before they are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.Action(ID_START)->isEnabled());
    EXPECT_FALSE(frame.Action(ID_STOP)->isEnabled());
  } else {
    // Closing while measuring asks first; OK lets it stop the run.
    messages.Answer(platform::IDOK);
  }
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(app->ExitInstance(), 0);
  // Stopped by the measurement itself, not given up at the deadline.
  EXPECT_EQ(obs.GetState(), MeasState::idle);
  // Both ways end with two sequence rows, the run's and the one added at its end, and exactly one
  // stop event.
  EXPECT_EQ(ctx.ActiveSequence().GetNumCount(), 2);
  int stops = 0;
  for (const StoredEvent& e : StoredEvents(ctx)) stops += e.type == COEvent::typeTaskStopped ? 1 : 0;
  EXPECT_EQ(stops, 1);
}

// Runs the ending test twice, with stopFirst false and with stopFirst true.
INSTANTIATE_TEST_SUITE_P(StopThenExitOrExitAlone, OnlineExitTest, ::testing::Bool());

// The monitor falls silent as the program ends: the end waits out its time
// for the stop, handling events meanwhile, then stores no stop of its own
// (opening the task again closes the run at its last sample), and the
// program goes without waiting for the monitor's answer.
TEST_F(OnlineAppTest, AnEndThatOutwaitsTheStopStaysResponsiveAndStoresNoStopItself) {
  // Passed to MakeTestProgram as the time the end waits for the stop: 400 ms instead of MakeApp's
  // 2000.
  const auto wait = std::chrono::milliseconds(400);
  auto app = MakeTestProgram<COnlineApp>(exitCode, wait);
  COMeasObs& obs = *app->Context().MeasObs();
  // A read waits for the silent monitor longer than the test may run:
  // neither the end nor the program's destruction may wait it out.
  obs.SetLinkTimeouts(600000);
  ASSERT_TRUE(app->InitInstance());
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(*app, "silenced"));
  ProgramContext& ctx = app->Context();
  ASSERT_TRUE(PumpUntil([&] { return ctx.DBObs().GetLastMeas()->GetMeasNo() >= 2; }));

  // The monitor falls silent only after two samples are stored, so the run is under way when the
  // end comes.
  sim.SetMisbehaviour(kovo::sim::Misbehaviour::silent);
  messages.Answer(platform::IDOK);
  EXPECT_TRUE(app->Frame()->close());
  bool handled = false;
  // The timer fires at 200 ms, halfway through the wait. handled becomes true only if events are
  // processed while ExitInstance is waiting.
  QTimer::singleShot(wait / 2, [&handled] { handled = true; });
  EXPECT_EQ(app->ExitInstance(), 0);
  EXPECT_TRUE(handled);
  // No override cursor is left behind once the end has given up waiting.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The state stays stopping, as the monitor never confirmed the stop. No stop event is stored,
  // and the sequence keeps its single row.
  EXPECT_EQ(obs.GetState(), MeasState::stopping);
  for (const StoredEvent& e : StoredEvents(ctx)) EXPECT_NE(e.type, COEvent::typeTaskStopped) << e.Line();
  EXPECT_EQ(ctx.ActiveSequence().GetNumCount(), 1);
  // The program is destroyed inside the test body while the simulator is still silent, so its
  // teardown must not wait for the monitor's answer either.
  app.reset();
}

TEST_F(OnlineAppTest, NewCommunicationSettingsConnectTheMonitorOnTheChosenPort) {
  kovo::sim::SimulatedMonitor other;
  // A second simulator with serial "K0777", different from the fixture's, so the identity shows
  // which monitor was connected.
  other.Modify([](kovo::sim::MonitorState& s) { s.serial = "K0777"; });
  other.Start();
  auto app = MakeApp();
  ASSERT_TRUE(app->InitInstance());
  ASSERT_EQ(app->Context().Instrument().GetInstrumentId(), sim.State().serial);
  // Only port index 1 is pointed at the second simulator; the COM2 button chooses that index, as
  // GetComPort confirms.
  platform::SetSerialPortPath(1, other.SlavePath());
  // In the port dialog, COM2 is chosen and then OK is pressed.
  ModalWatch watch([](platform::CDialog* dlg) {
    if (dynamic_cast<COComDialog*>(dlg) == nullptr) return;
    static_cast<QAbstractButton*>(dlg->GetDlgItem(COComDialog::kCom2))->click();
    static_cast<QPushButton*>(dlg->GetDlgItem(platform::IDOK))->click();
  });
  ASSERT_TRUE(app->Frame()->Execute(ID_COMMUNICATION));
  EXPECT_EQ(app->Context().Setup().GetComPort(), 1);
  // The program now takes the identity of the monitor on the chosen port and is connected to it.
  EXPECT_EQ(app->Context().Instrument().GetInstrumentId(), "K0777");
  EXPECT_TRUE(app->Context().MeasObs()->IsConnected());
  // A monitor the system has not seen yet gives its filters.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Gas Monitor not known\nUploading filter information now"});
  EXPECT_EQ(app->ExitInstance(), 0);
}

TEST_F(OnlineAppTest, TheTestGeneratorMeasuresWithoutTheMonitorOnlyWhenStartedForDebugging) {
  // Made directly instead of through MakeApp, with the arguments "/noSplash" and "1". The exit
  // action and the generator's 1 ms pause are set by hand.
  auto app = std::make_unique<COnlineApp>(std::vector<std::string>{"/noSplash", "1"});
  app->SetExitAction([this](int code) { exitCode = code; });
  app->SetTestGeneratorPause(std::chrono::milliseconds(1));
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->Frame();
  std::vector<std::string> menus;
  for (QAction* menu : frame.menuBar()->actions()) menus.push_back(menu->text().toStdString());
  // With these arguments, "&Debug" is the last menu on the menu bar.
  EXPECT_EQ(menus.back(), "&Debug");
  ProgramContext& ctx = app->Context();
  OpenNewTask(*app, "generated");
  // The generator's samples are stored between the task-started and task-stopped notifications.
  ASSERT_TRUE(frame.Execute(ID_NOTIFY_TASK_STARTED));
  ASSERT_TRUE(frame.Execute(ID_TEST_GENERATOR_5));
  // Five samples arrive from the generator, with no monitor involved.
  ASSERT_TRUE(PumpUntil([&] { return StoredMeas(ctx).size() == 5; }));
  for (const COMeas& m : StoredMeas(ctx))
    for (int channel = 0; channel < 6; ++channel) {
      // Every generated value on each of the six channels lies between 0 and 20.
      EXPECT_GE(m.GetValue(channel), 0.0f);
      EXPECT_LE(m.GetValue(channel), 20.0f);
    }
  ASSERT_TRUE(frame.Execute(ID_NOTIFY_TASK_STOPPED));
  std::vector<int> types;
  for (const StoredEvent& e : StoredEvents(ctx)) types.push_back(e.type);
  // The generator stores no events of its own: only the start and the stop, in that order.
  EXPECT_EQ(types, (std::vector<int>{COEvent::typeTaskStarted, COEvent::typeTaskStopped}));
  ctx.Setup().SetMeasDatabaseOpen(false);
  EXPECT_EQ(app->ExitInstance(), 0);

  // Without the debug flag there is no debugging menu.
  app.reset();
  // A program made by MakeApp, without the debug arguments, has no "&Debug" menu.
  auto plain = MakeApp();
  ASSERT_TRUE(plain->InitInstance());
  for (QAction* menu : plain->Frame()->menuBar()->actions()) EXPECT_NE(menu->text(), "&Debug");
  EXPECT_EQ(plain->ExitInstance(), 0);
}

// The debugging commands write into the task as a run does: not while
// another program measures into it, and nobody else's run starts there
// while the generator runs.
TEST_F(OnlineAppTest, TheDebuggingCommandsAreRefusedWhileAnotherProgramMeasuresIntoTheTask) {
  using platform::db::FileClaim;
  // Set up as in the generator test: the debug arguments and a generator pause of 1 ms.
  auto app = std::make_unique<COnlineApp>(std::vector<std::string>{"/noSplash", "1"});
  app->SetExitAction([this](int code) { exitCode = code; });
  app->SetTestGeneratorPause(std::chrono::milliseconds(1));
  ASSERT_TRUE(app->InitInstance());
  CMainFrame& frame = *app->Frame();
  ProgramContext& ctx = app->Context();
  OpenNewTask(*app, "generated");
  const std::string file = ctx.Setup().DataFile(ctx.Setup().GetDatabaseName());
  // The task's rows before the claim, to show that the refused commands write nothing.
  const std::string before = TaskRows(file);
  {
    // Another holder takes the task's run claim for the length of this block; Held() must be true,
    // and Why() is printed otherwise.
    ClaimElsewhere other(file, FileClaim::Kind::Run);
    ASSERT_TRUE(other.Held()) << other.Why();
    for (unsigned command : {ID_NOTIFY_TASK_STARTED, ID_TEST_GENERATOR_5, ID_NOTIFY_TASK_STOPPED}) {
      messages.Clear();
      ASSERT_TRUE(frame.Execute(command));
      ASSERT_EQ(messages.Texts().size(), 1u) << command;
      // rfind with position 0 only matches at the start, so this checks that the single message
      // begins with the refusal naming the task.
      EXPECT_EQ(messages.Texts()[0].rfind("Another program is measuring into the task generated.\n", 0), 0u)
          << messages.Texts()[0];
    }
    EXPECT_EQ(TaskRows(file), before);
  }
  // Tries to take the run claim from outside, releasing it again when the temporary is destroyed;
  // Held() says whether that try succeeded.
  const auto anotherRunHeld = [&] { return ClaimElsewhere(file, FileClaim::Kind::Run).Held(); };
  messages.Clear();
  ASSERT_TRUE(frame.Execute(ID_NOTIFY_TASK_STARTED));
  ASSERT_TRUE(frame.Execute(ID_TEST_GENERATOR_5));
  // While the generator runs, the program holds the run claim, so no other run can take it.
  EXPECT_FALSE(anotherRunHeld());
  // The five of this generator and nothing of the refused one.
  ASSERT_TRUE(PumpUntil([&] { return StoredMeas(ctx).size() == 5; }));
  // Once the five samples are stored, the claim is free again.
  EXPECT_TRUE(anotherRunHeld());
  ASSERT_TRUE(frame.Execute(ID_NOTIFY_TASK_STOPPED));
  std::vector<int> types;
  for (const StoredEvent& e : StoredEvents(ctx)) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<int>{COEvent::typeTaskStarted, COEvent::typeTaskStopped}));
  // Only this generator's five samples are stored; the refused commands added none.
  EXPECT_EQ(StoredMeas(ctx).size(), 5u);
  EXPECT_TRUE(messages.Texts().empty());
  ctx.Setup().SetMeasDatabaseOpen(false);
  EXPECT_EQ(app->ExitInstance(), 0);
}

}  // namespace
}  // namespace kovo::test
