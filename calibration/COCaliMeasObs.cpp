/*
 * Runs the calibration measurement on the device of the program's general measurement observer. It
 * takes over the context's measurement link while it lives, and drives the readings through a
 * MeasRun built from RunProfile. The usual call order is OpenMonitor, then LoadSetupFromDatabase
 * for the monitor's serial, then StartMeasurement, then pauses and resumes through
 * StartStopMonitor. KeepsTimeOrder runs before every start or resume and fills m_notBefore and
 * m_lastStored. Those two values then set the device's clock floor and date late readings in
 * Scale.
 */
#include "COCaliMeasObs.h"

#include "COCaliSequence.h"
#include "CODBObs.h"
#include "COGenSub.h"
#include "COMeasObs.h"
#include "COSystemSetup.h"
#include "DBDoc.h"
#include "CalibrationStrings.h"
#include "Calibrator.h"
#include "DBUtil.h"
#include "FilterCopies.h"
#include "ProgramContext.h"
#include "StringIds.h"
#include "core/MessageSink.h"
#include "core/StringTable.h"
#include "db/FileClaim.h"

namespace {

// The readings carry the detector signals in volts; the task keeps them in
// microvolts.
constexpr float kSignalScale = 1000000.0f;

}  // namespace

// m_run is declared last, so every reference its profile's lambdas use is already bound when it is
// built.
COCaliMeasObs::COCaliMeasObs(ProgramContext& context, COCaliSequence& sequence, Calibrator& calibrator)
    : m_context(context),
      m_obs(*context.MeasObs()),
      m_sequence(sequence),
      m_calibrator(calibrator),
      m_run(*this, context, m_obs.GetDevice(), RunProfile()) {
  m_context.SetMeasurement(this);
}

COCaliMeasObs::~COCaliMeasObs() {
  // Hands the link back to the general observer, so the context never points at a destroyed
  // subject.
  m_context.SetMeasurement(&m_obs);
}

MeasRun::Profile COCaliMeasObs::RunProfile() {
  MeasRun::Profile profile;
  profile.newService = [this] {
    DeviceKovo& device = GetDevice();
    ServiceHandle<MeasRun::RunService> service = CreateCalibrationService(device, m_context.Instrument(), this);
    MonitorSetup& setup = device.Setup();
    // The run asks for its service only after StartMeasurement has stored these times, so the
    // device's set-up gets the requested start and stop.
    setup.m_startTime = CalibTime(m_startTime);
    setup.m_stopTime = CalibTime(m_stopTime);
    return service;
  };
  profile.transform = [this](COMeas& meas) { Scale(meas); };
  profile.newSequence = [this] { m_sequence.NewSequence(); };
  profile.failedMessage = IDS_CALI_TASK_STOPPED_COMM_ERROR;
  // kReadingPauseMs is 3000, so readings that came together are handed on 3 s apart.
  profile.readingPause = std::chrono::milliseconds(kReadingPauseMs);
  return profile;
}

DeviceKovo& COCaliMeasObs::GetDevice() { return m_obs.GetDevice(); }

const MonitorSetup& COCaliMeasObs::GetMonitorSetup() const { return m_obs.GetMonitorSetup(); }

void COCaliMeasObs::SetPort(int port) { m_obs.SetPort(port); }

bool COCaliMeasObs::RetrieveMonitorID() { return m_obs.RetrieveMonitorID(); }

bool COCaliMeasObs::UploadFilterInfo() {
  DeviceKovo& device = GetDevice();
  COCaliProgressClient upload(&device, false);
  if (!upload.Run(IDS_UPLOADING, IDS_RETRIEVING_FILTER_INFO, CreateUploadAllService(device, &upload),
                  IDS_CALI_UPLOAD_CANCELLED))
    return false;
  // The UA numbers are taken into the set-up only after an upload that was neither cancelled nor
  // failed.
  device.Setup().TakeUANumbers();
  return true;
}

bool COCaliMeasObs::RetrieveFilterNumbers() {
  DeviceKovo& device = GetDevice();
  COCaliMessageClient info(&device, false);
  if (!info.Run(IDS_RETRIEVING_UA_NUMBERS, CreateFilterInfoService(device, &info))) return false;
  device.Setup().TakeUANumbers();
  return true;
}

