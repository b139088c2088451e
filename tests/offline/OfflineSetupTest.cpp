// The set-up of a stand-alone measurement: read back from the monitor, taken
// into the task's sequence, and downloaded from it with the alarm limits.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CORecBankSet.h"
#include "COSequence.h"
#include "OfflineFixture.h"
#include "OfflineSetupModel.h"
#include "OfflineStrings.h"
#include "StartupConnection.h"
#include "StringIds.h"
#include "core/StringTable.h"

namespace kovo::test {
namespace {

// The text shown when a settings download has finished; the download tests compare Shown() against
// it, alone in its list.
const std::string kSettingsDownloaded =
    "The download of the sequence settings has finished: the Gas Monitor measures with them on its own.";

// Adds one helper to OfflineFixture; each test seeds the monitor's memory or prepares a task
// itself before using it.
class OfflineSetupTest : public OfflineFixture {
 protected:
  // Connects, then clears the recorded lines, so that sim->Lines() afterwards holds only the
  // queries the set-up upload sent; that is what lets the first test compare the whole list. The
  // connect is only an EXPECT, so a failed connect still runs the upload and the result shows the
  // failure too.
  bool UploadSetup() {
    EXPECT_TRUE(obs->Connect(false));
    sim->ClearLines();
    COUploadSetupClient upload(&obs->GetDevice(), program.Instrument(), false);
    return upload.Run();
  }
};

// The expected order is four general queries, then the five per-filter queries for F_A to F_E,
// filter by filter (25 lines), then the water filter and the remaining settings, ending with A_M?:
// 39 lines in all.
TEST_F(OfflineSetupTest, UploadReadsTheRecordedSetup) {
  LoadMemory("memory.txt");
  ASSERT_TRUE(UploadSetup());
  std::vector<std::string> expected = {"O_M? W_C", "O_M? C_C", "O_M? C_S", "O_M? S_I"};
  for (const char* f : {"F_A", "F_B", "F_C", "F_D", "F_E"}) {
    for (const char* q : {"O_M? US_F,", "O_M? S_I_T,", "O_M? B,", "O_M? G_N,", "O_M? A_L,"})
      expected.push_back(std::string(q) + f);
  }
  for (const char* q : {"O_M? US_F,F_W", "O_M? S_I_T,F_W", "O_M? T_L", "O_M? A_P", "O_M? N_T", "O_M? DA",
                        "O_M? F_T_F", "O_M? C_F_T", "O_M? T_F_T", "A_M?"})
    expected.push_back(q);
  EXPECT_EQ(sim->Lines(), expected);

  const MonitorSetup s = obs->GetDevice().GetSetup();
  EXPECT_EQ(s.m_waterComp, 0);
  EXPECT_EQ(s.m_crossComp, 1);
  EXPECT_EQ(s.m_notContinuous, 0);
  EXPECT_EQ(s.m_sampleInterval, 1);
  EXPECT_EQ(s.GetFilter(0).m_active, 1);
  EXPECT_EQ(s.GetFilter(3).m_active, 0);
  EXPECT_FLOAT_EQ(s.GetFilter(1).m_integrationTime, 2.0f);
  EXPECT_FLOAT_EQ(s.GetFilter(3).m_integrationTime, 0.0f);  // no value reads as 0
  EXPECT_EQ(s.GetFilter(2).m_activeBank, 0);
  EXPECT_EQ(s.GetFilter(2).GetBank(0).GetGasName().ToString(), "N2O");
  EXPECT_FLOAT_EQ(s.GetFilter(1).m_alarmLimit1, 1.5f);
  EXPECT_FALSE(s.GetFilter(0).m_alarmLimit1.IsValid());
  // The water-vapour filter's own fields, not a gas filter's record.
  EXPECT_EQ(s.m_waterActive, 1);
  EXPECT_FLOAT_EQ(s.m_waterIntegrationTime, 0.5f);
  EXPECT_FLOAT_EQ(s.GetFilter(0).m_integrationTime, 5.0f);
  EXPECT_FLOAT_EQ(s.m_tubeLength, 2.5f);
  EXPECT_FLOAT_EQ(s.m_airPressure, 1013.0f);
  EXPECT_FLOAT_EQ(s.m_normTemp, 293.15f);
  EXPECT_EQ(s.m_startTime.GetTime(), platform::CTime(2026, 5, 3, 23, 40, 0));
  EXPECT_EQ(s.m_stopTime.GetTime(), platform::CTime(2026, 5, 4, 0, 20, 0));
  EXPECT_EQ(s.m_modeFlag, 0);
  EXPECT_EQ(s.m_chamberTime, 2);
  EXPECT_EQ(s.m_tubeTime, 3);

  // Taken into the task's sequence: a measuring time per filter.
  SetFromMonitorSetup(sequence, s);
  // Mode 3 is the per-filter measuring time; the values below come from the integration times just
  // checked, e.g. 5.0 for filter 0.
  EXPECT_EQ(sequence.GetMeasTimeMode(), 3);
  EXPECT_FLOAT_EQ(GetMeasTimeValue(sequence, 0), 5.0f);
  EXPECT_FLOAT_EQ(GetMeasTimeValue(sequence, 2), 10.0f);
  // Index 5 of the sequence is the water-vapour filter: its 0.5 s is m_waterIntegrationTime, and
  // it is active because m_waterActive is 1.
  EXPECT_FLOAT_EQ(GetMeasTimeValue(sequence, 5), 0.5f);
  EXPECT_TRUE(sequence.IsFilterActive(5));
  EXPECT_FALSE(sequence.IsFilterActive(4));
  EXPECT_TRUE(sequence.GetCrossCompensation());
  // Sampling continuously follows from m_notContinuous being 0.
  EXPECT_TRUE(sequence.GetSampleContinuously());
  EXPECT_EQ(sequence.GetChamberTime(), 2);
}

// A leak detector is asked for each alarm limit with "SE? A_L,<filter>,<n>" rather than "O_M?
// A_L,": 5 gas filters × 2 limits = 10 queries. The other set-up values are still read as before.
TEST_F(OfflineSetupTest, LeakDetectorGivesTwoLimitsPerGasFilter) {
  LoadMemory("memory.txt");
  memory.SetValue("A_L,F_B,1", " 1.250000E+00");
  memory.SetValue("A_L,F_B,2", " 2.500000E+00");
  sim->Modify([](kovo::sim::MonitorState& m) { m.BeLeakDetector(); });
  // The program reconnects after the monitor changes model, so its instrument now reports isTebb.
  ConnectToMonitor(program);
  ASSERT_TRUE(program.Instrument().isTebb());
  ASSERT_TRUE(UploadSetup());
  EXPECT_TRUE(LinesStarting("O_M? A_L,").empty());
  EXPECT_EQ(LinesStarting("SE? A_L,F_B"), (std::vector<std::string>{"SE? A_L,F_B,1", "SE? A_L,F_B,2"}));
  EXPECT_EQ(LinesStarting("SE? A_L,").size(), 10u);
  const MonitorSetup s = obs->GetDevice().GetSetup();
  EXPECT_FLOAT_EQ(s.GetFilter(1).m_alarmLimit1, 1.25f);
  EXPECT_FLOAT_EQ(s.GetFilter(1).m_alarmLimit2, 2.5f);
  EXPECT_FLOAT_EQ(s.m_waterIntegrationTime, 0.5f);
  EXPECT_FLOAT_EQ(s.GetFilter(0).m_integrationTime, 5.0f);
}

// Bank numbers on the wire are 1-based (active bank 0 goes out as "SE B,F_A,1"), so both 0 and 6
// are out of range. The failed upload leaves filter C's active bank at 0, as the recorded memory
// gives it.
TEST_F(OfflineSetupTest, BankNumberOutsideOneToFiveFailsTheUpload) {
  LoadMemory("memory.txt");
  for (const char* bank : {"0", "6"}) {
    memory.SetValue("B,F_C", bank);
    messages.Clear();
    EXPECT_FALSE(UploadSetup()) << bank;
    EXPECT_EQ(Shown(), std::vector<std::string>{"Communication error"});
    EXPECT_EQ(obs->GetDevice().GetSetup().GetFilter(2).m_activeBank, 0);
  }
}

// Codes 0 to 7 map onto the times table; code 7 reads as 5 s, as code 3 does.
TEST_F(OfflineSetupTest, MeasuringTimeCodes) {
  sequence.SetMeasTimeMode(3);
  const float times[] = {0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 50.0f, 5.0f};
  for (unsigned char code = 0; code < 8; ++code) {
    sequence.SetMeasTime(1, code);
    EXPECT_FLOAT_EQ(GetMeasTimeValue(sequence, 1), times[code]) << int(code);
  }
  // 3 s is not in the table: it is stored as code 3 and so reads back as 5 s.
  SetMeasTimeValue(sequence, 1, 3.0f);
  EXPECT_EQ(sequence.GetMeasTime(1), 3);
  EXPECT_FLOAT_EQ(GetMeasTimeValue(sequence, 1), 5.0f);
  SetMeasTimeValue(sequence, 1, 20.0f);
  EXPECT_EQ(sequence.GetMeasTime(1), 5);
  // In modes 0 to 2 the per-filter code is ignored: mode 0 reads 1 s, mode 1 reads 5 s and mode 2
  // reads 20 s.
  for (unsigned char mode = 0; mode < 3; ++mode) {
    sequence.SetMeasTimeMode(mode);
    EXPECT_FLOAT_EQ(GetMeasTimeValue(sequence, 1), times[mode == 0 ? 1 : mode == 1 ? 3 : 5]);
  }
}

TEST_F(OfflineSetupTest, DownloadComparedLineByLine) {
  PrepareTask("Download");
  sequence.SetActiveBank(0, 0);
  sequence.SetActiveBank(1, 0);
  sequence.SetFilterActive(5, true);
  sequence.SetMeasTimeMode(3);
  sequence.SetMeasTime(0, 4);  // 10 s
  sequence.SetMeasTime(1, 0);  // 0.5 s
  sequence.SetMeasTime(5, 6);  // 50 s
  auto alarm = [&](int filter, float ppm, bool limit2) {
    COAlarm a(*context);
    a.SetFilter(static_cast<unsigned char>(filter));
    a.SetStoredLimit(ppm);
    a.SetLimit2(limit2);
    sequence.GetAlarms().push_back(a);
  };
  // The ppm value of 100 mg/m³ of CO2, found by multiplying by the molar volume and dividing by
  // CO2's molar mass.
  const float ppm100 = 100.0f * kMolarVolume / 44.01f;  // 100 mg/m³ of CO2
  // Three alarms on filter 0. The second overrides the first on limit 1 and is sent as 99.995,
  // that is 100 × 0.99995. The third goes to limit 2 as 199.99.
  alarm(0, 1.0f, false);
  alarm(0, ppm100, false);  // the later alarm of the same limit wins
  alarm(0, 2.0f * ppm100, true);
  // A water-vapour alarm at 1000 ppm; its converted value is checked against download[37] at the
  // end.
  alarm(5, 1000.0f, false);
  // A limit the device still holds from the monitor is not downloaded again.
  MonitorSetup held = obs->GetDevice().GetSetup();
  held.GetFilter(1).m_alarmLimit1 = 7.0f;
  // The held 7.0 is not sent: F_B's two limits go out as 1.0E32, the same value as F_W's unset
  // limit 2.
  obs->GetDevice().SetSetup(held);

  sim->ClearLines();
  messages.Clear();
  ASSERT_TRUE(transfer->DownloadSettings(sequence, false));
  // The user is told that the download has finished.
  EXPECT_EQ(Shown(), std::vector<std::string>{kSettingsDownloaded});
  // Waits for the link to close, so every line the download sent has reached the monitor before
  // the lines are read.
  ASSERT_TRUE(KeyboardUnlocked());
  std::vector<std::string> lines = sim->Lines();
  // The link's own lines around the download.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "EX_S?");
  EXPECT_EQ(lines.back(), "K_L N");
  // For each filter in use: its use flag, its 1-based bank, each limit as "E_C 83" followed by
  // "C_P", then its integration time. A filter not in use gets only its use flag. An entry ending
  // in '*' is compared by prefix only.
  const std::vector<std::string> expected = {
      "SE L_U,U_METER", "SE H_U,U_PPM", "SE PR_U,U_MBAR", "SE T_U,U_CE", "SE C_U,U_PPM",
      "SE A_P,1013.2", "SE C_C,N", "SE W_C,N", "SE C_S,N", "SE S_I,\"00:01\"", "SE N_T,20.0",
      "SE CL,*", "SE DA,*", "SE M_M,N", "SE F_T_F,N", "SE T_L,0.0", "D_A,N", "SE A_T,\"00:10\"",
      "SE US_F,F_A,Y", "SE B,F_A,1", "E_C 83", "C_P F_A,1,A_L,9.999500E+01", "E_C 83",
      "C_P F_A,1,A_L,1.999900E+02,2", "SE S_I_T,F_A,10.0",
      "SE US_F,F_B,Y", "SE B,F_B,1", "E_C 83", "C_P F_B,1,A_L,1.0E32", "E_C 83", "C_P F_B,1,A_L,1.0E32,2",
      "SE S_I_T,F_B,0.5",
      "SE US_F,F_C,N", "SE US_F,F_D,N", "SE US_F,F_E,N",
      "SE US_F,F_W,Y", "E_C 83", "C_P F_W,A_L,*", "E_C 83", "C_P F_W,A_L,1.0E32,2", "SE S_I_T,F_W,50.0",
      "A_M?",
  };
  // Between the link's lines: the identity, then the download.
  std::vector<std::string> download;
  // The loop keeps the last "SE L_U,U_METER" it finds and drops the final line ("K_L N"). The
  // slice therefore runs from the units up to A_M?.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "SE L_U,U_METER") download.assign(lines.begin() + static_cast<long>(i), lines.end() - 1);
  ASSERT_EQ(download.size(), expected.size()) << ::testing::PrintToString(download);
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& want = expected[i];
    if (want.back() == '*') {
      // Compares only the characters before the '*'.
      EXPECT_EQ(download[i].compare(0, want.size() - 1, want, 0, want.size() - 1), 0) << download[i];
    } else if (want.find("A_L,9.99") != std::string::npos || want.find("A_L,1.9999") != std::string::npos) {
      // Limits a hair below the alarm's, in mg/m³.
      const double sent = std::atof(download[i].c_str() + download[i].rfind("A_L,") + 4);
      // The limit after "A_L," is compared numerically, within 0.01.
      EXPECT_NEAR(sent, std::atof(want.c_str() + want.rfind("A_L,") + 4), 0.01) << download[i];
    } else {
      EXPECT_EQ(download[i], want);
    }
  }
  // The water limit in mg/m³ of water vapour.
  const std::string water = download[37];
  // download[37] is the "C_P F_W,A_L," line. Its number after the last comma is 1000 ppm converted
  // with water's molar mass of 18.02, times the same 0.99995 factor the CO2 limits show.
  EXPECT_NEAR(std::atof(water.c_str() + water.rfind(',') + 1), 1000.0 * 18.02 / kMolarVolume * 0.99995, 0.05)
      << water;
}

TEST_F(OfflineSetupTest, LeakDetectorGetsItsMemorySwitchOnlyAfterAWholeDownload) {
  PrepareTask("Memory switch");
  sim->Modify([](kovo::sim::MonitorState& m) { m.BeLeakDetector(); });
  ConnectToMonitor(program);

  // The last step of the download fails: the monitor may hold part of it.
  sim->AddHandler("A_M?", [](kovo::sim::MonitorState&, const kovo::sim::Command&) {
    // An answer that cannot be parsed makes the download's last step, the A_M? query, fail.
    return std::optional<std::string>("garbage");
  });
  sim->ClearLines();
  EXPECT_FALSE(transfer->DownloadSettings(sequence, true));
  ASSERT_TRUE(program.Instrument().isTebb());
  ASSERT_TRUE(KeyboardUnlocked());
  EXPECT_TRUE(Sent("SE L_U,U_METER"));
  // The memory switch is not sent after a failed download; the user sees the communication error
  // and then the notice that the download is incomplete.
  EXPECT_TRUE(LinesStarting("SE MEM,").empty());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Communication error", kDownloadIncomplete}));

  // With a valid answer the download completes, and "SE MEM,Y" follows; Received waits for it
  // because the monitor takes lines on its own thread.
  sim->AddHandler("A_M?", [](kovo::sim::MonitorState&, const kovo::sim::Command&) {
    return std::optional<std::string>("N");
  });
  messages.Clear();
  ASSERT_TRUE(transfer->DownloadSettings(sequence, true));
  EXPECT_TRUE(Received("SE MEM,Y"));
  EXPECT_EQ(Shown(), std::vector<std::string>{kSettingsDownloaded});
}

TEST_F(OfflineSetupTest, ACancelIsNoCommunicationError) {
  LoadMemory("memory.txt");
  PrepareTask("Cancelled");
  ASSERT_TRUE(obs->Connect(false));
  // The reply to the line waits until the user has cancelled, so the cancel
  // comes while the service runs. The monitor's thread may outlive the test.
  auto released = std::make_shared<std::atomic<bool>>(false);
  // This helper installs a handler that holds the reply to lines with the prefix until released or
  // kPatienceMs pass. It also installs a progress hook that cancels on its first call and then
  // releases. The flag is a shared_ptr captured by value, so a handler still running after the
  // test keeps a live flag.
  auto holdUntilCancelled = [&](const std::string& prefix, const std::string& reply) {
    *released = false;
    sim->AddHandler(prefix, [released, reply](kovo::sim::MonitorState&, const kovo::sim::Command&) {
      for (int waited = 0; !*released && waited < kPatienceMs; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return std::optional<std::string>(reply);
    });
    dialogs->onProgress = [released](COProgress* progress) {
      // Once released, later progress calls do nothing, so the cancel happens once.
      if (*released) return;
      progress->OnCancel();
      *released = true;
    };
  };
  // A download cancelled part-way may have left part of it in the monitor.
  holdUntilCancelled("A_M?", "N");
  // Unlike the failed download, a cancel adds no "Communication error", only the notice that the
  // download is incomplete.
  EXPECT_FALSE(transfer->DownloadSettings(sequence, false));
  ASSERT_TRUE(KeyboardUnlocked());
  EXPECT_EQ(Shown(), std::vector<std::string>{kDownloadIncomplete});

  // The set-up upload cancelled: the upload stops, nothing to report.
  messages.Clear();
  // T_L is one of the set-up queries, so the cancel lands during the set-up read, before any
  // measurement is uploaded; all 36 records stay in memory.
  holdUntilCancelled("O_M? T_L", " 2.5");
  EXPECT_EQ(transfer->UploadToNewTask("Never mind"), COUpDownload::UploadEnd::notStarted);
  ASSERT_TRUE(KeyboardUnlocked());
  EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
  EXPECT_EQ(memory.RecordCount(), 36u);
}

// Each case checks the first broken rule and the filter it names. filter starts at 99 so that the
// -1 cases show it is written even when no rule breaks. The gas monitor takes one alarm per filter
// on filters 0 to 4. The leak detector takes two per filter, including filter 5, but not filter 6.
TEST_F(OfflineSetupTest, AlarmsPerFilterOfEachModel) {
  auto alarms = [&](std::initializer_list<int> filters) {
    std::vector<COAlarm> list;
    for (int f : filters) {
      COAlarm a(*context);
      a.SetFilter(static_cast<unsigned char>(f));
      list.push_back(a);
    }
    return list;
  };
  struct Case {
    std::initializer_list<int> filters;
    bool leakDetector;
    AlarmRuleBreak rule;
    int filter;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4}, false, AlarmRuleBreak::none, -1},
      {{0, 1, 1}, false, AlarmRuleBreak::secondOnFilter, 1},
      // An older task's water-vapour alarm: no mark of the gas monitor is read past.
      {{0, 5}, false, AlarmRuleBreak::filterNotOffered, 5},
      {{1, 1, 5, 5}, true, AlarmRuleBreak::none, -1},
      {{2, 1, 2, 2}, true, AlarmRuleBreak::thirdOnFilter, 2},
      {{6}, true, AlarmRuleBreak::filterNotOffered, 6},
  };
  for (const Case& c : cases) {
    int filter = 99;
    EXPECT_EQ(CheckAlarmsForMonitor(alarms(c.filters), c.leakDetector, &filter), c.rule) << c.leakDetector;
    EXPECT_EQ(filter, c.filter);
  }
  // Only the message for filters not offered names the gas.
  EXPECT_EQ(AlarmRuleMessage(AlarmRuleBreak::secondOnFilter, "CH4"),
            "Only one alarm per filter can be triggered in Gas Monitor");
  EXPECT_EQ(AlarmRuleMessage(AlarmRuleBreak::thirdOnFilter, "CH4"), kTwoAlarmsPerFilter);
  EXPECT_EQ(AlarmRuleMessage(AlarmRuleBreak::filterNotOffered, "Water Vapour"),
            "An alarm on Water Vapour cannot be triggered in this Gas Monitor: remove it from the list");
}

