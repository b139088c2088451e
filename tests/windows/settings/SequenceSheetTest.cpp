// The sequence settings sheet and its Sampling and Gas pages, driven through
// their controls against a real task database.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <filesystem>

#include "COGenSub.h"
#include "CORecBankSet.h"
#include "DBFiles.h"
#include "DefaultDialog.h"
#include "db/Database.h"
#include "TaskRecords.h"
#include <cstdio>
#include "MonitorAccess.h"
#include "ModalWatch.h"
#include "SettingsFixture.h"
#include "ClaimElsewhere.h"

namespace kovo::test {
namespace {

using P = COSamplingPage;

// Each case opens a fresh sheet, so a refused entry never carries into the next case. An accepted
// entry closes the sheet and reaches the task, so the checks after the loop see the last valid
// value of each field.
TEST_F(SettingsTest, TheSamplingPageRefusesEachEntryOutsideItsRangeWithItsMessage) {
  const struct {
    int id;
    std::string text;
    Texts shown;
  } cases[] = {
      {P::kInterval, "0", {"Please enter a number between 1 and 60"}},
      {P::kInterval, "61", {"Please enter a number between 1 and 60"}},
      {P::kInterval, "60", {}},
      {P::kChamber, "1", {"Please enter a number between 2 and 60"}},
      {P::kChamber, "2", {}},
      {P::kTube, "1", {"Please enter a tube flushing time between 3 and 120, or 0 for no flushing"}},
      {P::kTube, "2", {"Please enter a tube flushing time between 3 and 120, or 0 for no flushing"}},
      {P::kTube, "0", {}},
      {P::kTube, "121", {"Please enter a tube flushing time between 3 and 120, or 0 for no flushing"}},
      {P::kTubeLength, "99.6", {"Please enter a valid float between 0.00 and 99.00"}},
      {P::kTubeLength, "abc", {"Please enter a valid float"}},
      {P::kAverage, "00:05", {"Please enter an interval between 00:10 and 12:00"}},
      {P::kAverage, "12:01", {"Please enter an interval between 00:10 and 12:00"}},
      {P::kAverage, "5", {"Please enter a valid interval (HH:MM)"}},
      {P::kAverage, "12:00", {}},
      {P::kPressure, "49.99", {"Please enter a valid float between 50.00 and 150.00"}},
      {P::kPressure, "150", {}},
  };
  for (const auto& c : cases) {
    // A new sheet per case, because an accepted case has closed the previous one.
    auto sheet = Open();
    sheet->SamplingPage().SetDlgItemText(c.id, c.text);
    messages.Clear();
    // OK validates the Sampling page. A refused entry shows its message and keeps the sheet open;
    // otherwise the sheet closes.
    sheet->accept();
    EXPECT_EQ(messages.Texts(), c.shown) << c.id << " " << c.text;
    // The sheet being still visible is how a refusal shows; an empty expected message means it
    // must have closed.
    EXPECT_EQ(sheet->isVisible(), !c.shown.empty()) << c.id << " " << c.text;
  }
  // The valid entries of the table reached the task.
  auto stored = Stored();
  EXPECT_EQ(stored->GetSampleInterval(), 60);
  EXPECT_EQ(stored->GetChamberTime(), 2);
  EXPECT_EQ(stored->GetTubeTime(), 0);
  // The accepted "12:00" comes back as 720, that is 12 × 60 minutes.
  EXPECT_EQ(stored->GetRollingAvg(), 720);
  EXPECT_FLOAT_EQ(stored->GetAirPres(), 150.0f);
}

// With feet as the length unit, the range and the stored value follow that unit. 12.6 is stored
// whole as 13. 325 lies just past the limit but is taken and clamped to 324.9. 326 is refused with
// the limit shown in feet.
TEST_F(SettingsTest, TheTubeLengthIsStoredWholeAndClampedInFeet) {
  setup->SetLengthUnit(COLengUnit::foot);
  const struct {
    std::string text;
    Texts shown;
    float stored;
  } cases[] = {
      {"12.6", {}, 13.0f},
      {"325", {}, 324.9f},
      {"326", {"Please enter a valid float between 0.00 and 324.90"}, 0.0f},
  };
  for (const auto& c : cases) {
    auto sheet = Open();
    sheet->SamplingPage().SetDlgItemText(P::kTubeLength, c.text);
    messages.Clear();
    sheet->accept();
    EXPECT_EQ(messages.Texts(), c.shown) << c.text;
    if (c.shown.empty()) {
      // A near comparison, because the stored length is a float that has gone through rounding and
      // the unit.
      EXPECT_NEAR(sequence.GetTubeLength(), c.stored, 0.01f) << c.text;
    }
  }
}

// Tube times 1 and 2 are refused by validation, so the spin goes straight from 0 to 3 and back
// down from 3 to 0.
TEST_F(SettingsTest, TheTubeTimeSpinSkipsTheRefusedTimes) {
  auto sheet = Open();
  CONumEdit& tube = sheet->SamplingPage().TubeTimeEdit();
  tube.SetValue(0);
  tube.SpinUp();
  EXPECT_EQ(tube.GetWindowText(), "3");
  tube.SpinDown();
  EXPECT_EQ(tube.GetWindowText(), "0");
}

TEST_F(SettingsTest, CancelLeavesTheSequenceAndTheTaskAsTheyWere) {
  {
    auto sheet = Open();
    sheet->SamplingPage().SetDlgItemText(P::kInterval, "42");
    // Leaving the page commits the entry into the sheet's edited copy, not into the fixture's
    // sequence.
    ASSERT_TRUE(sheet->SetActivePage(1));  // the page change takes the entry
    EXPECT_EQ(sheet->EditedSequence().GetSampleInterval(), 42);
    // Cancel discards the edited copy.
    sheet->reject();
  }
  // The sequence keeps the interval it had before the sheet opened.
  EXPECT_EQ(sequence.GetSampleInterval(), 5);
  // A later save writes nothing the user cancelled.
  sequence.Save();
  EXPECT_EQ(Stored()->GetSampleInterval(), 5);
}

TEST_F(SettingsTest, OkStoresEveryPageInTheTask) {
  auto sheet = Open();
  COSamplingPage& sampling = sheet->SamplingPage();
  sampling.SetDlgItemText(P::kInterval, "7");
  // kFixed reads back as GetModeFlag2.
  Check(sampling, P::kFixed, true);
  Check(sampling, P::kWater, true);
  sampling.SetDlgItemText(P::kPressure, "99.5");
  ASSERT_TRUE(sheet->SetActivePage(1));
  COFilterPage& gas = sheet->FilterPage();
  // The bank is chosen by its text, so the test does not depend on the box's item order.
  gas.BankBox(0)->setCurrentIndex(gas.BankBox(0)->findText("SO2"));
  Check(gas, COFilterPage::kCheckA, true);
  // Checks A and W map to filters 0 and 5 in the stored task.
  Check(gas, COFilterPage::kCheckW, true);
  gas.ModeBox()->setCurrentIndex(3);
  // The integration-time box index is stored as the code itself (6 here), because each time sits
  // at the index of its code.
  gas.SitBox(1)->setCurrentIndex(6);
  ASSERT_TRUE(sheet->SetActivePage(2));
  COAlarmPage& alarms = *sheet->AlarmPage();
  alarms.SetDlgItemText(COAlarmPage::kLimit, "25");
  alarms.SetDlgItemText(COAlarmPage::kAverage, "10");
  Check(alarms, COAlarmPage::kActionRelay2, true);
  // OnAddNew adds one alarm from the limit and averaging entered above, with relay 2 as its
  // action.
  alarms.OnAddNew();
  sheet->accept();
  EXPECT_EQ(messages.Texts(), Texts{});
  EXPECT_FALSE(sheet->isVisible());

  auto stored = Stored();
  EXPECT_EQ(stored->GetSampleInterval(), 7);
  EXPECT_TRUE(stored->GetModeFlag2());
  EXPECT_TRUE(stored->GetWaterCompensation());
  EXPECT_NEAR(stored->GetAirPres(), 99.5f, 0.001f);
  EXPECT_EQ(stored->GetActiveBank(0), 2);
  EXPECT_TRUE(stored->IsFilterActive(0));
  EXPECT_TRUE(stored->IsFilterActive(5));
  EXPECT_EQ(stored->GetMeasTimeMode(), 3);
  EXPECT_EQ(stored->GetMeasTime(1), 6);
  ASSERT_EQ(stored->GetAlarmCount(), 1);
  EXPECT_NEAR(stored->GetAlarm(0).GetStoredLimit(), 25.0f, 0.001f);
  EXPECT_TRUE(stored->GetAlarm(0).GetActionRelay2());
  EXPECT_FALSE(stored->GetAlarm(0).IsLimit2());
}

TEST_F(SettingsTest, AFilterWithoutBankKeepsNoBankAndReloadSkipsIt) {
  // A bank value of 255 leaves filter A with no bank, and the page must show that as no selection.
  sequence.SetActiveBank(0, 255);
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(1));
  COFilterPage& gas = sheet->FilterPage();
  // An index of -1 means no item is selected; the box still offers the two known banks.
  EXPECT_EQ(gas.BankBox(0)->currentIndex(), -1);
  EXPECT_EQ(gas.BankBox(0)->count(), 2);
  EXPECT_EQ(gas.BankBox(1)->currentText().toStdString(), "CH4");
  // Filter C has no bank: neither its box nor its name shows, its time is off.
  EXPECT_FALSE(IsShown(gas, COFilterPage::kCheckC));
  // kGasName1 + 2 is filter C's gas name, the name ids running one per filter from A.
  EXPECT_FALSE(IsShown(gas, COFilterPage::kGasName1 + 2));
  EXPECT_FALSE(IsEnabled(gas, COFilterPage::kSitC));

