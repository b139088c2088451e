/*
 * The task commands of the data layer: opening, creating and releasing a task database, closing a
 * run that ended without a stop, and taking the run claim before anything writes into the task.
 * CDocument keeps a plain list of views and walks a copy of it to update or close them, and CDBDoc
 * registers itself as the context's document while it lives. The static task functions work
 * through a TaskSequence, whose load, setSerial, stopAt and close callbacks are, by default, the
 * context's active measurement sequence. OpenTask and CreateTask release the previous task before
 * loading. ClaimRun and CloseInterruptedSequence read the events and sequence rows while the run
 * claim is held.
 */
#include "DBDoc.h"

#include <algorithm>

#include "CODBObs.h"
#include "COSystemSetup.h"
#include "COSequence.h"
#include "DBUtil.h"
#include "DataContext.h"
#include "TaskRecords.h"
#include "COException.h"
#include "core/StringTable.h"
#include "core/Text.h"
#include "db/FileClaim.h"

namespace {

// The number of the task's newest [Sequence] row.
class NewestSequenceRow : public CORecTaskBase {
 public:
  using CORecTaskBase::CORecTaskBase;
  int m_number = 0;

 protected:
  std::string GetDefaultSQL() override { return "SELECT MAX([NumCount]) AS [Newest] FROM [Sequence]"; }
  // Binds the query's Newest alias to m_number.
  void DoFieldExchange(platform::CFieldExchange* pFX) override { platform::RFX_Long(pFX, "Newest", m_number); }
};

// The task's last start has no stop after it. Leaves the events open on
// the starts and stops.
bool LastRunHasNoStop(CORecEvent& events) {
  // Only starts and stops are read, so the last row is the latest of either kind, whatever other
  // events lie between.
  events.m_strFilter = platform::Format("[EventType] = %d OR [EventType] = %d", COEvent::typeTaskStarted,
                                        COEvent::typeTaskStopped);
  events.Open();
  // No start at all: the task never ran, so nothing is interrupted.
  if (events.IsEOF()) return false;
  // Example: started, stopped, started leaves a start last, so the function returns true.
  events.MoveLast();
  return events.m_EventType == COEvent::typeTaskStarted;
}

}  // namespace

void CDocument::AddView(CView* view) {
  // Null and duplicate views are ignored, so each view gets one OnUpdate per UpdateAllViews.
  if (view != nullptr && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CDocument::RemoveView(CView* view) { m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end()); }

void CDocument::UpdateAllViews(CView* sender, long hint, void* hintObject) {
  // A view may close itself while it is updated; the copy keeps the walk safe.
  std::vector<CView*> views = m_views;
  for (CView* v : views)
    if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end()) v->OnUpdate(sender, hint, hintObject);
}

void CDocument::OnCloseDocument() {
  std::vector<CView*> views = m_views;
  // The walk uses a copy because a closing view may call RemoveView.
  for (CView* v : views) v->OnDocumentClosing(this);
  m_views.clear();
  // This must stay last: after delete this, no member may be touched.
  if (m_bAutoDelete) delete this;
}

CDBDoc::CDBDoc(DataContext& context) : m_context(context) { m_context.SetDocument(this); }

CDBDoc::~CDBDoc() {
  // Only clears the context's document if it is still this one, so a document registered since
  // then is kept.
  if (m_context.Document() == this) m_context.SetDocument(nullptr);
}

bool CDBDoc::IsModified() { return m_modified; }

void CDBDoc::SetModifiedFlag(bool modified) { m_modified = modified; }

bool CDBDoc::OnOpenDocument(const std::string&) {
  if (IWindowStore* store = m_context.WindowStore()) store->Restore();
  UpdateAllViews(nullptr, kHintOpened, nullptr);
  return true;
}

void CDBDoc::OnCloseDocument() {
  // When closing is declined, the views and the document stay as they are.
  if (!m_context.Setup().CanCloseDatabase()) return;
  CDocument::OnCloseDocument();
}

TaskSequence TaskSequence::Measurement(DataContext& context) {
  TaskSequence s;
  // Each callback captures the context by reference, so the TaskSequence must not outlive it.
  s.load = [&context] { return context.ActiveSequence().Load(); };
  s.setSerial = [&context](const std::string& serial) {
    COSequence& sequence = context.ActiveSequence();
    sequence.SetSerialNum(serial);
    sequence.Save();
  };
  s.stopAt = [&context](const COMeas& last) {
    COSequence& sequence = context.ActiveSequence();
    sequence.SetStop(last.GetMeasTime(), last.GetMeasNo());
    sequence.Save();
    sequence.NewSequence();
  };
  s.close = [&context] { context.ActiveSequence().Close(); };
  return s;
}

bool CDBDoc::CloseInterruptedSequence(DataContext& context) {
  return CloseInterruptedSequence(context, TaskSequence::Measurement(context));
}

bool CDBDoc::CloseInterruptedSequence(DataContext& context, const TaskSequence& sequence) {
  // A run that another program still measures is not interrupted; held
  // here, the claim also keeps one from starting while this one closes.
  const auto run = context.Setup().ClaimTaskRun();
  // Null means another program runs the task or the claim could not be taken; then nothing is read
  // or written.
  if (!run) return false;
  CORecEvent events(context);
  if (!LastRunHasNoStop(events)) return false;
  COMeas last;
  CORecMeas meas(context);
  meas.SetTarget(&last);
  // Sorted by measurement number, so MoveLast lands on the highest-numbered measurement, which
  // becomes the stop point.
  meas.m_strSort = "[MeasNo]";
  meas.Open();
  // A start with no measurement after it gets no stop written, and the function returns false.
  if (meas.IsEOF()) return false;
  meas.MoveLast();
  meas.CloseWithDatabase();
  // The read filter is cleared before the stop event is added.
  events.m_strFilter.clear();
  events.AddEventById(last, IDS_TASK_STOPPED, COEvent::typeTaskStopped, 0.0f);
  events.CloseWithDatabase();
  // The sequence's stop comes after the stop event is written.
  sequence.stopAt(last);
  return true;
}