TEST_F(OfflineSetupTest, LimitsGoToTheMonitorInMilligramsWhateverTheDisplayUnit) {
  PrepareTask("Limits");
  sequence.SetActiveBank(0, 0);
  COAlarm a(*context);
  a.SetFilter(0);
  // 100 mg/m³ of CO2 at the normalisation temperature.
  a.SetStoredLimit(COConcUnit(COConcUnit::mg_m3).Convert(COConcUnit(COConcUnit::ppm), 100.0f, 44.01f, 20.0f, 101.33f));
  sequence.GetAlarms().push_back(a);
  // The normalisation temperature is 20 °C expressed in each unit, e.g. 293.15 K or 68 °F. Limit 1
  // stays at 99.995 each time, so the conversion reads that temperature in its own unit. Limit 2
  // stays invalid because no alarm is set on it.
  for (int unit : {COTempUnit::celsius, COTempUnit::kelvin, COTempUnit::fahrenheit}) {
    setup->SetTempUnit(static_cast<unsigned char>(unit));
    setup->SetNormTemp(static_cast<float>(COTempUnit(COTempUnit::celsius).Convert(COTempUnit(unit), 20.0f)));
    MonitorSetup record;
    GetOfflineMonitorSetup(sequence, record);
    EXPECT_NEAR(record.GetFilter(0).m_alarmLimit1, 99.995f, 0.002f) << unit;
    EXPECT_FALSE(record.GetFilter(0).m_alarmLimit2.IsValid());
  }
}

