/*
 * Runs the calibration sequence's settings sheet, which has three pages: calibration type, filters
 * and sampling. The pages edit a copy of the sequence, and the sampling page also fills a separate
 * generic sequence that the shared sampling page works on. OK copies the edited settings back and
 * writes them into the task; if the sequence being edited is the context's active one, the filter
 * page's working banks also go into the calibrator. The Defaults dialog exchanges the edited
 * settings with the single row of the calibration prototype database.
 */
#include "CaliSettings.h"

#include <QKeyEvent>

#include "COCaliMeasObs.h"
#include "COSystemSetup.h"
#include "CaliFilterPage.h"
#include "CalibrationTypePage.h"
#include "Calibrator.h"
#include "DBDoc.h"
#include "DBFiles.h"
#include "DBUtil.h"
#include "ProgramContext.h"
#include "SequenceSheet.h"
#include "core/MessageSink.h"
#include "db/Database.h"

namespace calibration {

namespace {

// [Sequence] of the calibration prototype, whose row holds the defaults.
class CORecCaliDefaults : public CORecCaliSequence {
 public:
  using CORecCaliSequence::CORecCaliSequence;

 protected:
  // Reads and writes the calibration prototype database rather than the task's own database.
  std::string GetDatabaseName() override { return dbfiles::kCaliName; }
};

}  // namespace

// --- sampling ---

COCaliSamplingPage::COCaliSamplingPage(CaliContext& context, COSequence& sampling, COCaliSequence& sequence,
                                       bool readOnly, SequenceSheetFlags& flags)
    : COSamplingPage(context.program, sampling, readOnly, flags), m_sampling(sampling), m_caliSequence(sequence) {}

bool COCaliSamplingPage::OnInitDialog() {
  // The page is set up first, so the edits exist before their widths are capped.
  COSamplingPage::OnInitDialog();
  // Without the sampling groups beside them the edits would fill the page.
  for (QWidget* edit : {static_cast<QWidget*>(&TubeLengthEdit()), static_cast<QWidget*>(&ChamberTimeEdit()),
                        static_cast<QWidget*>(&TubeTimeEdit()), static_cast<QWidget*>(&AirPresEdit())})
    edit->setMaximumWidth(90);
  return true;
}

void COCaliSamplingPage::DoDataExchange(platform::CDataExchange* dx) {
  // When the page loads, the calibration sequence's values go into the generic sequence before the
  // base page reads them. A FlushMode of anything but 0 sets mode flag 2.
  if (!dx->m_bSaveAndValidate) {
    m_sampling.SetModeFlag2(m_caliSequence.FlushMode != 0);
    m_sampling.SetTubeLength(m_caliSequence.GetTubeLength());
    m_sampling.SetChamberTime(m_caliSequence.ChamberTime);
    m_sampling.SetTubeTime(m_caliSequence.TubeTime);
    m_sampling.SetAirPres(m_caliSequence.GetAirPres());
  }
  COSamplingPage::DoDataExchange(dx);
  // When the page saves, values come back only after the base page has validated and stored them.
  if (dx->m_bSaveAndValidate) {
    // The air pressure belongs to the Calibration page here.
    m_caliSequence.FlushMode = m_sampling.GetModeFlag2() ? 1 : 0;
    m_caliSequence.SetTubeLength(m_sampling.GetTubeLength());
    m_caliSequence.ChamberTime = m_sampling.GetChamberTime();
    m_caliSequence.TubeTime = m_sampling.GetTubeTime();
  }
}

// --- defaults ---

CDefault::CDefault(CaliContext& context, COCaliSequence* settings, std::function<bool()> validate, QWidget* parent)
    : ::CDefault(context.program, nullptr, std::move(validate), parent), m_caliContext(context),
      m_caliSettings(settings) {}

void CDefault::ExchangeDefaults(int choice) {
  ProgramContext& program = m_caliContext.program;
  // The data source must point at the prototype before the record reads or writes it.
  program.Setup().ConfigDataSource(dbfiles::kCaliPrototype);
  COCaliSequence defaults(program, [] { return false; });
  CORecCaliDefaults record(program);
  record.SetTarget(&defaults);
  // ExchangeRow gets the message for a missing row and two copies: the first from the edited
  // settings into the defaults, the second from the defaults into the edited settings.
  ExchangeRow(
      record, choice, "The prototype holds no calibration settings", [&] { defaults.CopySettings(*m_caliSettings); },
      [&] { m_caliSettings->CopySettings(defaults); });
}

// --- the sheet ---

COCaliSettings::COCaliSettings(CaliContext& context, COCaliSequence& sequence, bool readOnly, QWidget* parent)
    : COSettingsSheet("Calibration Sequence Settings (" + sequence.Name + ")", context.program, readOnly,
                      context.pageStatus, parent),
      m_context(context),
      m_sequence(sequence),
      m_edited(sequence),
      m_sampling(context.program) {
  // All three pages edit m_edited. The filter page gets its edits enabled only when the sheet
  // edits the active sequence.
  m_typePage = std::make_unique<CCalibrationType>(context, m_edited, readOnly);
  m_filterPage = std::make_unique<COFilterPage>(context, m_edited, readOnly, EditsActive());
  m_samplingPage = std::make_unique<COCaliSamplingPage>(context, m_sampling, m_edited, readOnly, m_flags);
  AddPage(m_typePage.get());
  AddPage(m_filterPage.get());
  AddPage(m_samplingPage.get());
}

COCaliSettings::~COCaliSettings() = default;

// Compares identities, not contents: the sheet edits the very sequence the context holds as
// active.
bool COCaliSettings::EditsActive() const { return &m_sequence == &m_context.sequence; }

int COCaliSettings::RunDefaultDialog(std::function<bool()> validate) {
  CDefault dlg(m_context, &m_edited, std::move(validate), this);
  return dlg.DoModal();
}

void COCaliSettings::OnOK() {
  platform::CPropertyPage* page = GetActivePage();
  // If the active page refuses to lose focus (its validation failed), the sheet stays open.
  if (page != nullptr && !page->OnKillActive()) return;
  if (!m_viewOnly) {
    // A snapshot of the sequence before the copy, restored if the write into the task is refused.
    const COCaliSequence before(m_sequence);
    m_sequence.CopySettings(m_edited);
    // The active bank of each of the five filters, and the locked filter, are copied separately
    // from CopySettings.
    for (int f = 0; f < 5; ++f) m_sequence.SetActiveBank(f, m_edited.GetActiveBank(f));
    m_sequence.LockedFilter = m_edited.LockedFilter;
    // Refused while another program measures into the task: its run would
    // write its own settings over these. The sheet stays open with the edit.
    if (!CDBDoc::WriteIntoTask(m_context.program, m_context.sequence.NumCount, [this] { return m_sequence.Save(); })) {
      // Shown by the claim or the save; the sequence keeps what the task holds.
      m_sequence = before;
      return;
    }
    // The working banks are those of the active sequence's banks.
    if (EditsActive()) {
      for (int f = 0; f < 5; ++f) {
        m_context.calibrator.GetBank(f) = m_filterPage->WorkingBank(f);
        // A bank that the filter page replaced makes the calibrator drop the values it had
        // calculated for that filter.
        if (m_filterPage->BankReplaced(f)) m_context.calibrator.ForgetCalculated(f);
      }
    }
  }
  // A view-only sheet skips the saving but still refreshes the views and closes with OK.
  UpdateAllViewsOfDoc(m_context.program, kHintReloadInterval);
  Finish(platform::IDOK);
}

void COCaliSettings::keyPressEvent(QKeyEvent* event) {
  // F1 opens the program's manual; every other key goes to the sheet.
  if (event->key() == Qt::Key_F1) {
    OpenManual(m_context.program.Setup());
    return;
  }
  platform::CPropertySheet::keyPressEvent(event);
}

bool SettingsLocked(const CaliContext& context, bool readOnly) {
  // Settings are locked while any measurement is running or paused, as well as when the sheet is
  // read-only.
  return readOnly || context.program.MeasurementState() != MeasState::idle;
}

int RunCalibrationSettings(CaliContext& context, COCaliSequence& sequence, QWidget* parent, bool readOnly) {
  // The sheet runs modally; its DoModal result is returned unchanged.
  COCaliSettings sheet(context, sequence, readOnly, parent);
  return sheet.DoModal();
}

}  // namespace calibration
