// The calibration sequence settings sheet offscreen against a calibration
// task and the simulated monitor: the calibration type page, the gas and bank
// page, the calibration sampling page and "Default...".
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <QLineEdit>

#include "COCaliMeasObs.h"
#include "ClaimElsewhere.h"
#include "CaliFilterPage.h"
#include "CaliSettings.h"
#include "CaliUiFixture.h"
#include "CalibrationTypePage.h"
#include "DialogFixture.h"
#include "ModalWatch.h"

namespace kovo::test {
namespace {

using calibration::CCalibrationType;
using calibration::COCaliSettings;
using calibration::COFilterPage;
using T = CCalibrationType;

class CaliSettingsTest : public CaliUiTest {
 protected:
  // Shown, so that isVisible after accept or reject tells whether the sheet closed. The unique_ptr
  // destroys the sheet at the end of its scope, so each block opens a new one.
  std::unique_ptr<COCaliSettings> Open(bool readOnly = false) {
    auto sheet = std::make_unique<COCaliSettings>(ctx, caliSequence, readOnly);
    sheet->show();
    return sheet;
  }
};

TEST_F(CaliSettingsTest, TheTypePageStoresTheModeOfEachChoice) {
  // High 100 and low 50 ppm are stored first, so the gas-span rows pass the concentration checks:
  // a nonzero high and a low below it.
  caliSequence.SetConcSpanHigh(COConcUnit::ppm, 100.0f);
  caliSequence.SetConcSpanLow(COConcUnit::ppm, 50.0f);
  caliSequence.Save();
  // bit0 and bit1 are the stored water-span and humidity-interference calculation flags. Humidity
  // with both boxes still stores the interference mode, with both flags set.
  const struct {
    int type;
    bool interference, waterSpan, twoPoint;
    int mode;
    bool bit0, bit1;
  } cases[] = {
      {T::kZeroPoint, false, false, false, COCaliSequence::modeZero, false, false},
      {T::kHumidity, false, true, false, COCaliSequence::modeHumiditySpan, true, false},
      {T::kHumidity, true, false, false, COCaliSequence::modeHumidityInterference, false, true},
      {T::kHumidity, true, true, false, COCaliSequence::modeHumidityInterference, true, true},
      {T::kGasSpan, false, false, false, COCaliSequence::modeSpan1P, false, false},
      {T::kGasSpan, false, false, true, COCaliSequence::modeSpan2P, false, false},
  };
  // Each row on a new sheet: accept must show nothing, close the sheet and store the mode and both
  // flags.
  for (const auto& c : cases) {
    auto sheet = Open();
    CCalibrationType& page = sheet->TypePage();
    Click(page, c.type);
    Click(page, T::kInterference, c.interference);
    Click(page, T::kWaterSpan, c.waterSpan);
    Click(page, T::kTwoPoint, c.twoPoint);
    sheet->accept();
    EXPECT_EQ(Shown(), Texts{}) << c.mode;
    EXPECT_FALSE(sheet->isVisible());
    auto stored = Stored();
    EXPECT_EQ(stored->CaliMode, c.mode);
    EXPECT_EQ(stored->GetCalcSpan(COCaliSequence::calcWaterSpan), c.bit0) << c.mode;
    EXPECT_EQ(stored->GetCalcSpan(COCaliSequence::calcHumidityInterference), c.bit1) << c.mode;
  }
  // Humidity with neither box is no calibration.
  auto sheet = Open();
  // Refused with a message and the sheet stays open, so nothing is stored.
  Click(sheet->TypePage(), T::kHumidity);
  Click(sheet->TypePage(), T::kInterference, false);
  Click(sheet->TypePage(), T::kWaterSpan, false);
  sheet->accept();
  EXPECT_EQ(Shown(), Texts{"Calibration type not valid"});
  EXPECT_TRUE(sheet->isVisible());
}

TEST_F(CaliSettingsTest, TheTypePageShowsTheControlsOfTheChosenType) {
  auto sheet = Open();
  CCalibrationType& page = sheet->TypePage();
  Click(page, T::kZeroPoint);
  EXPECT_FALSE(IsShown(page, T::kParameters));
  // Humidity's controls follow the water-span box: with it off only the interference box shows,
  // with it on the water concentration too.
  Click(page, T::kHumidity);
  Click(page, T::kWaterSpan, false);
  EXPECT_TRUE(IsShown(page, T::kInterference));
  EXPECT_FALSE(IsShown(page, T::kWaterConc));
  EXPECT_FALSE(IsShown(page, T::kFilter));
  Click(page, T::kWaterSpan, true);
  EXPECT_TRUE(IsShown(page, T::kWaterConc));
  // The spin buttons keep their own height whatever room the page has left.
  QApplication::processEvents();
  for (int spin : {T::kWaterConcSpin, T::kPressureSpin})
    EXPECT_EQ(page.GetDlgItem(spin)->height(), page.GetDlgItem(spin)->sizeHint().height()) << spin;
  // Gas span shows the filter box. A single point shows the high label; two points show the low
  // concentration and "measure high" in its place.
  Click(page, T::kGasSpan);
  Click(page, T::kTwoPoint, false);
  EXPECT_TRUE(IsShown(page, T::kFilter));
  EXPECT_TRUE(IsShown(page, T::kHighLabel));
  EXPECT_FALSE(IsShown(page, T::kLowConc));
  EXPECT_FALSE(IsShown(page, T::kInterference));
  Click(page, T::kTwoPoint, true);
  EXPECT_TRUE(IsShown(page, T::kLowConc));
  EXPECT_TRUE(IsShown(page, T::kMeasureHigh));
  EXPECT_FALSE(IsShown(page, T::kHighLabel));
  // The span filters are the filters with a gas, named as the sequence names them.
  ASSERT_EQ(page.FilterBox().count(), 5);
  // Each item names the filter letter and the gas, as the sequence names them.
  EXPECT_EQ(page.FilterBox().itemText(0).toStdString(), "A: CO2");
  Picture(*sheet, "calibration_settings_type");
}

TEST_F(CaliSettingsTest, TheTargetConcentrationsAreCheckedAndAChangeIsToldOnce) {
  // Stored in ppm, shown in mg/m³: the text shown is not the value stored.
  setup->SetGasConcUnit(COConcUnit::mg_m3);
  caliSequence.CaliMode = COCaliSequence::modeSpan1P;
  caliSequence.SetConcSpanHigh(COConcUnit::ppm, 100.0f);
  caliSequence.Save();
  const std::string changed =
      "The target Gas Concentration has been changed\n"
      "Please make a new Gas Span Calibration measurement for the new target Gas Concentration\n";
  {
    // Accepted unchanged: no warning.
    auto sheet = Open();
    sheet->accept();  // unchanged
    EXPECT_EQ(Shown(), Texts{});
  }
  {
    auto sheet = Open();
    // Zero is refused and the sheet stays open.
    sheet->TypePage().SetDlgItemText(T::kHighConc, "0");
    sheet->accept();
    EXPECT_EQ(Shown(), Texts{"The target Gas Concentration value of zero is invalid\n"
                             "Please enter another value for the target Gas Concentration"});
    EXPECT_TRUE(sheet->isVisible());
    messages.Clear();
    // Leaving the page with a new value tells of the change at once, with the program's caption.
    sheet->TypePage().SetDlgItemText(T::kHighConc, "250.5");
    ASSERT_TRUE(sheet->SetActivePage(1));
    EXPECT_EQ(Shown(), Texts{changed});
    EXPECT_EQ(messages.Messages()[0].caption, "Calibration");
    ASSERT_TRUE(sheet->SetActivePage(0));
    sheet->accept();  // the change was told
    // Still one text: the accept after the page change does not tell again.
    EXPECT_EQ(Shown(), Texts{changed});
  }
  // Given back in mg/m³ from the ppm stored, so compared to within 0.01.
  EXPECT_NEAR(Stored()->GetConcSpanHigh(COConcUnit::mg_m3), 250.5f, 0.01f);
  messages.Clear();
  // A new sheet compares against the stored 250.5, so accepting it again is no change and nothing
  // is told.
  auto sheet = Open();
  sheet->accept();
  EXPECT_EQ(Shown(), Texts{});
}

TEST_F(CaliSettingsTest, TheLowConcentrationIsComparedOnlyWithAnEarlierOne) {
  caliSequence.CaliMode = COCaliSequence::modeSpan2P;
  caliSequence.CaliTwoPoint = 1;
  caliSequence.SetConcSpanHigh(COConcUnit::ppm, 100.0f);
  caliSequence.SetConcSpanLow(COConcUnit::ppm, 0.0f);
  caliSequence.Save();
  {
    // No low concentration before: one above the high one is taken.
    auto sheet = Open();
    // 150 is above the high 100, yet taken, because the stored low was 0.
    sheet->TypePage().SetDlgItemText(T::kLowConc, "150");
    sheet->accept();
    EXPECT_EQ(Shown(), Texts{});
    EXPECT_FALSE(sheet->isVisible());
  }
  auto sheet = Open();
  // Now the earlier low is the stored 150, so 120, still above the high 100, is refused.
  sheet->TypePage().SetDlgItemText(T::kLowConc, "120");
  sheet->accept();
  EXPECT_EQ(Shown(), Texts{"The target Gas Low Concentration cannot greater or equal to the target Gas High "
                           "Concentration\nPlease correct the value of the target Gas Low Concentration\n"});
  EXPECT_TRUE(sheet->isVisible());
}

TEST_F(CaliSettingsTest, AChosenBankShowsItsNumberAndMolecularWeight) {
  // Gives filter B's third bank a gas name and a weight in the simulated monitor; the upload
  // brings them into the calibration task.
  sim->Modify([](kovo::sim::MonitorState& s) {
    s.params["F_B,3,G_N"] = "\"C2H6\"";
    s.params["F_B,3,G_W"] = " 3.007000E+01";
  });
  ASSERT_TRUE(cali->UploadFilterInfo());
  calibrator.GetBank(1).SetMW(17.5f);  // the working bank's own
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(1));
  COFilterPage& page = sheet->FilterPage();
  // The label is the bank number, the box index plus one: index 0 shows "1:", index 2 shows "3:".
  EXPECT_EQ(page.GetDlgItemText(COFilterPage::kBankNumberIds[1]), "1:");
  EXPECT_EQ(page.MwEdit(1).GetWindowText(), "17.50");
  page.GasBox(1).setCurrentIndex(2);
  page.OnSelchangeGas(1);
  EXPECT_EQ(page.GetDlgItemText(COFilterPage::kBankNumberIds[1]), "3:");
  // The monitor's weight for bank 3, shown with two decimals.
  EXPECT_EQ(page.MwEdit(1).GetWindowText(), "30.07");
  EXPECT_EQ(page.GasBox(1).currentText().toStdString(), "C2H6");
  page.GasBox(1).setCurrentIndex(0);
  page.OnSelchangeGas(1);
  // Back on the active bank, the working bank's 17.50 shows again, not the monitor's weight.
  EXPECT_EQ(page.MwEdit(1).GetWindowText(), "17.50");
  EXPECT_EQ(page.GetDlgItemText(COFilterPage::kInstalledIds[0]), "UA1312");
  Picture(*sheet, "calibration_settings_gas");
}

TEST_F(CaliSettingsTest, OnAnotherSequenceOnlyTheActiveSequencesBankShowsTheWorkingWeight) {
  sim->Modify([](kovo::sim::MonitorState& s) { s.params["F_B,3,G_W"] = " 3.007000E+01"; });
  ASSERT_TRUE(cali->UploadFilterInfo());
  calibrator.GetBank(1).SetMW(17.5f);  // the working bank of bank 1
  // A stored run that measured filter B with its bank 3.
  COCaliSequence other(caliSequence);
  // The copy's filter B uses bank 3 (index 2), while the working bank stays bank 1's.
  other.SetActiveBank(1, 2);
  COCaliSettings sheet(ctx, other, false);
  sheet.show();
  ASSERT_TRUE(sheet.SetActivePage(1));
  COFilterPage& page = sheet.FilterPage();
  // The sheet opens on bank 3 and shows the monitor's 30.07, not the working 17.50.
  EXPECT_EQ(page.MwEdit(1).GetWindowText(), "30.07");
  // Back and forth: each bank shows its own weight.
  for (const auto& [index, mw] : {std::pair<int, const char*>{0, "17.50"}, {2, "30.07"}}) {
    page.GasBox(1).setCurrentIndex(index);
    page.OnSelchangeGas(1);
    EXPECT_EQ(page.MwEdit(1).GetWindowText(), mw) << index;
  }
}

TEST_F(CaliSettingsTest, ASavedBankChangeTakesTheBankWithTheEditedNameAndWeightOnlyOnOk) {
  sim->Modify([](kovo::sim::MonitorState& s) {
    s.params["F_B,3,G_N"] = "\"C2H6\"";
    // Bank 3's record carries an offset of 0.25, so the bank taken on OK can be seen to come from
    // it.
    s.params["F_B,3,C_OF_F"] = " 2.500000E-01";
  });
  ASSERT_TRUE(cali->UploadFilterInfo());
  const BankInfo before = calibrator.GetBank(1);
  // Bank 3 of filter B, renamed and weighed anew.
  auto chooseBank = [](COCaliSettings& sheet) {
    ASSERT_TRUE(sheet.SetActivePage(1));
    COFilterPage& page = sheet.FilterPage();
    page.GasBox(1).setCurrentIndex(2);
    page.OnSelchangeGas(1);
    page.GasBox(1).setEditText("Ethane");
    page.MwEdit(1).SetWindowText("30.10");
  };
  {
    auto sheet = Open();
    chooseBank(*sheet);
    ASSERT_TRUE(sheet->SetActivePage(0));
    // Leaving the page already hands the edited bank to the page's working bank, before OK.
    EXPECT_EQ(sheet->FilterPage().WorkingBank(1).GetGasName().ToString(), "Ethane");
    sheet->reject();
  }
  // Cancel: neither the sequence nor the working bank changed.
  EXPECT_EQ(caliSequence.GetActiveBank(1), 0);
  EXPECT_EQ(calibrator.GetBank(1).GetGasName().ToString(), before.GetGasName().ToString());

  // Marks groups of bank 1 as calculated, so the bank change below can be seen to clear them.
  calibrator.MarkCalculated(1, 0x0F);
  auto sheet = Open();
  chooseBank(*sheet);
  sheet->accept();
  EXPECT_EQ(Shown(), Texts{});
  // The new bank is taken both in memory and in the stored sequence.
  EXPECT_EQ(caliSequence.GetActiveBank(1), 2);
  EXPECT_EQ(Stored()->GetActiveBank(1), 2);
  const BankInfo& working = calibrator.GetBank(1);
  EXPECT_EQ(working.GetGasName().ToString(), "Ethane");
  EXPECT_FLOAT_EQ(float(working.GetMW()), 30.1f);
  EXPECT_FLOAT_EQ(float(working.GetConcOffset()), 0.25f);  // the new bank's record
  // What was calculated for the bank before is not this bank's.
  EXPECT_EQ(calibrator.CalculatedGroups(1), 0u);
}

TEST_F(CaliSettingsTest, ReloadFilterInfoStoresTheMonitorsBanksAndTakesThemAtOnce) {
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(1));
  COFilterPage& page = sheet->FilterPage();
  sim->Modify([](kovo::sim::MonitorState& s) {
    // Changed after the sheet opened, so only the reload can bring the new name and weight.
    s.params["F_A,1,G_N"] = "\"C2H4\"";
    s.params["F_A,1,G_W"] = " 2.805000E+01";
  });
  page.OnReloadFilterInfo();
  EXPECT_EQ(page.GasBox(0).itemText(0).toStdString(), "C2H4");
  EXPECT_EQ(page.MwEdit(0).GetWindowText(), "28.05");
  // The reload reaches the calibrator's working bank and the stored current set, not only the
  // page.
  EXPECT_EQ(calibrator.GetBank(0).GetGasName().ToString(), "C2H4");
  MonitorSetup stored;
  ASSERT_TRUE(copies->LoadCurrentSet(serial, stored));
  EXPECT_EQ(stored.GetFilter(0).GetBank(0).GetGasName().ToString(), "C2H4");
  sheet->reject();
}

