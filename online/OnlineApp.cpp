/*
 * Sets up the Online program on top of CMeasProgramApp. Prepare creates the alarm outputs and
 * attaches the alarm and page status observers to the context's GenSub, and StartUp then opens the
 * system database, shows the window and connects to the monitor. The task commands close the
 * current task, connect, run a dialog, load the set-up and create or open the task. The debug
 * commands use a QTimer that sends made-up measurements under a run claim held in m_debugRun,
 * which HoldDebugRun takes and EndDebugRun, CloseTask and the destructor release.
 */
#include "OnlineApp.h"

#include <QApplication>
#include <QStatusBar>
#include <QStyle>
#include <ctime>

#include "AlarmView.h"
#include "COGenSub.h"
#include "COMeasObs.h"
#include "COSequence.h"
#include "COSystemSetup.h"
#include "DBDoc.h"
#include "DBUtil.h"
#include "EventDialog.h"
#include "FormViews.h"
#include "MeasStartDialog.h"
#include "MonitorMemory.h"
#include "OnlineCommands.h"
#include "OnlineProfile.h"
#include "OnlineStrings.h"
#include "Rs232Trace.h"
#include "StartupConnection.h"
#include "StringIds.h"
#include "TaskDialogs.h"
#include "core/MessageSink.h"
#include "core/Shell.h"
#include "core/StringTable.h"
#include "core/Text.h"
#include "db/FileClaim.h"


COnlineApp::COnlineApp(std::vector<std::string> args)
    : CMeasProgramApp(OnlineProfile(),
                      {ID_UNITS, ID_COMMUNICATION, ID_ZOOM_IN, ID_ZOOM_OUT, ID_GOTO_START, ID_SCROLL_BACKWARD,
                       ID_SCROLL_FORWARD, ID_GOTO_END, ID_SCALE_LEFT_ZERO,
                       ID_SCALE_LEFT_MINMAX, ID_SCALE_RIGHT_ZERO, ID_SCALE_RIGHT_MINMAX},
                      std::move(args)) {
  // Each tick checks the claim, sends one made-up measurement through GenSub and counts down.
  m_generator.callOnTimeout([this] {
    // Beside a run of this program's it needs no claim of its own; once
    // that run has ended it takes one, or stops.
    if (!HoldDebugRun()) {
      EndDebugRun();
      return;
    }
    COMeas meas;
    meas.SetTime(platform::CTime::GetCurrentTime());
    std::uniform_int_distribution<int> draw(0, 32767);
    // Each of the six channels gets a draw of 0 to 32767 scaled by the factor, giving values from
    // 0 to about 20.0.
    for (int channel = 0; channel < 6; ++channel) meas.SetValue(channel, draw(m_random) * 0.0006103702f);
    m_context->GenSub().NotifyMeas(eNewMeas, meas);
    // With a count of 5, the fifth tick brings m_generatorLeft to 0, which stops the timer and
    // releases the claim.
    if (--m_generatorLeft <= 0) EndDebugRun();
  });
}

COnlineApp::~COnlineApp() {
  // The windows and the outputs go before the objects they point at.
  m_generator.stop();
  DestroyWindows();
  if (COMeasObs* obs = m_context->MeasObs()) {
    // The outputs point at the beep members, which are destroyed after this body, so the context
    // gives them up here.
    m_context->SetAlarmOutputs(nullptr, nullptr, nullptr, nullptr);
    // A step that waits on a silent monitor is cut short here, not waited
    // out when the run's service goes.
    obs->Disconnect();
  }
  // Detached before the unique_ptr members are destroyed, so GenSub keeps no pointer to a freed
  // observer.
  if (m_alarmStatus) m_context->GenSub().Detach(m_alarmStatus.get());
  if (m_pageStatus) m_context->GenSub().Detach(m_pageStatus.get());
}

