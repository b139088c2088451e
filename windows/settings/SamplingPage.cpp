/*
 * Edits the sampling part of a sequence through a page whose widgets are registered under control
 * ids, so that later calls by id can find them to show, enable, label or exchange. The constructor
 * builds the layout. OnInitDialog binds the number and float edit helpers to their edit and spin
 * pairs, sets their ranges, and hides or disables groups by instrument kind, calibration profile,
 * lock and view-only state. DoDataExchange moves values between the controls and m_sequence in
 * both directions. The "Store History" state is held in m_monitorMemory instead, which the caller
 * sets before the dialog runs and reads back afterwards. paintEvent refreshes the pressure range
 * and unit on every paint.
 */
#include "SamplingPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "COAirPressure.h"
#include "COSequence.h"
#include "COSystemSetup.h"
#include "DataContext.h"
#include "MonitorAccess.h"
#include "ObjAssign.h"
#include "ProgramContext.h"
#include "StringIds.h"
#include "core/StringTable.h"
#include "ui/DataExchange.h"
#include "ui/SpinButton.h"

namespace {

// Pressure limits in kPa. SetPressureRange converts them into the display unit before use.
constexpr float kMinPressureKpa = 50.0f;
constexpr float kMaxPressureKpa = 150.0f;
constexpr int kEditWidth = 70;

}  // namespace

COSamplingPage::COSamplingPage(DataContext& context, COSequence& sequence, bool viewOnly, SequenceSheetFlags& flags)
    : COSequencePage(IDD, "Sampling", context, sequence, viewOnly, flags),
      m_intervalEdit(IDS_ENTER_NUMBER_BETWEEN),
      m_chamberTimeEdit(IDS_ENTER_NUMBER_BETWEEN),
      m_tubeTimeEdit(IDS_ENTER_FLUSHING_TIME) {
  // Sampling and display go in row 0, flushing and compensation in row 1, and pressure and memory
  // in row 2. Row 3 only takes up the spare height.
  auto* layout = new QGridLayout(this);

  auto* sampling = new QGroupBox("Sampling", this);
  AddItem(kSamplingGroup, sampling);
  auto* sg = new QGridLayout(sampling);
  // The order of the buttons is the index that DDX_Radio on the first id reads and writes, so
  // kContinuous is index 0 and kAtInterval is index 1.
  const auto samplingRadios =
      AddRadioGroup(sampling, {{kContinuous, "Sample Continuously"}, {kAtInterval, "Sampling Interval:"}});
  sg->addWidget(samplingRadios[0], 0, 0, 1, 4);
  sg->addWidget(samplingRadios[1], 1, 0);
  sg->addWidget(AddEdit(kInterval, sampling, kEditWidth), 1, 1);
  sg->addWidget(AddSpin(kIntervalSpin, sampling), 1, 2);
  sg->addWidget(AddLabel(kIntervalUnit, "min", sampling), 1, 3);
  layout->addWidget(sampling, 0, 0);

  auto* flushing = new QGroupBox("Flushing", this);
  AddItem(kFlushingGroup, flushing);
  auto* fg = new QGridLayout(flushing);
  // Index 0 is Auto and index 1 is Fixed Time. DoDataExchange maps a set ModeFlag2 to index 1.
  const auto flushRadios = AddRadioGroup(flushing, {{kAuto, "Auto:"}, {kFixed, "Fixed Time:"}});
  fg->addWidget(flushRadios[0], 0, 0);
  fg->addWidget(AddLabel(kTubeLengthLabel, "Tube Length:", flushing), 0, 1);
  fg->addWidget(AddEdit(kTubeLength, flushing, kEditWidth), 0, 2);
  fg->addWidget(AddSpin(kTubeLengthSpin, flushing), 0, 3);
  fg->addWidget(AddLabel(kLengthUnit, "m", flushing), 0, 4);
  fg->addWidget(flushRadios[1], 1, 0);
  fg->addWidget(AddLabel(kChamberLabel, "Chamber:", flushing), 1, 1);
  fg->addWidget(AddEdit(kChamber, flushing, kEditWidth), 1, 2);
  fg->addWidget(AddSpin(kChamberSpin, flushing), 1, 3);
  fg->addWidget(AddLabel(kChamberUnit, "s", flushing), 1, 4);
  fg->addWidget(AddLabel(kTubeLabel, "Tube:", flushing), 2, 1);
  fg->addWidget(AddEdit(kTube, flushing, kEditWidth), 2, 2);
  fg->addWidget(AddSpin(kTubeSpin, flushing), 2, 3);
  fg->addWidget(AddLabel(kTubeUnit, "s", flushing), 2, 4);
  layout->addWidget(flushing, 1, 0);

  auto* display = new QGroupBox("Gas Monitor Display", this);
  AddItem(kDisplayGroup, display);
  auto* dg = new QHBoxLayout(display);
  auto* averageOn = new QCheckBox("Average (HH:MM):", display);
  AddItem(kAverageOn, averageOn);
  dg->addWidget(averageOn);
  dg->addWidget(AddEdit(kAverage, display, kEditWidth));
  dg->addWidget(AddSpin(kAverageSpin, display));
  dg->addStretch();
  layout->addWidget(display, 0, 1);

  auto* compensation = new QGroupBox("Compensation", this);
  AddItem(kCompensationGroup, compensation);
  auto* cg = new QVBoxLayout(compensation);
  auto* water = new QCheckBox("Water Interference", compensation);
  auto* cross = new QCheckBox("Cross Interference", compensation);
  AddItem(kWater, water);
  AddItem(kCross, cross);
  cg->addWidget(water);
  cg->addWidget(cross);
  layout->addWidget(compensation, 1, 1);

  auto* pressure = new QGroupBox("Current Air Pressure", this);
  AddItem(kPressureGroup, pressure);
  auto* pg = new QHBoxLayout(pressure);
  QLineEdit* pressureEdit = AddEdit(kPressure, pressure, kEditWidth);
  pressureEdit->setEnabled(false);  // enabled where the user may type it
  // The spin starts disabled along with its edit. OnInitDialog enables both only for the cases
  // that allow typing.
  platform::CSpinButtonCtrl* pressureSpin = AddSpin(kPressureSpin, pressure);
  pressureSpin->setEnabled(false);
  pg->addWidget(pressureEdit);
  pg->addWidget(pressureSpin);
  pg->addWidget(AddLabel(kPressureUnit, "kPa", pressure));
  pg->addStretch();
  layout->addWidget(pressure, 2, 0);

  auto* memory = new QGroupBox("Memory &use", this);
  AddItem(kMemoryGroup, memory);
  auto* mg = new QHBoxLayout(memory);
  auto* history = new QCheckBox("Store &History", memory);
  AddItem(kStoreHistory, history);
  mg->addWidget(history);
  layout->addWidget(memory, 2, 1);
  // Gives the spare height to an empty row below the groups, so the groups keep their natural
  // size.
  layout->setRowStretch(3, 1);
}