  // The upload brings another bank for B; A's bank stays none.
  monitor.uploaded = monitor.setup;
  SetBank(monitor.uploaded, 1, 3, "N2O", 44.01f);
  // Reload uploads once and stores the result as the current bank set for the monitor's serial.
  gas.OnReloadFilterInfo();
  EXPECT_EQ(monitor.uploads, 1);
  EXPECT_EQ(gas.BankBox(1)->count(), 2);
  CORecBankSet sets(*context);
  const int current = sets.FindSet(CORecBankSet::kCurrent, "SN1001");
  ASSERT_GE(current, 0);
  MonitorSetup loaded;
  // The stored current set holds the uploaded N2O bank.
  ASSERT_TRUE(sets.LoadSet(current, loaded));
  EXPECT_EQ(loaded.GetFilter(1).GetBank(3).GetGasName().ToString(), "N2O");
  // The bank set is closed with its database before OK, so the sheet's save does not meet it still
  // open.
  sets.CloseWithDatabase();

  sheet->accept();
  // Neither the reload nor OK gives filter A a bank: 255 stays in the sequence and in the stored
  // task.
  EXPECT_EQ(sequence.GetActiveBank(0), 255);
  EXPECT_EQ(Stored()->GetActiveBank(0), 255);
}

TEST_F(SettingsTest, TheIntegrationTimesOfEachFilterShowOnlyInTheAdvancedMode) {
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(1));
  COFilterPage& gas = sheet->FilterPage();
  // Mode index 1 hides the per-filter integration times; index 3 shows them for every filter
  // except C, which has no bank.
  gas.ModeBox()->setCurrentIndex(1);
  EXPECT_FALSE(IsShown(gas, COFilterPage::kSitA));
  EXPECT_FALSE(IsShown(gas, COFilterPage::kSitW));
  gas.ModeBox()->setCurrentIndex(3);
  EXPECT_TRUE(IsShown(gas, COFilterPage::kSitA));
  EXPECT_TRUE(IsShown(gas, COFilterPage::kSitB));
  EXPECT_FALSE(IsShown(gas, COFilterPage::kSitC));
  EXPECT_TRUE(IsShown(gas, COFilterPage::kSitW));
  // Each time stands at the index of its code.
  QStringList times;
  // Filter W's box (index 5) lists every time in code order.
  for (int i = 0; i < gas.SitBox(5)->count(); ++i) times << gas.SitBox(5)->itemText(i);
  EXPECT_EQ(times.join(", ").toStdString(), "0.5 s, 1 s, 2 s, 5 s, 10 s, 20 s, 50 s");
}