void COnlineApp::Prepare() {
  COMeasObs& obs = *m_context->MeasObs();
  // m_exit is std::exit unless SetExitAction replaced it.
  m_context->SetStartupActions({m_exit, {}});

  // The callback shows "ALARM" in the status bar for 1000 ms and alerts the main window, but only
  // while a frame exists.
  m_pcBeep = std::make_unique<COPCBeep>([this] {
    // Many desktops have no bell: the main window shows the beep as well.
    if (CMainFrame* frame = Frame()) {
      frame->statusBar()->showMessage("ALARM", 1000);
      QApplication::alert(frame, 1000);
    }
  });
  m_monBeep = std::make_unique<COMonBeep>(obs);
  m_rel1Beep = std::make_unique<CORel1Beep>(obs);
  m_rel2Beep = std::make_unique<CORel2Beep>(obs);
  m_context->SetAlarmOutputs(m_pcBeep.get(), m_monBeep.get(), m_rel1Beep.get(), m_rel2Beep.get());

  m_context->AttachObservers();
  // Clicking the alarm status runs the same command as the "Alarm Status" menu entry.
  m_alarmStatus = std::make_unique<COAlarmStatus>(*m_context, [this] {
    if (CMainFrame* frame = Frame()) frame->Execute(ID_WINDOW_ALARMS);
  });
  m_context->GenSub().Attach(m_alarmStatus.get());
  m_pageStatus = std::make_unique<COPageStatus>();
  m_context->GenSub().Attach(m_pageStatus.get());
  // An opener set earlier by SetTextWindowOpener is kept; otherwise the print view opener is used.
  if (!m_openText) m_openText = [this](const std::string& text) { return OpenText(text); };
}

bool COnlineApp::StartUp() {
  COMeasObs& obs = *m_context->MeasObs();
  // The result is also StartUp's return value.
  m_systemDatabase = m_context->Setup().OpenSystemDatabase();
  MakeFonts();
  ShowMainWindow();

  // Until the monitor has answered, a port with every modem line off has
  // none behind it.
  obs.GetLink().SetCheckModem(true);
  m_context->SerialTrace().SetOn(GetDebugInfo());
  // Built now but logged only after the connection attempt, once the trace is on.
  const std::string flags = platform::Format("rs232debug:%d debug:%d rs232_likeYelt_param:%d\n", GetDebugInfo() ? 1 : 0,
                                             GetDebugInfo() ? 1 : 0, GetRS232LikeYeltInfo() ? 1 : 0);
  // Without the system database the port is not initialised and the user sees the reason, yet the
  // connection to the monitor is still attempted.
  if (m_systemDatabase)
    obs.InitCommPort();
  else
    ShowMessageWithReason(IDS_OPEN_SYSTEM_DB_FAILED, m_context->Setup().SystemDatabaseFailure());
  ConnectToMonitor(*m_context);
  // What the link noticed while the monitor was sought is no mark of the
  // first sample of the first run.
  LinkEvents& noticed = obs.GetLink().Events();
  noticed.readTimeout = false;
  noticed.writeStall = false;
  m_context->SerialTrace().Log(flags);
  // False when the system database failed, even if the monitor answered.
  return m_systemDatabase;
}