TEST_F(CaliSettingsTest, AMolecularWeightIsReadTheSameWayInEveryFilter) {
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(1));
  COFilterPage& page = sheet->FilterPage();
  // Filter E has no filter in the simulated monitor: its edit takes no keys.
  EXPECT_FALSE(page.MwEdit(4).isEnabled());
  for (int f = 0; f < 4; ++f) {
    messages.Clear();
    // "44", cursor at the end, then a comma typed as the decimal point.
    page.MwEdit(f).SetWindowText("44");
    page.MwEdit(f).end(false);
    TypeChar(&page.MwEdit(f), ',');
    EXPECT_EQ(Shown(), Texts{"Wrong decimal point in Mol Wgt!"}) << f;
    TypeChar(&page.MwEdit(f), '0');  // the same comma warns once
    EXPECT_EQ(Shown(), Texts{"Wrong decimal point in Mol Wgt!"}) << f;
    messages.Clear();
    // The text does not pass as a number, so leaving the page is refused.
    ASSERT_FALSE(sheet->SetActivePage(0)) << f;
    EXPECT_EQ(Shown(), Texts{"Please enter a number."}) << f;
    // Set back to a valid weight, so the next filter's page change is not held up by this one.
    page.MwEdit(f).SetWindowText("44.01");
  }
  messages.Clear();
  // Filter D's weight made invalid: OK is refused and its bank keeps a nonzero weight.
  page.MwEdit(3).SetWindowText("abc");
  sheet->accept();
  EXPECT_EQ(Shown(), Texts{"Please enter a number."});
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_NE(float(calibrator.GetBank(3).GetMW()), 0.0f);
}