TEST_F(OfflineSetupTest, TaskKeepsThePrototypesStartTime) {
  PrepareTask("Placeholder start");
  sequence.Close();
  // Close then Load reads the sequence back from the task's database, so the start time checked is
  // the stored one.
  sequence.Load();
  EXPECT_EQ(sequence.GetStartTime(), platform::CTime(1997, 1, 1, 0, 0, 0));
}

TEST_F(OfflineSetupTest, OpeningWithoutAStoredConfigurationKeepsTheLinkOpen) {
  // Without a stored bank set Initialise fails, its last message names the missing configuration,
  // and the link stays open.
  EXPECT_FALSE(transfer->Initialise());
  const auto texts = Shown();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), platform::LoadString(IDS_NO_STORED_CONFIGURATION));
  EXPECT_TRUE(obs->GetDevice().IsOpen());
}

TEST_F(OfflineSetupTest, OpeningWithAStoredConfigurationOffersItsFiltersAndClosesTheLink) {
  // The filters and banks stored at a filter-info upload, for this monitor's
  // serial.
  ASSERT_TRUE(obs->Connect(false));
  MonitorSetup stored = obs->GetDevice().GetSetup();
  {
    // Saves the current bank set built from the monitor's own set-up, under its serial.
    CORecBankSet sets(*context);
    sets.SetSetup(stored);
    sets.SaveSet(CORecBankSet::kCurrent, "Current banks");
    sets.CloseWithDatabase();
  }
  obs->Disconnect();
  // As a fresh run has it: the identity, no filter known.
  MonitorSetup fresh = obs->GetDevice().GetSetup();
  // Every filter is reset, so the gas names the sequence gets below can only come from the stored
  // set.
  for (FilterInfo& f : fresh.m_filters) f = FilterInfo();
  obs->GetDevice().SetSetup(fresh);

  // Initialise offers the stored filters and closes the link, with no message.
  ASSERT_TRUE(transfer->Initialise());
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(obs->GetDevice().IsOpen());
  EXPECT_TRUE(KeyboardUnlocked());
  for (int f : {0, 1, 2}) EXPECT_TRUE(sequence.IsGasDefined(f)) << f;
  EXPECT_EQ(sequence.GetGasName(1), "CH4");
  // No named bank: no filter there.
  EXPECT_FALSE(sequence.IsGasDefined(3));
}

TEST_F(OfflineSetupTest, ActiveBankDifferentFromTheTaskRefusesTheUpload) {
  LoadMemory("memory.txt");
  const std::string task = PrepareTask("Banks");
  // The task's filter 0 is set to bank 1, which goes out as bank 2, and locked, then saved and
  // closed. UploadToExistingTask reads the task from its database and refuses it.
  sequence.SetActiveBank(0, 1);
  sequence.SetFilterLocked(0, true);
  sequence.Save();
  sequence.Close();
  EXPECT_EQ(transfer->UploadToExistingTask(task, "Banks"), COUpDownload::UploadEnd::notStarted);
  // Whatever went to the monitor has reached it.
  ASSERT_TRUE(KeyboardUnlocked());
  const auto texts = Shown();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), platform::LoadString(IDS_ACTIVE_BANK_DIFFERS));
  // All 36 records remain, and the monitor's memory was not sent "RESET_SY PART".
  EXPECT_EQ(memory.RecordCount(), 36u);
  EXPECT_FALSE(Sent("RESET_SY PART"));
  EXPECT_TRUE(KeyboardUnlocked());
}

}  // namespace
}  // namespace kovo::test
