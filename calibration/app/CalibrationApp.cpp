/*
 * Builds and drives the calibration program's main window. Prepare creates the calibrator over the
 * device's data block, then the calibration sequence, the calibration measurement observer, the
 * filter copies, the page status and the shared calibration context, and attaches the observers to
 * the general subject. StartUp then opens the system database, shows the window and connects to
 * the monitor. RegisterWindows must come after Prepare, since the status object it creates uses
 * that context; its graph and numeric decorations draw the marked intervals. Task commands first
 * ask before dropping values not yet downloaded, then open or create a task database and take the
 * monitor's active banks.
 */
#include "CalibrationApp.h"

#include <QStyle>

#include "CODBObs.h"
#include "COCaliMeasObs.h"
#include "CalibrationProfile.h"
#include "COCaliSequence.h"
#include "COGenSub.h"
#include "COMeasObs.h"
#include "COSequence.h"
#include "COSystemSetup.h"
#include "CaliIntervalPage.h"
#include "CaliPrint.h"
#include "CaliSettings.h"
#include "CaliStatus.h"
#include "CaliStatusView.h"
#include "CalibrationAppStrings.h"
#include "CalibrationCommands.h"
#include "Calibrator.h"
#include "CurrentCalibration.h"
#include "DBDoc.h"
#include "DBUtil.h"
#include "DownloadSheet.h"
#include "FilterCopies.h"
#include "FilterCopyDialogs.h"
#include "GraphView.h"
#include "NumView.h"
#include "Rs232Trace.h"
#include "SequenceSheet.h"
#include "StartupConnection.h"
#include "StringIds.h"
#include "TaskDialogs.h"
#include "core/MessageSink.h"
#include "core/StringTable.h"
#include "core/Text.h"

using calibration::COCaliStatus;

CCalibrationApp::CCalibrationApp(std::vector<std::string> args)
    : CMeasProgramApp(CalibrationProfile(),
                      {ID_CALI_UNITS, ID_CALI_COMMUNICATION, ID_CALI_ZOOM_IN, ID_CALI_ZOOM_OUT, ID_CALI_GOTO_START,
                       ID_CALI_SCROLL_BACK, ID_CALI_SCROLL_FORWARD, ID_CALI_GOTO_END, 0, 0, 0, 0},
                      std::move(args)) {}

CCalibrationApp::~CCalibrationApp() {
  // The windows go before the objects they show; the monitor's services
  // before the subject they report to.
  DestroyWindows();
  m_context->SetWindowSequence(nullptr);
  // The flag is set only at the end of Prepare, so if Prepare never finished, nothing is detached
  // or closed here.
  if (!m_observersAttached) return;
  COGenSub& sub = m_context->GenSub();
  sub.Detach(m_status.get());
  sub.Detach(m_pageStatus.get());
  sub.Detach(m_sequence.get());
  sub.Detach(&m_context->DBObs());
  // The sequence is closed and the monitor disconnected only after every observer has left the
  // subject. The status and the copies, both built from the calibration observer, are reset before
  // it.
  m_sequence->Close();
  m_cali->Disconnect();
  m_status.reset();
  m_copies.reset();
  m_cali.reset();
}