TEST_F(CaliSettingsTest, AGasBoxWithoutSelectionStoresNoBank) {
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(1));
  COFilterPage& page = sheet->FilterPage();
  // Index -1 leaves the box with no selection; the change handler is then called on the page.
  page.GasBox(2).setCurrentIndex(-1);
  page.OnSelchangeGas(2);
  EXPECT_EQ(page.GetDlgItemText(COFilterPage::kBankNumberIds[2]), "");
  sheet->accept();
  EXPECT_EQ(Shown(), Texts{});
  EXPECT_EQ(caliSequence.GetActiveBank(2), COCaliSequence::kNoBank);
  // No bank, no gas: the filter is neither named by a bank nor measured.
  EXPECT_FALSE(caliSequence.IsGasDefined(2));
  // With no bank the name falls back to the filter letter and the installed filter.
  EXPECT_EQ(caliSequence.GetGasName(2), "C: UA0985");
  // The monitor setup built from the sequence leaves filter C inactive.
  MonitorSetup start = cali->GetMonitorSetup();
  caliSequence.GetMonitorSetup(start);
  EXPECT_EQ(start.GetFilter(2).m_active, 0);
}

TEST_F(CaliSettingsTest, AGasNameIsRefusedWhenTooLongOrUnfitForTheMonitor) {
  const struct {
    std::string name;
    Texts shown;
  } cases[] = {
      {std::string(30, 'x'), {"Gas name  too long (Max Length: 29)"}},
      {"N\"O", {"The gas name may not contain a double quote or a control character"}},
      {std::string(29, 'x'), {}},
  };
  for (const auto& c : cases) {
    auto sheet = Open();
    ASSERT_TRUE(sheet->SetActivePage(1));
    sheet->FilterPage().GasBox(0).setEditText(QString::fromStdString(c.name));
    messages.Clear();
    sheet->accept();
    EXPECT_EQ(Shown(), c.shown) << c.name;
    // The sheet stays open exactly when the name was refused.
    EXPECT_EQ(sheet->isVisible(), !c.shown.empty()) << c.name;
  }
  // Only the accepted 29-character name reached the working bank.
  EXPECT_EQ(calibrator.GetBank(0).GetGasName().ToString(), std::string(29, 'x'));
}

