/*
 * Gives tests a headless Online program. The program context is built from a profile and wired to
 * a simulated monitor behind port kPort. Recorders on the general subject and the measurement
 * subject keep the announced kinds, measurements and states. PumpUntil plays the user-interface
 * thread: it runs finished device work and sleeps until the program's notifier wakes it or ten
 * milliseconds pass. Teardown detaches everything before the context goes, and stops the simulator
 * last.
 */
#include "ProgramProfiles.h"
#include "OnlineFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "COGenSub.h"
#include "DeviceClients.h"
#include "serial/SerialPort.h"

namespace kovo::test {

void UseShortTimings(COMeasObs& obs) {
  DeviceTimings dt;
  dt.statusPauseMs = 10;
  dt.pollPeriodMs = 15;
  dt.windowTimerMsPerSecond = 5;
  obs.GetDevice().SetTimings(dt);
  LinkTimings lt;
  lt.readIntervalMs = 2;
  lt.probeReplyWaitMs = 20;
  lt.probeSettleMs = 0;
  lt.discardLimitMs = 200;
  obs.GetLink().SetTimings(lt);
  // A reply gets a generous second even on a loaded machine; a monitor that
  // stays silent for that long fails at once.
  obs.SetLinkTimeouts(1000);
  obs.GetDevice().Comm().GetSource().SetEmptyReadLimit(1);
}

void ServeProgram(const std::string& folder, kovo::sim::SimulatedMonitor& sim, int sampleMs) {
  setenv("KOVO_PROGRAM_FOLDER", folder.c_str(), 1);
  kovo::sim::SimTimings t;
  t.sampleIntervalMs = sampleMs;
  sim.SetTimings(t);
  sim.Start();
  // Ports 0 through 4 all lead to the simulator, so whichever of these five ports a program opens
  // reaches it.
  for (unsigned port = 0; port <= 4; ++port) platform::SetSerialPortPath(port, sim.SlavePath());
}

OnlineFixture::OnlineFixture(const std::string& programName)
    : DataTest(std::make_unique<ProgramContext>(kovo::test::ProfileOf(programName))),
      program(static_cast<ProgramContext&>(*context)),
      obs(program.MeasObs()),
      dbObs(program.DBObs()),
      m_kindRecorder([this](const CGenEvent& e) {
        // Stored announcements go only to m_announced, so they never show in Kinds() or
        // Received().
        if (e.kind == eMeasStored) {
          m_announced.push_back(*e.meas);
          return;
        }
        m_kinds.push_back(e.kind);
        // A new measurement is kept twice: its kind in m_kinds and a copy of it in m_received.
        if (e.kind == eNewMeas) m_received.push_back(*e.meas);
      }),
      m_stateRecorder([this](CSubject*) { m_states.push_back(obs->GetState()); }) {
  kovo::sim::SimTimings timings;
  timings.sampleIntervalMs = 60;
  timings.statusDelayMs = 20;
  sim = std::make_unique<kovo::sim::SimulatedMonitor>(timings);
  sim->Start(odbc.File("monitor"));
  // Numbered samples let SampleNo recover each sample's number from channel A.
  sim->Modify([](kovo::sim::MonitorState& s) { s.numberedSamples = true; });
  PlugIn();
  LinkOptions quiet = program.GetLinkOptions();
  // The link is set to open without probing the monitor.
  quiet.probe = false;
  program.SetLinkOptions(quiet);

  UseShortTimings(*obs);
  // The notifier may run on another thread, so m_pending is set under the mutex. That lets
  // PumpUntil wake at once instead of after its full ten-millisecond wait.
  program.SetNotifier([this] {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = true;
    m_notified.notify_all();
  });
  setup->SetTempUnit(COTempUnit::celsius);
  setup->SetNormTemp(20.0f);
  setup->SetComPort(kPort);
  obs->InitCommPort();
  obs->Attach(&m_stateRecorder);

  // The headless dialogs wait through PumpUntil, so a modal wait still dispatches device work.
  dialogs = std::make_unique<HeadlessDialogs>([this](const std::function<bool()>& done, int ms) {
    return PumpUntil(done, ms);
  });
  program.SetDeviceDialogs(dialogs.get());
  program.AttachObservers();
  genSub.Attach(&m_kindRecorder);
}

OnlineFixture::~OnlineFixture() {
  genSub.Detach(&m_kindRecorder);
  program.DetachObservers();
  dbObs.CloseRecordsets();
  obs->Detach(&m_stateRecorder);
  program.SetDeviceDialogs(nullptr);
  sequence.Close();
  // The measurement subject and its device go before the simulated monitor
  // and the headless windows.
  context.reset();
  dialogs.reset();
  sim->Stop();
  platform::SetSerialPortPath(kPort, std::string());
}

bool OnlineFixture::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Finished device work is dispatched before done() is checked, so the predicate sees its
    // effects on this turn.
    obs->GetDevice().DispatchDone();
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_notified.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_pending; });
    // Cleared after each wait, so a single notification wakes at most one turn.
    m_pending = false;
  }
}