void CCalibrationApp::Prepare() {
  ProgramContext& ctx = *m_context;
  // The first action exits with the given code. The second only records that there is no monitor,
  // which StartUp reads after connecting so that it skips the user-level check.
  ctx.SetStartupActions({[this](int code) { m_exit(code); }, [this] { m_noMonitor = true; }});
  m_calibrator = std::make_unique<Calibrator>(ctx.MeasObs()->GetDevice().Data());
  m_calibrator->SetTrace(&ctx.SerialTrace());
  // The connection test reads m_cali when it is called; m_cali is still null until the next line,
  // so until then the test answers false.
  m_sequence = std::make_unique<COCaliSequenceObs>(ctx, [this] { return m_cali && m_cali->IsConnected(); });
  // The order follows the references each object takes: the calibrator and the sequence come
  // before the calibration observer, and that observer comes before the copies and the context.
  m_cali = std::make_unique<COCaliMeasObs>(ctx, *m_sequence, *m_calibrator);
  m_copies = std::make_unique<COFilterCopies>(ctx, *m_cali, *m_sequence, *m_calibrator);
  m_pageStatus = std::make_unique<COPageStatus>();
  m_caliContext = std::make_unique<calibration::CaliContext>(
      calibration::CaliContext{ctx, *m_cali, *m_sequence, *m_calibrator, m_pageStatus.get()});
  // The calibration sequence keeps the run's start and stop, in place of
  // the measurement sequence, and the windows read it.
  ctx.SetWindowSequence(m_sequence.get());
  ctx.GenSub().Attach(&ctx.DBObs());
  ctx.GenSub().Attach(m_sequence.get());
  ctx.GenSub().Attach(m_pageStatus.get());
  m_observersAttached = true;
}

bool CCalibrationApp::StartUp() {
  COMeasObs& obs = *m_context->MeasObs();
  // A database that cannot be opened stops start-up before any window is shown, with the reason in
  // the message.
  if (!m_context->Setup().OpenSystemDatabase()) {
    ShowMessageWithReason(IDS_OPEN_SYSTEM_DB_FAILED, m_context->Setup().SystemDatabaseFailure());
    return false;
  }
  MakeFonts();
  ShowMainWindow();

  Rs232Trace& trace = m_context->SerialTrace();
  trace.SetOn(GetDebugInfo());
  // The trace is switched on and these flags are formatted before the port is set up, but they are
  // logged only after the connection attempt.
  const std::string flags = platform::Format("rs232debug:%d debug:%d rs232_likeYelt_param:%d\n", trace.IsOn() ? 1 : 0,
                                             GetDebugInfo() ? 1 : 0, GetRS232LikeYeltInfo() ? 1 : 0);
  obs.InitCommPort();
  // Cancel in the port dialog leaves the program without a monitor.
  ConnectToMonitor(*m_context);
  trace.Log(flags);
  // Without a monitor the program still runs: true is returned and the user level is not checked.
  if (m_noMonitor) return true;
  return CheckUserLevel();
}

bool CCalibrationApp::CheckUserLevel() {
  try {
    if (UserLevelAllowsCalibration(*m_context->MeasObs())) return true;
  } catch (const std::exception& e) {
    platform::MessageBox(CommunicationErrorText(e), platform::MB_ICONWARNING);
    return true;
  }
  m_cali->Disconnect();
  Frame()->hide();
  platform::MessageBox(kUserLevelWarning, platform::MB_ICONWARNING, "Calibration");
  m_exit(0);
  return false;
}