TEST_F(SettingsTest, ViewOnlyWritesNothingBackAndLeavesOutTheAlarmsOfARecording) {
  // A sequence with the reserved flag set opens view-only, without the alarm page and with two
  // pages only.
  sequence.SetReservedFlag(true);
  auto sheet = Open(true);
  EXPECT_EQ(sheet->GetPageCount(), 2);
  EXPECT_EQ(sheet->AlarmPage(), nullptr);
  EXPECT_TRUE(sheet->GetDlgItem(COSequenceSheet::ID_DEFAULT)->isHidden());
  COSamplingPage& sampling = sheet->SamplingPage();
  EXPECT_FALSE(IsEnabled(sampling, P::kInterval));
  EXPECT_FALSE(IsEnabled(sampling, P::kPressure));
  EXPECT_FALSE(IsShown(sampling, P::kDisplayGroup));
  ASSERT_TRUE(sheet->SetActivePage(1));
  COFilterPage& gas = sheet->FilterPage();
  EXPECT_FALSE(IsEnabled(gas, COFilterPage::kReload));
  // Changes made in view-only mode are accepted by OK but never written back: bank 0 and filter B
  // stay as they were.
  gas.BankBox(0)->setCurrentIndex(1);
  Check(gas, COFilterPage::kCheckB, true);
  sheet->accept();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sequence.GetActiveBank(0), 0);
  EXPECT_FALSE(sequence.IsFilterActive(1));
}