TEST_F(CaliSettingsTest, TheSamplingPageEditsOnlyTheFlushing) {
  caliSequence.FlushMode = 0;
  caliSequence.SetTubeLength(10.0f);
  caliSequence.ChamberTime = 10;
  caliSequence.TubeTime = 20;
  caliSequence.SetAirPres(100.0f);
  caliSequence.Save();
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(2));
  COSamplingPage& page = sheet->SamplingPage();
  // Only the flushing settings are on this page: the other groups are hidden and the pressure
  // cannot be edited.
  for (int id : {COSamplingPage::kSamplingGroup, COSamplingPage::kDisplayGroup, COSamplingPage::kCompensationGroup})
    EXPECT_FALSE(IsShown(page, id)) << id;
  EXPECT_FALSE(IsEnabled(page, COSamplingPage::kPressure));
  EXPECT_EQ(page.GetDlgItemText(COSamplingPage::kTubeLength), "10");
  // A fixed flush with a chamber time of 1 is outside 2 to 60 and refused.
  Click(page, COSamplingPage::kFixed);
  page.SetDlgItemText(COSamplingPage::kChamber, "1");
  sheet->accept();
  EXPECT_EQ(Shown(), Texts{"Please enter a number between 2 and 60"});
  messages.Clear();
  page.SetDlgItemText(COSamplingPage::kChamber, "30");
  page.SetDlgItemText(COSamplingPage::kTube, "45");
  page.SetDlgItemText(COSamplingPage::kTubeLength, "12");
  Picture(*sheet, "calibration_settings_sampling");
  // Accepted: flush mode 1 and the edited times and tube length are stored. The air pressure, not
  // editable here, stays 100.
  sheet->accept();
  EXPECT_EQ(Shown(), Texts{});
  auto stored = Stored();
  EXPECT_EQ(stored->FlushMode, 1);
  EXPECT_EQ(stored->ChamberTime, 30);
  EXPECT_EQ(stored->TubeTime, 45);
  EXPECT_FLOAT_EQ(stored->TubeLength, 12.0f);
  EXPECT_FLOAT_EQ(stored->AirPres, 100.0f);
}