void CCalibrationApp::MakeCommands() {
  CMainFrame& f = *Frame();
  auto taskOpen = [this] { return TaskOpen(); };
  auto idle = [this] { return m_context->MeasurementState() == MeasState::idle; };
  AddSharedCommands();
  AddMeasurementCommands();
  f.AddCommand({ID_CALI_WINDOW_STATUS, "Calibration  &Status", {},
                [this] { Layer().Registry().Open(CMeasViewBase::kStatusType); }, {}, "Calibration Status",
                QStyle::SP_FileDialogInfoView, "dialog-information"});
  f.AddCommand({ID_CALI_MARK_INTERVAL, "&Mark Interval", {}, [this] { m_status->MarkInterval(); }, taskOpen,
                "Mark an interval to be used for calculation", QStyle::SP_DialogApplyButton, "format-indent-more"});
  f.AddCommand({ID_CALI_UNMARK_ALL, "U&nmark All", {}, [this] {
                  m_status->UnmarkAll();
                  if (TaskOpen()) Document().UpdateAllViews(nullptr, kHintRepaintAll);
                }});
  f.AddCommand({ID_CALI_CALCULATE, "&Calculate...", {}, [this] { m_status->Calculate(Frame()); }, taskOpen});
  // Downloading values needs a monitor that is online and a measurement that is idle.
  f.AddCommand({ID_CALI_DOWNLOAD_VALUES, "&Download...", {},
                [this] { calibration::RunDownloadSheet(*m_caliContext, Frame()); },
                [this, idle] { return !m_cali->IsOffline() && idle(); }});
  f.AddCommand({ID_CALI_UPLOAD_BANKS, "&Upload Banks from Gas Monitor...", {}, [this] {
                  // The graph opens only when the bank dialog ends with OK, and then only if a
                  // task is open.
                  if (UploadBanksFromMonitor(*m_copies, *m_sequence, Frame()) == platform::IDOK) OpenGraphAfterBanks();
                },
                idle});
  f.AddCommand({ID_CALI_DOWNLOAD_BANKS, "&Download Banks to Gas Monitor...", {}, [this] {
                  if (DownloadBanksToMonitor(*m_copies, &Document(), Frame()) == platform::IDOK) OpenGraphAfterBanks();
                },
                idle});
  f.AddCommand({ID_CALI_PRINT_BANKS, "&Print all Banks from Gas Monitor...", {}, [this] { OnPrintBanks(); }});
  f.AddCommand({ID_CALI_PRINT_CURRENT, "Print Current Calibration", {}, [this] { OnPrintCurrentCalibration(); }});

  f.AddMenu("&Task", {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, CMainFrame::kSeparator, ID_CALI_COMMUNICATION,
                      ID_CALI_UNITS, ID_FONT, CMainFrame::kSeparator, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW,
                      ID_FILE_PRINT_SETUP, CMainFrame::kSeparator, ID_APP_EXIT});
  f.AddMenu("&Edit", {ID_EDIT_COPY, ID_WINDOW_PROPERTIES});
  AddViewMenu({ID_CALI_ZOOM_IN, ID_CALI_ZOOM_OUT, CMainFrame::kSeparator, ID_CALI_GOTO_START, ID_CALI_SCROLL_BACK,
               ID_CALI_SCROLL_FORWARD, ID_CALI_GOTO_END});
  f.AddMenu("&Calibration", {ID_SETTINGS, CMainFrame::kSeparator, ID_START, ID_PAUSE, ID_STOP, CMainFrame::kSeparator,
                             ID_CALI_MARK_INTERVAL, ID_CALI_UNMARK_ALL, ID_CALI_CALCULATE, CMainFrame::kSeparator,
                             ID_CALI_DOWNLOAD_VALUES});
  f.AddMenu("&Banks", {ID_CALI_UPLOAD_BANKS, ID_CALI_DOWNLOAD_BANKS, CMainFrame::kSeparator, ID_CALI_PRINT_BANKS,
                       ID_CALI_PRINT_CURRENT});
  AddWindowAndHelpMenus(
      {ID_WINDOW_NEW_GRAPHIC, ID_WINDOW_NEW_NUMERIC, ID_VIEW_CURSORS, ID_CALI_WINDOW_STATUS});
  f.AddToolBar({ID_FILE_NEW, ID_FILE_OPEN, CMainFrame::kSeparator, ID_EDIT_COPY, ID_FILE_PRINT, CMainFrame::kSeparator,
                ID_SETTINGS, ID_START, ID_PAUSE, ID_STOP, CMainFrame::kSeparator, ID_CALI_ZOOM_IN, ID_CALI_ZOOM_OUT,
                ID_CALI_GOTO_START, ID_CALI_SCROLL_BACK, ID_CALI_SCROLL_FORWARD, ID_CALI_GOTO_END,
                CMainFrame::kSeparator, ID_CALI_MARK_INTERVAL, ID_WINDOW_PROPERTIES, CMainFrame::kSeparator,
                ID_VIEW_CURSORS, ID_CALI_WINDOW_STATUS, CMainFrame::kSeparator, ID_APP_ABOUT_CMD});
}