TEST_F(SettingsTest, WhileMeasuringOnlyTheAirPressureIsEditedAndNothingIsWritten) {
  // With the measurement active, only the air pressure stays editable and the Default button is
  // hidden.
  monitor.state = MeasState::active;
  auto sheet = Open();
  EXPECT_TRUE(sheet->GetDlgItem(COSequenceSheet::ID_DEFAULT)->isHidden());
  COSamplingPage& sampling = sheet->SamplingPage();
  EXPECT_FALSE(IsEnabled(sampling, P::kInterval));
  EXPECT_FALSE(IsEnabled(sampling, P::kTube));
  EXPECT_TRUE(IsEnabled(sampling, P::kPressure));
  sampling.SetDlgItemText(P::kPressure, "120");
  // The measurement moves on while the sheet is open.
  sequence.SetStop(platform::CTime(2026, 12, 11, 1, 0, 0), 77);
  sheet->accept();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FLOAT_EQ(sequence.GetAirPres(), 120.0f);
  EXPECT_EQ(sequence.GetStopNum(), 77);
  // The stored task row keeps its earlier pressure, because nothing is written while measuring.
  EXPECT_FLOAT_EQ(Stored()->GetAirPres(), 101.0f);
}

TEST_F(SettingsTest, TheSheetReopensOnTheLastPageUntilAnotherTaskOpens) {
  {
    auto sheet = Open();
    ASSERT_TRUE(sheet->SetActivePage(1));
    sheet->reject();
  }
  // The sheet reopens on the page it was left on.
  EXPECT_EQ(Open()->GetActiveIndex(), 1);
  genSub.Attach(&pageStatus);
  // A database-changed notification sent through genSub to pageStatus resets the remembered page.
  // Detaching afterwards keeps later tests from notifying it.
  genSub.Notify(eDBChanged);
  genSub.Detach(&pageStatus);
  EXPECT_EQ(Open()->GetActiveIndex(), 0);
}