// Saving the gas page locks the channels that the sequence's mode measured
// when the page opened, through the sheet's copy of the sequence; a
// cancelled sheet keeps the mask the sequence had.
TEST_F(CaliSettingsTest, TheGasPageLocksTheChannelsItsModeMeasures) {
  const struct {
    int mode;
    unsigned char cross;
    unsigned char locked;
  } cases[] = {
      {COCaliSequence::modeZero, 0, 0x3F},          // every filter's bank names a gas, and W
      {COCaliSequence::modeHumiditySpan, 0, 0x20},  // the water vapour only
      {COCaliSequence::modeSpan1P, 0, 0x22},        // the span filter B and W
      {COCaliSequence::modeSpan1P, 1, 0x3F},
  };
  for (const auto& c : cases) {
    caliSequence.CaliMode = static_cast<unsigned char>(c.mode);
    caliSequence.CaliCross = c.cross;
    caliSequence.SpanFilter = 1;
    // A start mask of filter A only, 0x01, differs from every expected mask, so a change on OK
    // shows.
    caliSequence.LockedFilter = 0x01;
    caliSequence.Save();
    {
      auto sheet = Open();
      ASSERT_TRUE(sheet->SetActivePage(1));
      // Cancelled, the mask stays 0x01.
      sheet->reject();
    }
    EXPECT_EQ(caliSequence.LockedFilter, 0x01) << c.mode;
    auto sheet = Open();
    ASSERT_TRUE(sheet->SetActivePage(1));
    sheet->accept();
    EXPECT_EQ(Shown(), Texts{});
    // Bits 0 to 4 are filters A to E and bit 5 the water vapour. A one-point span on filter B
    // gives 0x22, bits 1 and 5; with cross factors, 0x3F, all six.
    EXPECT_EQ(int(caliSequence.LockedFilter), int(c.locked)) << c.mode << " " << int(c.cross);
    // A copy of the sequence, as every sheet edits, keeps the mask.
    EXPECT_EQ(int(COCaliSequence(caliSequence).LockedFilter), int(c.locked));
  }
}