void COnlineApp::MakeCommands() {
  CMainFrame& f = *Frame();
  // Used as the enable condition of the commands that need an open task.
  auto taskOpen = [this] { return TaskOpen(); };
  AddSharedCommands();
  AddMeasurementCommands();
  f.AddCommand({ID_PRINT_MONITOR_DATA, "Print Monitor Measurement &Data...", {}, [this] { OnPrintMonitorData(); }});
  f.AddCommand({ID_USER_EVENT, "User &Event...", {}, [this] { OnUserEvent(); }, taskOpen});
  f.AddCommand({ID_WINDOW_ALARMS, "&Alarm Status", {},
                [this] { Layer().Registry().Open(CMeasViewBase::kAlarmType); }, taskOpen, "Alarm Status",
                QStyle::SP_MessageBoxWarning, "dialog-warning"});
  f.AddCommand({ID_WINDOW_MEASSTATUS, "&Measurement Status", {},
                [this] { Layer().Registry().Open(CMeasViewBase::kStatusType); }});
  // Debugging only: made-up measurements, and the task's start and stop
  // announced without the monitor.
  f.AddCommand({ID_TEST_GENERATOR_5, "Test Generator (5)", {}, [this] { RunTestGenerator(ID_TEST_GENERATOR_5, 5); },
                taskOpen});
  f.AddCommand({ID_TEST_GENERATOR_2500, "Test Generator (2500)", {},
                [this] { RunTestGenerator(ID_TEST_GENERATOR_2500, 2500); }, taskOpen});
  f.AddCommand({ID_TEST_GENERATOR_500, "Test Generator (500)", {},
                [this] { RunTestGenerator(ID_TEST_GENERATOR_500, 500); }, taskOpen});
  // Announces a task start or stop under the debug claim, and releases the claim at once unless
  // the generator is still running and needs it.
  const auto notify = [this](EUpdType kind) {
    if (!HoldDebugRun()) return;
    m_context->GenSub().Notify(kind);
    if (!m_generator.isActive()) EndDebugRun();
  };
  f.AddCommand({ID_NOTIFY_TASK_STARTED, "Notify Task Started", {}, [notify] { notify(eTaskStarted); }, taskOpen});
  f.AddCommand({ID_NOTIFY_TASK_STOPPED, "Notify Task Stopped", {}, [notify] { notify(eTaskStopped); }, taskOpen});

  f.AddMenu("&Task", {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, CMainFrame::kSeparator, ID_COMMUNICATION, ID_UNITS,
                      ID_FONT, CMainFrame::kSeparator, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP,
                      ID_PRINT_MONITOR_DATA, CMainFrame::kSeparator, ID_APP_EXIT});
  f.AddMenu("&Edit", {ID_EDIT_COPY, ID_WINDOW_PROPERTIES, CMainFrame::kSeparator, ID_USER_EVENT});
  AddViewMenu({ID_ZOOM_IN, ID_ZOOM_OUT, CMainFrame::kSeparator, ID_GOTO_START, ID_SCROLL_BACKWARD,
               ID_SCROLL_FORWARD, ID_GOTO_END, CMainFrame::kSeparator, ID_SCALE_LEFT_ZERO, ID_SCALE_LEFT_MINMAX,
               ID_SCALE_RIGHT_ZERO, ID_SCALE_RIGHT_MINMAX});
  f.AddMenu("&Measurement", {ID_SETTINGS, CMainFrame::kSeparator, ID_START, ID_PAUSE, ID_STOP});
  AddWindowAndHelpMenus({ID_WINDOW_NEW_GRAPHIC, ID_WINDOW_NEW_NUMERIC, ID_VIEW_CURSORS, ID_WINDOW_ALARMS,
                         ID_WINDOW_MEASSTATUS});
  // Started with the debug flag, the program shows its debugging commands.
  if (GetDebugInfo())
    f.AddMenu("&Debug", {ID_TEST_GENERATOR_5, ID_TEST_GENERATOR_500, ID_TEST_GENERATOR_2500, CMainFrame::kSeparator,
                         ID_NOTIFY_TASK_STARTED, ID_NOTIFY_TASK_STOPPED});
  f.AddToolBar({ID_FILE_NEW, ID_FILE_OPEN, CMainFrame::kSeparator, ID_EDIT_COPY, CMainFrame::kSeparator, ID_FILE_PRINT,
                CMainFrame::kSeparator, ID_SETTINGS, CMainFrame::kSeparator, ID_START, ID_PAUSE, ID_STOP,
                CMainFrame::kSeparator, ID_SCALE_LEFT_ZERO, ID_SCALE_LEFT_MINMAX, CMainFrame::kSeparator,
                ID_SCALE_RIGHT_ZERO, ID_SCALE_RIGHT_MINMAX, CMainFrame::kSeparator, ID_ZOOM_IN, ID_ZOOM_OUT,
                CMainFrame::kSeparator, ID_GOTO_START, ID_SCROLL_BACKWARD, ID_SCROLL_FORWARD, ID_GOTO_END,
                CMainFrame::kSeparator, ID_WINDOW_PROPERTIES, CMainFrame::kSeparator, ID_VIEW_CURSORS,
                ID_WINDOW_ALARMS, CMainFrame::kSeparator, ID_APP_ABOUT_CMD});
}

void COnlineApp::RunTestGenerator(unsigned command, int count) {
  if (!HoldDebugRun()) return;
  // Each command seeds the shared generator with the current time only on its first use; later
  // runs of the same command go on with the sequence.
  if (std::find(m_generatorSeeded.begin(), m_generatorSeeded.end(), command) == m_generatorSeeded.end()) {
    m_generatorSeeded.push_back(command);
    m_random.seed(static_cast<unsigned>(std::time(nullptr)));
  }
  // A new run replaces any count still left and restarts the timer with the configured pause.
  m_generatorLeft = count;
  m_generator.start(m_generatorPause);
}

bool COnlineApp::HoldDebugRun() {
  // A run of this program's own holds the claim already.
  if (m_debugRun || m_context->MeasurementState() != MeasState::idle) return true;
  // A null claim means none could be had, and the caller does nothing.
  m_debugRun = CDBDoc::ClaimRun(*m_context, CDBDoc::kAnyRow);
  return m_debugRun != nullptr;
}

void COnlineApp::EndDebugRun() {
  // Releases both the timer and the claim, so every caller can end a run the same way.
  m_generator.stop();
  m_debugRun.reset();
}