TEST_F(SettingsTest, AWrongEntryKeepsTheSheetOnItsPage) {
  auto sheet = Open();
  sheet->SamplingPage().SetDlgItemText(P::kChamber, "1");
  // Changing page validates the current page, so a refused entry blocks the change and shows its
  // message.
  EXPECT_FALSE(sheet->SetActivePage(1));
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  EXPECT_EQ(messages.Texts(), Texts{"Please enter a number between 2 and 60"});
}


TEST_F(SettingsTest, AFailedSaveIsShownAndLeavesTheSequenceAsTheTaskHasIt) {
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(2));
  // An alarm is added so that the save must write to the Alarm table.
  sheet->AlarmPage()->SetDlgItemText(COAlarmPage::kAverage, "10");
  sheet->AlarmPage()->OnAddNew();
  {
    platform::CDatabase db;
    ASSERT_TRUE(db.Open(dbfiles::ConnectString(setup->GetDatabaseName())));
    // The table is dropped through a separate connection, closed before OK, so the sheet's save
    // fails inside the database.
    db.ExecuteSQL("DROP TABLE [Alarm]");
    db.Close();
  }
  sheet->accept();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_TRUE(sheet->isVisible());
  // After the failed save, the sequence shows no alarm, just as the task has none.
  EXPECT_EQ(sequence.GetAlarmCount(), 0);
}

// Another program measuring into the task would write its own settings
// over these, or check alarms other than those stored: OK is refused,
// naming the task, and the sheet keeps the edit until the task is free.
TEST_F(SettingsTest, OkIsRefusedWhileAnotherProgramMeasuresIntoTheTaskAndKeepsTheEdit) {
  const std::string file = setup->DataFile(setup->GetDatabaseName());
  // The task's rows are captured so that each refused OK can be shown to have written nothing.
  const std::string before = TaskRows(file);
  auto sheet = Open();
  sheet->SamplingPage().SetDlgItemText(P::kInterval, "42");
  ASSERT_TRUE(sheet->SetActivePage(2));
  sheet->AlarmPage()->SetDlgItemText(COAlarmPage::kAverage, "10");
  sheet->AlarmPage()->OnAddNew();
  // Each case from RunClaimRefusals takes its own hold on the task and names the message that OK
  // must show.
  for (const auto& c : RunClaimRefusals(file, "Settings")) {
    SCOPED_TRACE(c.what);
    {
      const auto holder = c.hold();
      // A case may give no holder. When it gives one, the claim must really be held, or the case
      // would prove nothing.
      ASSERT_TRUE(!holder || holder->Held()) << holder->Why();
      messages.Clear();
      sheet->accept();
      EXPECT_EQ(messages.Texts(), Texts{c.shown});
      EXPECT_TRUE(sheet->isVisible());
      EXPECT_EQ(sequence.GetSampleInterval(), 5);
      EXPECT_EQ(sequence.GetAlarmCount(), 0);
      EXPECT_EQ(TaskRows(file), before);
    }
    // The run lock file is removed after each case, so the next case and the final OK start with
    // the task free.
    std::filesystem::remove_all(platform::db::FileClaim::RunLockFile(file));
  }
  // Free again, the same OK stores the edit.
  messages.Clear();
  // The same sheet, with its edit kept through every refusal, now stores it.
  sheet->accept();
  EXPECT_EQ(messages.Texts(), Texts{});
  EXPECT_FALSE(sheet->isVisible());
  auto stored = Stored();
  EXPECT_EQ(stored->GetSampleInterval(), 42);
  EXPECT_EQ(stored->GetAlarmCount(), 1);
}