// Only a ProgramContext knows its instrument. Any other DataContext counts as no leak detector.
bool COSamplingPage::IsLeakDetector() const {
  auto* program = dynamic_cast<ProgramContext*>(&m_context);
  return program != nullptr && program->Instrument().isTebb();
}

float COSamplingPage::TubeLengthMax() const {
  return m_context.Setup().GetLengthUnitText() == "m" ? 99.0f : 324.9f;
}

// Pulls back only values in the narrow gap just above the maximum. In metres, 99.5 becomes 99. In
// another unit, 324.95 or 325.0 becomes 324.9. Values of 100 m or more, or above 325, are left
// unchanged.
void COSamplingPage::ClampTubeLength() {
  const float value = m_tubeLengthEdit.GetValue();
  if (m_context.Setup().GetLengthUnitText() == "m") {
    if (value > 99.0f && value < 100.0f) m_tubeLengthEdit.SetValue(99.0f);
  } else if (value > 324.9f && value <= 325.0f) {
    m_tubeLengthEdit.SetValue(324.9f);
  }
}

// Runs at init and on every paint, so a change of pressure unit also changes the accepted range.
// For example, 50..150 kPa becomes the equivalent span in the unit now set.
void COSamplingPage::SetPressureRange() {
  const COSystemSetup& setup = m_context.Setup();
  m_airPresEdit.SetRange(setup.PressureFromKpa(kMinPressureKpa), setup.PressureFromKpa(kMaxPressureKpa));
}