bool COCaliMeasObs::OpenMonitor(bool allowOffline) {
  // A connected monitor needs nothing more, unless offline work is now refused and the current
  // connection is offline; then the monitor is tried again.
  if (m_connected && (allowOffline || !m_offline)) return true;
  DeviceKovo& device = GetDevice();
  // Opens the device only when it is closed; the identity query then tells whether the monitor
  // answers.
  bool answered = device.IsOpen() || device.Open();
  if (answered) {
    COGetIDClient id(&device, true);
    answered = id.GetID();
  }
  if (!answered) {
    if (!allowOffline) {
      ShowMessage(IDS_CALI_NO_MONITOR_SERIAL);
      return false;
    }
    // Answering no to the offline question leaves the subject unconnected.
    if (platform::MessageBox(platform::LoadString(IDS_CALI_ASK_WORK_OFFLINE),
                             platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDNO)
      return false;
    m_offline = true;
  }
  // Offline work has no monitor to read the filter numbers from.
  if (!m_offline && !RetrieveFilterNumbers()) return false;
  m_connected = true;
  return true;
}

void COCaliMeasObs::Disconnect() {
  m_obs.Disconnect();
  m_connected = false;
}

bool COCaliMeasObs::LoadSetupFromDatabase(const std::string& serial) {
  // Loading the same serial again touches neither the device nor the database.
  if (serial == m_loadedSerial) return true;
  COFilterCopies copies(m_context, *this, m_sequence, m_calibrator);
  MonitorSetup stored;
  DeviceKovo& device = GetDevice();
  // Only a complete upload may become the monitor's current bank set.
  const auto uploadAsCurrent = [&] {
    // Short-circuits in this order: a failed upload stores nothing, and stored is replaced only
    // once the stored set reads back.
    return UploadFilterInfo() && copies.StoreCurrentSet(serial) && copies.LoadCurrentSet(serial, stored);
  };
  if (!copies.LoadCurrentSet(serial, stored)) {
    if (m_offline) {
      ShowMessage(IDS_CALI_NO_STORED_CONFIGURATION);
      return false;
    }
    // A monitor the program folder has not seen yet gives its banks first.
    ShowMessage(IDS_MONITOR_NOT_KNOWN);
    if (!uploadAsCurrent()) return false;
  }
  // For example, a monitor whose filters were swapped since its banks were stored forces a fresh
  // upload before any bank is taken.
  if (!m_offline && !SameFilters(stored, device.Setup())) {
    // The banks stored are those of other filters.
    ShowMessage(IDS_CALI_FILTERS_CHANGED);
    if (!uploadAsCurrent()) return false;
  }
  m_loadedSerial = serial;
  // The banks go into a copy of the device's set-up, which then replaces it whole.
  MonitorSetup setup = device.GetSetup();
  TakeBanks(setup, stored);
  device.SetSetup(setup);
  return true;
}

void COCaliMeasObs::TakeActiveBanks() { m_calibrator.TakeBanks(GetDevice().Setup(), m_sequence.GetActiveBanks()); }

bool COCaliMeasObs::StartMeasurement(const platform::CTime& startTime, const platform::CTime& stopTime) {
  DeviceKovo& device = GetDevice();
  if (!device.IsOpen()) {
    ShowCommunicationError();
    return false;
  }
  // One program measures into a task at a time.
  auto claim = CDBDoc::ClaimRun(m_context, m_sequence.NumCount);
  // The claim moves into the run below, which holds it for the measurement.
  if (!claim) return false;
  // The task's times never go backwards: a clock that went back refuses.
  if (!KeepsTimeOrder()) return false;
  MonitorSetup setup = device.GetSetup();
  m_sequence.GetMonitorSetup(setup);
  // m_notBefore was just filled by KeepsTimeOrder.
  setup.m_clockNotBefore = m_notBefore;
  device.SetSetup(setup);
  m_startTime = startTime;
  m_stopTime = stopTime;
  // The second argument is true when the requested start still lies ahead of the current time.
  m_run.Start(startTime, startTime > platform::CTime::GetCurrentTime(), std::move(claim));
  return true;
}

void COCaliMeasObs::StopMeasurement() { m_run.Stop(); }

void COCaliMeasObs::StartStopMonitor() {
  // A resumed run is dated by the clock again.
  if (m_run.GetState() == MeasState::restartStopped) {
    if (!KeepsTimeOrder()) return;
    GetDevice().Setup().m_clockNotBefore = m_notBefore;
  }
  m_run.PauseOrResume();
}

bool COCaliMeasObs::KeepsTimeOrder() {
  // The database observer writes the clock floor and the task's last stored time through the two
  // pointers; both are read later by Scale and by the set-up.
  return m_context.DBObs().StartKeepsTimeOrder(platform::CTime::GetCurrentTime(), &m_notBefore, &m_lastStored);
}

void COCaliMeasObs::StopService() { m_run.StopService(); }

std::string COCaliMeasObs::GetStatusText() {
  m_statusText = COMeasObs::StatusText(m_run.GetState(), m_run.GetStartTime(), IDS_CALI_CHECKING_FILTERS, "n/a");
  return m_statusText;
}

void COCaliMeasObs::Scale(COMeas& meas) const {
  // Readings are dated as they arrive: while the clock is still behind the
  // task's last sample, they take that sample's time.
  if (m_lastStored.IsValid() && meas.GetMeasTime() < m_lastStored.GetTime()) meas.SetTime(m_lastStored.GetTime());
  // Every channel from 0 through chWater is scaled from volts to microvolts: 0.0025 V becomes
  // 2500. A channel without a value stays without one.
  for (int ch = 0; ch <= COMeas::chWater; ++ch) {
    const MeasValue v = meas.GetValue(ch);
    meas.SetValue(ch, v.IsValid() ? MeasValue(v * kSignalScale) : MeasValue());
  }
  // The reading's temperature is in degrees Celsius whatever unit it came in.
  const MeasValue t = meas.GetValue(COMeas::chTemperature);
  // Converts from the program set-up's temperature unit into Celsius; an invalid temperature is
  // left as it is.
  if (t.IsValid())
    meas.SetValue(COMeas::chTemperature,
                  COTempUnit(COTempUnit::celsius).Convert(m_context.Setup().GetTempUnit(), t));
}

void COCaliMeasObs::ServiceDone(Service* service) { m_run.ServiceDone(service); }