TEST_F(CaliSettingsTest, CancelLeavesTheSequenceAsItWas) {
  caliSequence.CaliMode = COCaliSequence::modeZero;
  caliSequence.Save();
  {
    auto sheet = Open();
    // The edits reach the sheet's own copy, which switches to the one-point span, while the
    // sequence the sheet was opened on keeps its mode.
    Click(sheet->TypePage(), T::kGasSpan);
    sheet->TypePage().SetDlgItemText(T::kHighConc, "42");
    ASSERT_TRUE(sheet->SetActivePage(2));
    EXPECT_EQ(sheet->EditedSequence().CaliMode, COCaliSequence::modeSpan1P);
    sheet->reject();
  }
  EXPECT_EQ(caliSequence.CaliMode, COCaliSequence::modeZero);
  // Saving after the cancel still stores the zero mode.
  caliSequence.Save();
  EXPECT_EQ(Stored()->CaliMode, COCaliSequence::modeZero);
}

TEST_F(CaliSettingsTest, ADatabaseErrorWhileSavingIsShownAndChangesNothing) {
  caliSequence.CaliMode = COCaliSequence::modeZero;
  caliSequence.Save();
  // Any update of the Sequence table aborts with this message.
  ExecuteSql("CREATE TRIGGER [NoWrites] BEFORE UPDATE ON [Sequence] BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
  auto sheet = Open();
  Click(sheet->TypePage(), T::kGasSpan);
  sheet->TypePage().SetDlgItemText(T::kHighConc, "42");
  sheet->accept();
  ASSERT_EQ(Shown().size(), 1u);
  // The text shown carries the database's message, the sheet stays open, and the sequence in
  // memory keeps its mode.
  EXPECT_NE(Shown()[0].find("the disk is full"), std::string::npos) << Shown()[0];
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(caliSequence.CaliMode, COCaliSequence::modeZero);
  sheet->reject();
  // Once the trigger is dropped the sequence saves, still in the zero mode: the failed OK left
  // nothing behind.
  ExecuteSql("DROP TRIGGER [NoWrites]");
  // The sequence saves again as before.
  caliSequence.Name = "Later";
  EXPECT_TRUE(caliSequence.Save());
  EXPECT_EQ(Stored()->Name, "Later");
  EXPECT_EQ(Stored()->CaliMode, COCaliSequence::modeZero);
}

// A calibration task that another program measures into keeps its rows:
// OK is refused, naming the task, on the running row's settings as on an
// earlier run's (the cursor's), and the sheet keeps the edit until the task
// is free.
TEST_F(CaliSettingsTest, OkIsRefusedWhileAnotherProgramMeasuresIntoTheTaskAndKeepsTheEdit) {
  const std::string file = setup->DataFile(task);
  // Row 1 is saved with a chamber time of 10; NewSequence then makes row 2 the running one.
  caliSequence.ChamberTime = 10;
  ASSERT_TRUE(caliSequence.Save());
  caliSequence.NewSequence();
  ASSERT_EQ(caliSequence.NumCount, 2);
  // Reads a row's chamber time back from the database through a sequence of its own.
  const auto storedRow = [this](int row) {
    COCaliSequence stored(program, [] { return false; });
    EXPECT_TRUE(stored.Load() && stored.LoadByNumber(row));
    return int(stored.ChamberTime);
  };
  COCaliSequence earlier(program, [] { return false; });
  ASSERT_TRUE(earlier.Load() && earlier.LoadByNumber(1));
  // The running row (2) is edited first, then the earlier row (1).
  for (COCaliSequence* edited : {static_cast<COCaliSequence*>(&caliSequence), &earlier}) {
    const int row = edited->NumCount;
    SCOPED_TRACE(row);
    const std::string before = TaskRows(file);
    COCaliSettings sheet(ctx, *edited, false);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(2));
    sheet.SamplingPage().SetDlgItemText(COSamplingPage::kChamber, "30");
    // Each refusal case takes a hold on the task file while its scope lasts. OK is then refused
    // with that case's text, and neither the edited sequence nor the task's rows change.
    for (const auto& c : RunClaimRefusals(file, "Calibration")) {
      SCOPED_TRACE(c.what);
      {
        const auto holder = c.hold();
        ASSERT_TRUE(!holder || holder->Held()) << holder->Why();
        messages.Clear();
        sheet.accept();
        EXPECT_EQ(Shown(), Texts{c.shown});
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(edited->ChamberTime, 10);
        EXPECT_EQ(TaskRows(file), before);
      }
      // Removes the run lock left by the case, so the next case and the final OK are not refused
      // by it.
      std::filesystem::remove_all(platform::db::FileClaim::RunLockFile(file));
    }
    messages.Clear();
    // With the task free the same sheet's edit goes through: the row stores 30.
    sheet.accept();
    EXPECT_EQ(Shown(), Texts{});
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(storedRow(row), 30);
  }
  EXPECT_EQ(storedRow(2), 30);
  earlier.Close();
}