void CCalibrationApp::RegisterWindows() {
  CMeasProgramApp::RegisterWindows();
  // The status object must exist before the views registered below, because their decorations call
  // it.
  m_status = std::make_unique<COCaliStatus>(*m_caliContext, Layer().Cursors());
  m_context->GenSub().Attach(m_status.get());
  // The graph and numeric windows show the marked intervals.
  CWindowRegistry& r = Layer().Registry();
  r.Register(CMeasViewBase::kGraphType, [this] {
    auto* view = OpenView<CGraphView>();
    view->SetPlotDecoration([this, view](CODCWrapper& dc, const platform::CSize& plot) {
      // Each measurement is placed with the view's own curve, so the marks line up with the plot
      // at its current scale.
      m_status->DrawGraphMarks(dc, plot, [view](const COMeas& m, int cx) { return view->Curve().Position(m, cx); });
    });
  });
  r.Register(CMeasViewBase::kNumericType, [this] {
    OpenView<CNumView>()->SetRowDecoration([this](platform::CDC& dc, int measNo, int step, const platform::CRect& row, int labelX) {
      m_status->DrawNumericRow(dc, measNo, step, row, labelX);
    });
  });
  RegisterSingle(CMeasViewBase::kStatusType,
                 [this] { return new CCaliStatusView(Layer(), &Document(), *m_cali, *m_calibrator); });
  Layer().intervalPage = [this](COMeasInterval& interval) -> platform::CPropertyPage* {
    return new calibration::COXAxisPage(*m_context, &interval);
  };
  Layer().showSettingsAt = [this](const COMeas& leftCursor) { ShowSettingsAt(leftCursor); };
}

// --- tasks ---

TaskSequence CCalibrationApp::Sequence() {
  // The lambdas hold a reference to *m_sequence, so this TaskSequence must not outlive it.
  TaskSequence s;
  COCaliSequenceObs& sequence = *m_sequence;
  s.load = [&sequence] { return sequence.Load(); };
  s.setSerial = [&sequence](const std::string& serial) {
    sequence.SerialNum = serial;
    sequence.Save();
  };
  // Stopping saves the stop time and number of the last measurement, then begins a new sequence.
  s.stopAt = [&sequence](const COMeas& last) {
    sequence.SetStop(last.GetMeasTime(), last.GetMeasNo());
    sequence.Save();
    sequence.NewSequence();
  };
  s.close = [&sequence] { sequence.Close(); };
  return s;
}

// Returns true without asking when there is no calibrator or nothing undelivered; otherwise only a
// Yes answer allows it.
bool CCalibrationApp::MayDiscardValues(unsigned questionId) {
  return !m_calibrator || !m_calibrator->HasUndeliveredValues() ||
         platform::MessageBox(platform::LoadString(questionId), platform::MB_YESNO | platform::MB_ICONQUESTION) ==
             platform::IDYES;
}

bool CCalibrationApp::OnMainWindowClose() {
  // When the user declines, the base close is never run.
  return MayDiscardValues(IDS_CALI_ASK_DISCARD_VALUES) && CMeasProgramApp::OnMainWindowClose();
}

void CCalibrationApp::OpenTaskDocument() {
  m_cali->TakeActiveBanks();
  ShowTaskTitle(m_context->Setup().GetDatabaseDesc());
  Document().OnOpenDocument("");
}