bool COSamplingPage::OnInitDialog() {
  const COSystemSetup& setup = m_context.Setup();
  // Each helper is bound to its edit and spin before any range is set. ClampTubeLength reads the
  // tube length edit, so that edit must be bound first.
  m_intervalEdit.SubclassDlgItems(kInterval, kIntervalSpin, this);
  m_intervalEdit.SetRange(1, 60);
  m_averageEdit.Attach(this, kAverage, kAverageSpin);
  m_tubeLengthEdit.SubclassDlgItems(kTubeLength, kTubeLengthSpin, this);
  ClampTubeLength();
  m_tubeLengthEdit.SetRange(0.0f, TubeLengthMax());
  m_chamberTimeEdit.SubclassDlgItems(kChamber, kChamberSpin, this);
  m_chamberTimeEdit.SetRange(2, 60);
  m_tubeTimeEdit.SubclassDlgItems(kTube, kTubeSpin, this);
  m_tubeTimeEdit.SetRange(0, 120);
  // The tube time accepts 0..120, except for the span 1..2.
  m_tubeTimeEdit.SetExcludedRange(1, 2);
  m_airPresEdit.SubclassDlgItems(kPressure, kPressureSpin, this);
  SetPressureRange();

  const bool leakDetector = IsLeakDetector();
  // The memory group exists only for the leak detector: it is both shown and enabled only there.
  ShowItems({kMemoryGroup, kStoreHistory}, leakDetector);
  // A calibration samples as its mode needs: no interval, no display average,
  // no compensation.
  if (m_context.Profile().calibrationWindows) ShowItems({kSamplingGroup, kDisplayGroup, kCompensationGroup}, false);
  EnableItems({kMemoryGroup, kStoreHistory}, leakDetector);

  platform::CPropertyPage::OnInitDialog();

  // A locked page disables every sampling, flushing, display and compensation control. The air
  // pressure stays editable unless the page is also view-only.
  if (Locked()) {
    EnableItems({kSamplingGroup, kContinuous, kAtInterval, kInterval, kIntervalSpin, kIntervalUnit, kFlushingGroup,
                 kAuto, kTubeLengthSpin, kTubeLengthLabel, kTubeLength, kLengthUnit, kFixed, kTubeSpin, kChamberSpin,
                 kChamberLabel, kChamberUnit, kChamber, kTubeLabel, kTube, kTubeUnit, kDisplayGroup, kAverageOn,
                 kAverageSpin, kAverage, kCompensationGroup, kWater, kCross},
                false);
    if (m_viewOnly) EnableItems({kPressureGroup, kPressureUnit, kPressure, kPressureSpin}, false);
  }
  SetDlgItemText(kPressureUnit, setup.GetPressureUnitText());
  SetDlgItemText(kLengthUnit, setup.GetLengthUnitText());
  // A stand-alone recording has no display average of its own to show.
  if (m_sequence.IsReservedFlag() && m_viewOnly) ShowItems({kDisplayGroup, kAverageOn, kAverage, kAverageSpin}, false);

  // Runs after the lock block, so a locked page that is not view-only still gets its pressure
  // controls enabled here. Under calibration or view-only, they keep the disabled state set in the
  // constructor.
  if (leakDetector) {
    EnableItems({kPressure, kPressureSpin}, false);  // the monitor measures it
  } else if (!m_context.Profile().calibrationWindows && !m_viewOnly) {
    EnableItems({kPressureUnit, kPressure, kPressureSpin}, true);
  }
  // Shows the value the caller put in m_monitorMemory before the dialog ran.
  if (auto* history = qobject_cast<QCheckBox*>(GetDlgItem(kStoreHistory))) history->setChecked(m_monitorMemory);
  return true;
}