TEST_F(CaliSettingsTest, DefaultsStoreAndLoadOnlyTheSettings) {
  // Answers only the Default dialog: the first one opened clicks the given button and accepts; any
  // later one is rejected.
  auto runDefault = [this](int button) {
    int presses = 0;
    ModalWatch answer([button, &presses](platform::CDialog* dlg) {
      if (dlg->GetTemplateId() != calibration::CDefault::IDD) return;
      if (presses++ > 0) {
        dlg->reject();
        return;
      }
      qobject_cast<QAbstractButton*>(dlg->GetDlgItem(button))->click();
      dlg->accept();
    });
    auto sheet = Open();
    sheet->OnDefault();
    sheet->accept();
    EXPECT_EQ(Shown(), Texts{});
  };
  caliSequence.CaliMode = COCaliSequence::modeSpan1P;
  caliSequence.SpanFilter = 2;
  caliSequence.SetConcSpanHigh(COConcUnit::ppm, 100.0f);
  caliSequence.ChamberTime = 33;
  caliSequence.Save();
  // kUseCurrent stores the one-point span on filter C, 100 ppm and chamber time 33.
  runDefault(calibration::CDefault::kUseCurrent);

  caliSequence.CaliMode = COCaliSequence::modeZero;
  caliSequence.SpanFilter = 0;
  caliSequence.ChamberTime = 5;
  caliSequence.Name = "Changed";
  caliSequence.SetActiveBank(0, 3);
  const platform::CTime start(2005, 3, 7, 10, 0, 0);
  caliSequence.SetStart(start, 7);
  caliSequence.Save();
  // After kLoadDefaults the mode, span filter and chamber time come back from the stored defaults.
  // The name, the active bank and the start time and number keep the values set after them.
  runDefault(calibration::CDefault::kLoadDefaults);
  auto stored = Stored();
  EXPECT_EQ(stored->CaliMode, COCaliSequence::modeSpan1P);
  EXPECT_EQ(stored->SpanFilter, 2);
  EXPECT_EQ(stored->ChamberTime, 33);
  EXPECT_EQ(stored->Name, "Changed");
  EXPECT_EQ(stored->GetActiveBank(0), 3);
  EXPECT_EQ(stored->StartTime, start);
  EXPECT_EQ(stored->StartNum, 7);
}