// A run of another program's since the task was opened here left a newer
// row: these settings belong to a row that is no longer the task's own.
TEST_F(SettingsTest, OkAfterAnotherProgramMeasuredIntoTheTaskAsksForItAgain) {
  const std::string file = setup->DataFile(setup->GetDatabaseName());
  {
    // Another sequence loaded on the same task writes a newer row with NewSequence, so the row
    // this sheet was opened on is no longer the task's newest.
    COSequence other(*context);
    ASSERT_TRUE(other.Load());
    other.NewSequence();
    other.Close();
  }
  // The rows are captured after the other program's row exists, so the check below shows that the
  // refused OK added nothing.
  const std::string before = TaskRows(file);
  auto sheet = Open();
  sheet->SamplingPage().SetDlgItemText(P::kInterval, "42");
  sheet->accept();
  EXPECT_EQ(messages.Texts(), Texts{"Another program has measured into the task Settings since it was opened here.\n"
                                    "Please open the task again to measure or upload into it or to change its "
                                    "settings."});
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sequence.GetSampleInterval(), 5);
  EXPECT_EQ(TaskRows(file), before);
}

// A paused run of this program's holds the task's run claim: the sheet
// writes under it rather than taking it again.
TEST_F(SettingsTest, OkWhileThisProgramsRunIsPausedStoresUnderThatRunsClaim) {
  // This program already holds the run claim, as a paused run would. OK must write under it and
  // must not try to take it a second time.
  auto run = platform::db::FileClaim::Take(setup->DataFile(setup->GetDatabaseName()),
                                           platform::db::FileClaim::Kind::Run);
  ASSERT_TRUE(run);
  monitor.state = MeasState::restartStopped;
  auto sheet = Open();
  sheet->SamplingPage().SetDlgItemText(P::kPressure, "120");
  sheet->accept();
  EXPECT_EQ(messages.Texts(), Texts{});
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FLOAT_EQ(Stored()->GetAirPres(), 120.0f);
}

// The prototype's sampling settings.
struct Defaults {
  int interval;
  int chamber;
  float pressure;
};

class DefaultTest : public SettingsTest {
 protected:
  // The prototype's record is read into a scratch sequence, and the record is closed with its
  // database before returning. Each call therefore sees what is stored at that moment.
  Defaults Prototype() {
    COSequence defaults(*context);
    CORecSequence record(*context);
    record.SetTarget(&defaults, 1);
    record.Open();
    Defaults d{defaults.GetSampleInterval(), defaults.GetChamberTime(), defaults.GetAirPres()};
    record.CloseWithDatabase();
    return d;
  }
  // Runs "Default..." on the sheet with the choice given; OK, then Cancel
  // when the dialog is still open.
  void RunDefault(COSequenceSheet& sheet, int choice) {
    int presses = 0;
    // Only the Default dialog is answered. The first time, the radio button for the choice is
    // checked and OK is pressed: choice 0 checks kUseCurrent, any other choice checks
    // kLoadDefaults. Any later Default dialog is cancelled, so a sheet that opens it again cannot
    // hang the test.
    ModalWatch watch([&](platform::CDialog* dlg) {
      if (dlg->GetTemplateId() != CDefault::IDD) return;
      if (presses++ == 0) {
        qobject_cast<QRadioButton*>(dlg->GetDlgItem(choice == 0 ? CDefault::kUseCurrent : CDefault::kLoadDefaults))
            ->setChecked(true);
        dlg->accept();
      } else {
        dlg->reject();
      }
    });
    // OnDefault runs the dialog modally; the watch answers it while it is open.
    sheet.OnDefault();
  }
};

TEST_F(DefaultTest, OkWithoutAChoiceLoadsTheStoredDefaultsIntoTheSheetOnly) {
  const Defaults stored = Prototype();
  auto sheet = Open();
  sheet->SamplingPage().SetDlgItemText(P::kInterval, "33");
  ModalWatch watch([](platform::CDialog* dlg) {
    if (dlg->GetTemplateId() == CDefault::IDD) dlg->accept();
  });
  // OK is pressed with no radio button checked.
  sheet->OnDefault();
  EXPECT_EQ(sheet->SamplingPage().GetDlgItemText(P::kInterval), std::to_string(stored.interval));
  EXPECT_EQ(sheet->EditedSequence().GetChamberTime(), stored.chamber);
  // Loaded defaults reach only the sheet's edited copy; the task waits for the sheet's OK.
  EXPECT_EQ(sequence.GetSampleInterval(), 5);  // the task waits for OK
  sheet->reject();
  EXPECT_EQ(Stored()->GetSampleInterval(), 5);
}