void OnlineFixture::PumpFor(int ms) {
  // The predicate never holds, so this always pumps for the full ms.
  PumpUntil([] { return false; }, ms);
}

void OnlineFixture::GiveBanks() {
  MonitorSetup s = obs->GetDevice().GetSetup();
  SetBank(s, 0, 0, "CO2", 44.01f);
  SetBank(s, 1, 0, "CH4", 16.04f);
  SetBank(s, 2, 0, "N2O", 44.01f);
  obs->GetDevice().SetSetup(s);
}

std::string OnlineFixture::PrepareTask(const std::string& description) {
  const std::string name = NewTask(description);
  // The sequence takes the monitor's own serial, so it matches the device the run uses.
  sequence.SetSerialNum(obs->GetDevice().GetSetup().m_serial.ToString());
  sequence.SetFilterActive(0, true);
  sequence.SetFilterActive(1, true);
  sequence.Save();
  return name;
}

bool OnlineFixture::StartNow() { return obs->StartMeasurement(platform::CTime::GetCurrentTime(), 0, platform::CTime(), 0); }

void OnlineFixture::SetSampling(int intervalMs) {
  kovo::sim::SimTimings t = sim->GetTimings();
  t.sampleIntervalMs = intervalMs;
  sim->SetTimings(t);
}

// Pointing the port at a plain file leaves the link with no monitor to answer.
void OnlineFixture::Unplug() { platform::SetSerialPortPath(kPort, odbc.File("unplugged")); }

void OnlineFixture::PlugIn() { platform::SetSerialPortPath(kPort, sim->SlavePath()); }

std::vector<int> OnlineFixture::Kinds() const { return m_kinds; }

long OnlineFixture::SampleNo(const COMeas& meas) {
  // For example, a channel A value of 1.0933 gives 1.0933 × 44.01 / 24.054 ≈ 2.0003, which rounds
  // to sample 2.
  return std::lround(meas.GetValue(0) * 44.01f / kMolarVolume);
}

std::vector<long> OnlineFixture::ReceivedNumbers() const {
  std::vector<long> numbers;
  for (const COMeas& m : m_received) numbers.push_back(SampleNo(m));
  return numbers;
}

bool OnlineFixture::Sent(const std::string& line) const {
  const auto lines = sim->Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string StoredEvent::Line() const {
  // For example "08:00:00 [2] text".
  return time.Format("%H:%M:%S") + " [" + std::to_string(type) + "] " + text;
}

std::vector<COMeas> StoredMeas(DataContext& context) {
  std::vector<COMeas> rows;
  COMeas m;
  CORecMeas rec(context);
  rec.SetTarget(&m);
  // Rows come back in measurement-number order.
  rec.m_strSort = "[MeasNo]";
  rec.Open();
  // The recordset refills m on each move, and each row is copied into rows before the next move.
  for (; !rec.IsEOF(); rec.MoveNext()) rows.push_back(m);
  rec.CloseWithDatabase();
  return rows;
}

std::vector<StoredEvent> StoredEvents(DataContext& context) {
  std::vector<StoredEvent> rows;
  CORecEvent rec(context);
  rec.Open();
  for (; !rec.IsEOF(); rec.MoveNext()) rows.push_back({rec.m_EventTime, rec.m_EventType, rec.m_EventText});
  rec.CloseWithDatabase();
  return rows;
}

}  // namespace kovo::test