TEST_F(CaliSettingsTest, WhileACalibrationRunsNothingButThePagesShows) {
  // Waits until the measurement is active, so the sheet opens on a running calibration.
  ASSERT_TRUE(cali->StartMeasurement(platform::CTime::GetCurrentTime(), platform::CTime()));
  ASSERT_TRUE(PumpUntil([&] { return cali->GetState() == MeasState::active; }));
  auto sheet = Open();
  EXPECT_FALSE(IsShown(*sheet, COCaliSettings::ID_DEFAULT));
  EXPECT_FALSE(IsEnabled(sheet->TypePage(), T::kGasSpan));
  EXPECT_FALSE(IsEnabled(sheet->TypePage(), T::kPressure));
  ASSERT_TRUE(sheet->SetActivePage(1));
  EXPECT_FALSE(IsEnabled(sheet->FilterPage(), COFilterPage::kGasIds[0]));
  EXPECT_FALSE(IsEnabled(sheet->FilterPage(), COFilterPage::kReload));
  sheet->reject();
  // Stopped and waited back to idle before the next sheet opens.
  cali->StopMeasurement();
  ASSERT_TRUE(PumpUntil([&] { return cali->GetState() == MeasState::idle; }));
  // Idle again: "Default..." is back.
  auto idle = Open();
  EXPECT_TRUE(IsShown(*idle, COCaliSettings::ID_DEFAULT));
}

TEST_F(CaliSettingsTest, F1OpensTheManual) {
  std::vector<std::string> opened;
  // Records each path asked to be opened instead of opening it.
  platform::DesktopOpener previous = platform::SetDesktopOpener([&](const std::string& path, const std::string&) {
    opened.push_back(path);
    return true;
  });
  auto sheet = Open();
  PressKey(&sheet->TypePage().PressureEdit(), Qt::Key_F1);
  // Restored before the assertions, which would return early and leave the recorder installed.
  platform::SetDesktopOpener(previous);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], setup->GetProgramFolder() + "Gas monitor software Manual Pask.pdf");
}

TEST_F(CaliSettingsTest, TheSheetOpensOnThePageItLastClosedOn) {
  {
    auto sheet = Open();
    ASSERT_TRUE(sheet->SetActivePage(2));
    sheet->reject();
  }
  auto sheet = Open();
  // The page index is kept across sheets: a new sheet opens on page 2, and its title names the
  // sequence.
  EXPECT_EQ(sheet->GetActiveIndex(), 2);
  EXPECT_EQ(sheet->GetWindowText(), "Calibration Sequence Settings (" + caliSequence.Name + ")");
}

}  // namespace
}  // namespace kovo::test