void COnlineApp::OnStart() {
  COSequence& sequence = m_context->ActiveSequence();
  bool any = false;
  // The measurement needs at least one of the six filters active; otherwise the user is told and
  // no dialog opens.
  for (int f = 0; f < 6; ++f) any = any || sequence.IsFilterActive(f);
  if (!any) {
    ShowMessage(IDS_ONLINE_NO_GASES);
    return;
  }
  CMeasStart dlg(*m_context, Frame());
  dlg.DoModal();
}

void COnlineApp::OnPause() { m_context->MeasObs()->StartStopMonitor(); }

void COnlineApp::RegisterWindows() {
  CMeasProgramApp::RegisterWindows();
  RegisterSingle(CMeasViewBase::kStatusType, [this] { return new CStatusView(Layer(), &Document()); });
  // The factory dereferences m_alarmStatus when the window is made, so Prepare must have created
  // it by then.
  RegisterSingle(CMeasViewBase::kAlarmType, [this] { return new CAlarmsView(Layer(), &Document(), *m_alarmStatus); });
}

bool COnlineApp::OpenText(const std::string& text) {
  CPrintView* view = OpenView<CPrintView>();
  view->SetText(text);
  return true;
}

void COnlineApp::OnUserEvent() {
  CEventDialog dlg(*m_context, Layer().Cursors(), Frame());
  if (dlg.DoModal() == platform::IDOK) m_context->GenSub().Notify(eUserEvent);
}

void COnlineApp::OnPrintMonitorData() {
  COMeasObs& obs = *m_context->MeasObs();
  MemoryPrint print;
  try {
    // The wait cursor lasts only for this block and is gone before any message box appears.
    platform::WaitCursor wait;
    obs.InitCommPort();
    print = ReadMonitorMemoryPrint(obs, PrintLinesPerPage());
  } catch (const std::exception&) {
    platform::MessageBox("Communication failed.", platform::MB_ICONWARNING);
    return;
  }
  if (print.noData) {
    platform::MessageBox("WARNING: NO MEASURED DATA AVAILABLE", platform::MB_OK, "ONLINE");
    try {
      // Tells the monitor that the empty result was seen; a failure of that is ignored.
      AcknowledgeNoData(obs);
    } catch (const std::exception&) {
      // The monitor keeps its message; nothing is lost.
    }
    return;
  }
  // Also reached when no opener is set or the opener returns false.
  if (!m_openText || !m_openText(print.text)) ShowMessage(IDS_ONLINE_NO_WINDOW);
}

bool COnlineApp::CloseTask() {
  const bool closed = CMeasProgramApp::CloseTask();
  // The claim belongs to the task, so it is dropped only when the task really closed.
  if (!TaskOpen()) EndDebugRun();
  return closed;
}

void COnlineApp::OpenTaskDocument() {
  ShowTaskTitle(m_context->Setup().GetDatabaseDesc());
  Document().OnOpenDocument("");
}

void COnlineApp::OnNewTask() {
  if (!CloseTask()) return;
  COMeasObs& obs = *m_context->MeasObs();
  // Each step below stops the command on failure, leaving the previous task closed.
  if (!obs.Connect(false)) return;
  CNewDatabase dlg(*m_context, Frame());
  if (dlg.DoModal() != platform::IDOK) return;
  if (!obs.LoadSetupFromDatabase()) return;
  // The new task is tagged with the serial number from the monitor set-up just loaded.
  if (!CDBDoc::CreateTask(*m_context, dlg.m_description, obs.GetDevice().GetSetup().m_serial.ToString(),
                          IDS_ONLINE_CREATE_DOC_FAILED))
    return;
  OpenTaskDocument();
}

void COnlineApp::OnOpenTask() {
  if (!CloseTask()) return;
  COMeasObs& obs = *m_context->MeasObs();
  if (!obs.Connect(true)) return;
  COpenDatabase dlg(*m_context, Frame());
  if (dlg.DoModal() != platform::IDOK) return;
  if (!obs.LoadSetupFromDatabase()) return;
  if (!CDBDoc::OpenTask(*m_context, dlg.m_selectedName, dlg.m_selectedDescription)) return;
  OpenTaskDocument();
}

void COnlineApp::OnSettings() {
  COMeasObs& obs = *m_context->MeasObs();
  MonitorMemoryAccess memory;
  // Each read and write of the monitor memory initialises the port first, and both lambdas hold
  // obs by reference.
  memory.read = [&obs] {
    obs.InitCommPort();
    return QueryMonitorMemory(obs);
  };
  memory.write = [&obs](bool on) {
    obs.InitCommPort();
    SwitchMonitorMemory(obs, on);
  };
  RunSequenceSettings(*m_context, m_pageStatus.get(), Frame(), memory);
}