std::unique_ptr<platform::db::FileClaim> CDBDoc::ClaimRun(DataContext& context, int heldRow) {
  COSystemSetup& setup = context.Setup();
  const std::string task = setup.TaskTitle();
  std::string why;
  bool held = false;
  // held tells another program's claim apart from a claim that could not be taken; why then gives
  // the reason.
  auto claim = setup.ClaimTaskRun(&why, &held);
  if (!claim) {
    if (held)
      ShowMessageText(platform::Format(platform::LoadString(IDS_TASK_MEASURED_ELSEWHERE).c_str(), task.c_str()));
    else
      ShowMessageText(platform::Format(platform::LoadString(IDS_TASK_RUN_UNCLAIMED).c_str(), task.c_str()) + "\n\n" +
                      why);
    return nullptr;
  }
  // kAnyRow skips the check for another program's rows.
  if (heldRow == kAnyRow) return claim;
  // Nobody measures now: a newer row, or a run without a stop, is another
  // program's since this one loaded the task.
  bool movedOn = false;
  try {
    NewestSequenceRow newest(context);
    newest.Open(platform::CRecordset::snapshot, std::string(), platform::CRecordset::readOnly);
    // Example: loaded at row 7 and the newest is now 8, so movedOn is set; an empty table leaves
    // it false.
    movedOn = !newest.IsEOF() && newest.m_number != heldRow;
    newest.CloseWithDatabase();
    CORecEvent events(context);
    // The claim is held here, so a start with no stop cannot be a live run of another program; it
    // is one that was left behind.
    movedOn = movedOn || LastRunHasNoStop(events);
    events.CloseWithDatabase();
  } catch (const platform::CException& e) {
    ReportException(IDS_DB_ERROR, e);
    // The claim is released as it goes out of scope.
    return nullptr;
  }
  if (movedOn) {
    ShowMessageText(platform::Format(platform::LoadString(IDS_TASK_MEASURED_SINCE_OPENED).c_str(), task.c_str()));
    return nullptr;
  }
  return claim;
}

bool CDBDoc::WriteIntoTask(DataContext& context, int heldRow, const std::function<bool()>& write) {
  // A run holds the claim from its start until it is idle again; another
  // take of it in this process would be refused as another program's.
  if (context.MeasurementState() != MeasState::idle) return write();
  const auto claim = ClaimRun(context, heldRow);
  // write is not called when the claim is refused; the claim is released after write returns.
  return claim && write();
}

void CDBDoc::ReleaseTask(DataContext& context) { ReleaseTask(context, TaskSequence::Measurement(context)); }

void CDBDoc::ReleaseTask(DataContext& context, const TaskSequence& sequence) {
  sequence.close();
  context.DBObs().CloseRecordsets();
}

bool CDBDoc::CreateTask(DataContext& context, const std::string& description, const std::string& serial,
                        unsigned failureMessage) {
  return CreateTask(context, description, serial, failureMessage, TaskSequence::Measurement(context));
}

bool CDBDoc::CreateTask(DataContext& context, const std::string& description, const std::string& serial,
                        unsigned failureMessage, const TaskSequence& sequence) {
  // The previous task is let go before the new database becomes current.
  ReleaseTask(context, sequence);
  COSystemSetup& setup = context.Setup();
  try {
    setup.CreateMeasDatabase(description);
    if (!sequence.load()) {  // it has shown why
      // Releasing here leaves no record set open on the new database.
      ReleaseTask(context, sequence);
      return false;
    }
    sequence.setSerial(serial);
  } catch (const platform::CException& e) {
    ReleaseTask(context, sequence);
    ReportException(failureMessage, e);
    return false;
  }
  // The task is marked open only after the load and the serial have both succeeded.
  setup.SetMeasDatabaseOpen(true);
  setup.SetDatabaseDesc(description);
  return true;
}

bool CDBDoc::OpenTask(DataContext& context, const std::string& name, const std::string& description) {
  return OpenTask(context, name, description, TaskSequence::Measurement(context));
}

bool CDBDoc::OpenTask(DataContext& context, const std::string& name, const std::string& description,
                      const TaskSequence& sequence) {
  COSystemSetup& setup = context.Setup();
  setup.SetDatabaseName(name);
  setup.SetDatabaseDesc(description);
  ReleaseTask(context, sequence);
  try {
    // A failed load has shown why.
    if (!sequence.load()) {
      setup.SetMeasDatabaseOpen(false);
      return false;
    }
    try {
      // Only whether this throws matters here; whether a run was closed does not.
      CloseInterruptedSequence(context, sequence);
    } catch (const platform::CDBException& e) {
      // A full disk still lets the task be read; an open with room closes
      // the run.
      if (!e.IsDiskFull()) throw;
    }
  } catch (const COException& e) {
    // A COException is shown with its own message display; a failure at any stage leaves the task
    // marked closed.
    ShowCOExceptionMessage(e);
    setup.SetMeasDatabaseOpen(false);
    return false;
  } catch (const platform::CException& e) {
    ShowExceptionMessage(e);
    setup.SetMeasDatabaseOpen(false);
    return false;
  }
  setup.SetMeasDatabaseOpen(true);
  return true;
}