TEST_F(DefaultTest, CheckedSettingsBecomeTheDefaultsOfTheNextTask) {
  auto sheet = Open();
  sheet->SamplingPage().SetDlgItemText(P::kInterval, "33");
  sheet->SamplingPage().SetDlgItemText(P::kChamber, "44");
  RunDefault(*sheet, CDefault::kStoreAsDefault);
  EXPECT_EQ(messages.Texts(), Texts{});
  // Storing as defaults writes to the prototype at once, before the sheet closes, and the sheet is
  // then cancelled.
  EXPECT_EQ(Prototype().interval, 33);
  EXPECT_EQ(Prototype().chamber, 44);
  sheet->reject();
  EXPECT_EQ(Stored()->GetSampleInterval(), 5);
  sequence.Close();
  NewTask("Next");
  // The next new task starts from the stored defaults.
  EXPECT_EQ(sequence.GetSampleInterval(), 33);
}

TEST_F(DefaultTest, UncheckedSettingsNeverBecomeTheDefaults) {
  const Defaults before = Prototype();
  auto sheet = Open();
  sheet->SamplingPage().SetDlgItemText(P::kChamber, "1");
  sheet->SamplingPage().SetDlgItemText(P::kInterval, "33");
  RunDefault(*sheet, CDefault::kStoreAsDefault);
  // Storing validates first, so an invalid chamber time stops the prototype from changing.
  EXPECT_EQ(messages.Texts(), Texts{"Please enter a number between 2 and 60"});
  EXPECT_EQ(Prototype().chamber, before.chamber);
  EXPECT_EQ(Prototype().interval, before.interval);
  // Loading the defaults needs no valid entry.
  messages.Clear();
  RunDefault(*sheet, CDefault::kLoadDefault);
  EXPECT_EQ(messages.Texts(), Texts{});
  EXPECT_EQ(sheet->SamplingPage().GetDlgItemText(P::kChamber), std::to_string(before.chamber));
  // A wrong interval is told first; the defaults come all the same.
  sheet->SamplingPage().SetDlgItemText(P::kInterval, "0");
  RunDefault(*sheet, CDefault::kLoadDefault);
  EXPECT_EQ(messages.Texts(), Texts{"Please enter a number between 1 and 60"});
  EXPECT_EQ(sheet->SamplingPage().GetDlgItemText(P::kInterval), std::to_string(before.interval));
}

TEST_F(DefaultTest, ADatabaseErrorIsShownAndChangesNothing) {
  auto sheet = Open();
  sheet->SamplingPage().SetDlgItemText(P::kInterval, "33");
  const std::string prototype = setup->GetProgramFolder() + "prototyp/MEAS.db";
  // Moving the prototype database away makes opening it fail. It is moved back right after the
  // run, before any assertion can end the test and leave it missing.
  ASSERT_EQ(std::rename(prototype.c_str(), (prototype + ".away").c_str()), 0);
  RunDefault(*sheet, CDefault::kLoadDefault);
  ASSERT_EQ(std::rename((prototype + ".away").c_str(), prototype.c_str()), 0);
  // The database's own message.
  ASSERT_EQ(messages.Texts().size(), 1u);
  // An rfind at position 0 tests whether the message starts with the database's open-failure text.
  EXPECT_EQ(messages.Texts()[0].rfind("Unable to open data source TARNIC:MEAS", 0), 0u);
  EXPECT_EQ(sheet->EditedSequence().GetSampleInterval(), 33);
  // After the failure, the sheet keeps the user's 33 and the task keeps its 5.
  EXPECT_EQ(sequence.GetSampleInterval(), 5);
}

}  // namespace
}  // namespace kovo::test