// Each step returns on failure: ask, close the current task, open the monitor, run the dialog,
// load the set-up by the monitor's serial number, create the task, then store the gas names. Only
// after all of them does the document open.
void CCalibrationApp::OnNewTask() {
  if (!MayDiscardValues(IDS_CALI_ASK_DISCARD_FOR_TASK) || !CloseTask()) return;
  if (!m_cali->OpenMonitor(false)) return;
  CNewDatabase dlg(*m_context, Frame());
  if (dlg.DoModal() != platform::IDOK) return;
  const std::string serial = m_cali->GetMonitorSetup().m_serial.ToString();
  if (!m_cali->LoadSetupFromDatabase(serial)) return;
  if (!CDBDoc::CreateTask(*m_context, dlg.m_description, serial, IDS_CALI_CREATE_DOC_FAILED, Sequence())) return;
  m_sequence->SetGasNamesFromMonitor();
  m_sequence->Save();
  // A task without saved windows opens in a graph window.
  OpenTaskDocument();
}

void CCalibrationApp::OnOpenTask() {
  if (!MayDiscardValues(IDS_CALI_ASK_DISCARD_FOR_TASK) || !CloseTask()) return;
  if (!m_cali->OpenMonitor(true)) return;
  // The modem check is switched off for the link before the task dialog runs.
  m_context->MeasObs()->GetLink().SetCheckModem(false);
  COpenDatabase dlg(*m_context, Frame());
  if (dlg.DoModal() != platform::IDOK) return;
  if (!CDBDoc::OpenTask(*m_context, dlg.m_selectedName, dlg.m_selectedDescription, Sequence())) return;
  // The banks of the monitor the task was recorded with.
  if (!m_cali->LoadSetupFromDatabase(m_sequence->SerialNum)) {
    m_context->Setup().SetMeasDatabaseOpen(false);
    CDBDoc::ReleaseTask(*m_context, Sequence());
    return;
  }
  OpenTaskDocument();
}

void CCalibrationApp::Reconnect() {
  // A running calibration keeps its port (the dialog offers no other).
  if (m_cali->GetState() != MeasState::idle) return;
  m_cali->Disconnect();
  // Another port may lead to another monitor: everything is read afresh.
  m_cali->GetDevice().RunFlags() = ClientRunFlags();
  m_context->MeasObs()->InitCommPort();
  if (!m_cali->OpenMonitor(true) || m_cali->IsOffline()) return;
  const MonitorSetup& setup = m_cali->GetMonitorSetup();
  m_context->Instrument().SetInfo(setup.m_model.ToString(), setup.m_serial.ToString());
}

// --- the calibration ---

void CCalibrationApp::OnSettings() {
  calibration::RunCalibrationSettings(*m_caliContext, *m_sequence, Frame());
}

// The run starts at the current time; the second argument is a default-built time.
void CCalibrationApp::OnStart() { m_cali->StartMeasurement(platform::CTime::GetCurrentTime(), platform::CTime()); }

void CCalibrationApp::OnPause() { m_cali->StartStopMonitor(); }

void CCalibrationApp::ShowSettingsAt(const COMeas& leftCursor) {
  // A separate sequence, found by the stop time at the left cursor, is loaded so that the settings
  // of that earlier run are shown. It is closed once the dialog returns.
  COCaliSequence sequence(*m_context, [this] { return m_cali->IsConnected(); });
  if (!sequence.Load() || !sequence.LoadByStopTime(leftCursor.GetMeasTime())) {
    ShowMessage(IDS_CALI_NO_SEQUENCE);
    return;
  }
  calibration::RunCalibrationSettings(*m_caliContext, sequence, Frame());
  sequence.Close();
}

// --- banks ---

void CCalibrationApp::OpenGraphAfterBanks() {
  // Without a task there is nothing to show.
  if (TaskOpen()) OnWindowNewGraphic();
}

void CCalibrationApp::OnPrintBanks() {
  // A printer object is built for each command from the same calibration objects and page layout;
  // only the print call differs.
  COCaliPrint print(*m_cali, *m_calibrator, *m_sequence, Layer().pageLayout);
  print.PrintAllBanks(Frame(), m_printer);
}

void CCalibrationApp::OnPrintCurrentCalibration() {
  COCaliPrint print(*m_cali, *m_calibrator, *m_sequence, Layer().pageLayout);
  print.PrintCurrentCalibration(Frame(), m_printer);
}