// The interval, display average, checks and compensation are skipped entirely under the
// calibration profile. The sequence then keeps whatever it held for them.
void COSamplingPage::DoDataExchange(platform::CDataExchange* dx) {
  const bool saving = dx->m_bSaveAndValidate;
  const bool calibration = m_context.Profile().calibrationWindows;
  if (!calibration) {
    m_intervalEdit.DDXValidate(dx);
    // Also validates the display average against 10..720.
    m_averageEdit.DDXValidate(dx, 10, 720);
  }
  // These are seeded from the sequence in both directions. On save, DDX_Check overwrites them with
  // the boxes' state before they are written back.
  int averageOn = m_sequence.IsRollingAvgOn() ? 1 : 0;
  int water = m_sequence.GetWaterCompensation() ? 1 : 0;
  int cross = m_sequence.GetCrossCompensation() ? 1 : 0;
  // The sequence holds minutes and the edit holds seconds. For example, 15 is shown as 900. On
  // save the seconds are divided by 60 with truncation, so 930 is stored as 15.
  if (!saving) m_averageEdit.SetSeconds(m_sequence.GetRollingAvg() * 60);

  // The monitor takes whole lengths.
  m_tubeLengthEdit.SetValueRounded(m_tubeLengthEdit.GetValue());
  ClampTubeLength();
  // Cleared only while OnDefault gathers the controls. The three flushing edits are then read
  // without their range checks.
  if (m_flags.ddxValidate) {
    m_tubeLengthEdit.DDXValidate(dx);
    m_chamberTimeEdit.DDXValidate(dx);
    m_tubeTimeEdit.DDXValidate(dx);
  }

  // A set ModeFlag2 selects index 1, "Fixed Time".
  int flushing = m_sequence.GetModeFlag2() ? 1 : 0;
  platform::DDX_Radio(dx, kAuto, flushing);
  ObjAssign<float, COSequence>(&m_sequence, &COSequence::GetTubeLength, &COSequence::SetTubeLength)
      .Exchange(dx, kTubeLength, platform::DDX_Text);
  ObjAssign<int, COSequence>(&m_sequence, &COSequence::GetChamberTime, &COSequence::SetChamberTime)
      .Exchange(dx, kChamber, platform::DDX_Text);
  ObjAssign<int, COSequence>(&m_sequence, &COSequence::GetTubeTime, &COSequence::SetTubeTime)
      .Exchange(dx, kTube, platform::DDX_Text);
  if (!calibration) {
    ObjAssign<int, COSequence>(&m_sequence, &COSequence::GetSampleContinuously, &COSequence::SetSampleContinuously)
        .Exchange(dx, kContinuous, platform::DDX_Radio);
    ObjAssign<int, COSequence>(&m_sequence, &COSequence::GetSampleInterval, &COSequence::SetSampleInterval)
        .Exchange(dx, kInterval, platform::DDX_Text);
    platform::DDX_Check(dx, kAverageOn, averageOn);
    platform::DDX_Check(dx, kWater, water);
    platform::DDX_Check(dx, kCross, cross);
    if (saving) {
      m_sequence.SetRollingAvgOn(averageOn != 0);
      m_sequence.SetWaterCompensation(water != 0);
      m_sequence.SetCrossCompensation(cross != 0);
      m_sequence.SetRollingAvg(m_averageEdit.GetSeconds() / 60);
    }
  }
  // The flushing mode is saved even under calibration, unlike the sampling group.
  if (saving) m_sequence.SetModeFlag2(flushing != 0);

  // The air pressure is stored only outside calibration. On load it is always shown, taking the
  // monitor's reading for a leak detector when one can be read and is set. Otherwise the
  // sequence's own value is shown.
  if (saving) {
    if (!calibration) {
      m_airPresEdit.DDXValidate(dx);
      m_sequence.SetAirPres(m_airPresEdit.GetValue());
    }
  } else {
    // The lengths come in the unit set now, which may have changed since
    // the page opened.
    SetDlgItemText(kLengthUnit, m_context.Setup().GetLengthUnitText());
    m_tubeLengthEdit.SetRange(0.0f, TubeLengthMax());
    float pressure = m_sequence.GetAirPres();
    COAirPressure measured;
    // A failed read, or an unset reading, leaves the sequence's pressure on display.
    if (IsLeakDetector() && ReadMonitorAirPressure(m_context, measured) && measured.IsSet())
      pressure = measured.GetValue(m_context.Setup().GetPressureUnit());
    m_airPresEdit.SetValue(pressure);
  }

  // m_monitorMemory goes through the check box in both directions. On load, the assignment back
  // just stores the same value again.
  int history = m_monitorMemory ? 1 : 0;
  platform::DDX_Check(dx, kStoreHistory, history);
  m_monitorMemory = history != 0;
}

// GetSheet may return null. In that case the button is left alone and only the base activation
// runs.
bool COSamplingPage::OnSetActive() {
  // The sheet's "Default..." works on this page.
  if (QWidget* defaults = GetSheet() ? GetSheet()->GetDlgItem(platform::ID_APPLY_NOW) : nullptr) defaults->setEnabled(true);
  return platform::CPropertyPage::OnSetActive();
}

// The range and label are set again on every paint, before the base paints the page.
void COSamplingPage::paintEvent(QPaintEvent* event) {
  // A change of units shows at once.
  SetPressureRange();
  SetDlgItemText(kPressureUnit, m_context.Setup().GetPressureUnitText());
  COSequencePage::paintEvent(event);
}
