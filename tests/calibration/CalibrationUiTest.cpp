// The Calibration program's dialogs, status window and print-outs, headless
// against the simulated monitor: the filter copies made and written back
// through their dialogs, the status window following the calibrator, and
// the print-outs as PDF files read back as text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "CaliPrint.h"
#include "CaliStatusView.h"
#include "CalibrationFixture.h"
#include "CurrentCalibration.h"
#include "FilterCopyDialogs.h"
#include "ModalWatch.h"
#include "Readings.h"
#include "WindowLayer.h"
#include "ui/WinApp.h"

namespace kovo::test {
namespace {

class CalibrationUiTest : public CalibrationFixture {
 protected:
  // Creates the GUI application before any dialog, printer or status view is built; the
  // constructor runs before SetUp, so every widget the tests make already has it.
  CalibrationUiTest() { platform::EnsureGuiApplication(); }
  // Each ASSERT ends SetUp at its first failure, and gtest then skips the test body, so no test
  // runs against a monitor that did not open or whose filter information did not arrive.
  void SetUp() override {
    ASSERT_TRUE(cali->OpenMonitor(false));
    ASSERT_TRUE(cali->UploadFilterInfo());
    // The serial comes from the setup just uploaded; the current set is stored under it, and each
    // print-out page header carries it.
    serial = cali->GetMonitorSetup().m_serial.ToString();
    ASSERT_TRUE(copies->StoreCurrentSet(serial));
  }
  // Gives the monitor's raw text for a key, so tests compare exact formatted strings such as "
  // 9.000000E+00" rather than numbers.
  std::string Param(const std::string& key) { return sim->State().params[key]; }
  // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice;
  // emitting it here runs the dialog's handlers as a user's pick would.
  static void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // click() emits the signals of a real click, so the dialog's enable and description handlers
  // run.
  static void Click(QRadioButton* radio) { radio->click(); }
  // High resolution PDF output into the fixture's directory; tests reset the printer before
  // reading the file back, so the PDF is finished by then.
  std::unique_ptr<QPrinter> Pdf(const std::string& name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(odbc.Dir().Path() + "/" + name));
    return printer;
  }
  // Builds the same path Pdf writes to, so the two must stay in step.
  std::string PdfPath(const std::string& name) { return odbc.Dir().Path() + "/" + name; }

  std::string serial;
  // Left default-constructed and handed to every COCaliPrint the tests build.
  QPageLayout pageLayout;
  // Day, month and two-digit year, then a colon and a space, as the dialogs begin their default
  // descriptions; because it already ends in a space, the single-bank descriptions below show two
  // spaces before the filter.
  const std::string today = platform::CTime::GetCurrentTime().Format("%d-%m-%y: ");
};

TEST_F(CalibrationUiTest, TheUploadDialogOffersTheMonitorsFiltersAndDescribesTheCopy) {
  CONewFilterCopy dlg(*copies, caliSequence);
  dlg.show();
  auto* filter = static_cast<QComboBox*>(dlg.GetDlgItem(CONewFilterCopy::kFilter));
  auto* bank = static_cast<QComboBox*>(dlg.GetDlgItem(CONewFilterCopy::kBank));
  std::vector<std::string> filters;
  for (int i = 0; i < filter->count(); ++i) filters.push_back(filter->itemText(i).toStdString());
  // Six positions, A to E and W, each as letter and UA number; E shows "n/a" where the monitor has
  // no number for it.
  EXPECT_EQ(filters, (std::vector<std::string>{"A: UA1312", "B: UA0977", "C: UA0985", "D: UA1103", "E: n/a",
                                               "W: QF3318"}));
  EXPECT_EQ(filter->currentIndex(), 0);
  // Filter A has five banks; an unnamed bank is shown as "n/a".
  EXPECT_EQ(bank->count(), 5);
  EXPECT_EQ(bank->itemText(0).toStdString(), "1: CO2");
  EXPECT_EQ(bank->itemText(1).toStdString(), "2: n/a");
  // The dialog opens in all-banks mode: the description is just the date and the filter and bank
  // controls are off.
  EXPECT_EQ(dlg.GetDlgItemText(CONewFilterCopy::kDescription), today);
  EXPECT_FALSE(filter->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(CONewFilterCopy::kBankLabel)->isEnabled());

  // Choosing a single bank enables the combos and appends the selected filter and bank to the
  // date.
  Click(static_cast<QRadioButton*>(dlg.GetDlgItem(CONewFilterCopy::kSingleBank)));
  EXPECT_TRUE(filter->isEnabled());
  EXPECT_EQ(dlg.GetDlgItemText(CONewFilterCopy::kDescription), today + " A: UA1312, 1: CO2");
  // Index 5 is W: the bank combo is refilled with W's one bank, whose gas name is in parentheses
  // in the list but not in the description.
  Choose(filter, 5);
  ASSERT_EQ(bank->count(), 1);
  EXPECT_EQ(bank->itemText(0).toStdString(), "1: (Water Vapour)");
  EXPECT_EQ(dlg.GetDlgItemText(CONewFilterCopy::kDescription), today + " W: QF3318, 1: Water Vapour");
  // Moving back to B and then picking bank 0 makes the description follow both combos, ending in
  // B's first gas, CH4.
  Choose(filter, 1);
  Choose(bank, 0);
  EXPECT_EQ(dlg.GetDlgItemText(CONewFilterCopy::kDescription), today + " B: UA0977, 1: CH4");

  // What the user typed is the copy's description.
  static_cast<QLineEdit*>(dlg.GetDlgItem(CONewFilterCopy::kDescription))->setText("methane");
  // Accepting stores the copy with the edited text, which appears as the last stored set,
  // "3:methane".
  dlg.accept();
  EXPECT_EQ(dlg.result(), platform::IDOK);
  EXPECT_EQ(BankSets().back(), "3:methane");

  // All banks again: the combos are off and the description is the date.
  CONewFilterCopy again(*copies, caliSequence);
  again.show();
  // Going to single bank and back shows that all banks switches the filter combo off again and
  // resets the description to the date, not only at first opening.
  Click(static_cast<QRadioButton*>(again.GetDlgItem(CONewFilterCopy::kSingleBank)));
  Click(static_cast<QRadioButton*>(again.GetDlgItem(CONewFilterCopy::kAllBanks)));
  EXPECT_FALSE(again.GetDlgItem(CONewFilterCopy::kFilter)->isEnabled());
  EXPECT_EQ(again.GetDlgItemText(CONewFilterCopy::kDescription), today);
}

TEST_F(CalibrationUiTest, TheDownloadDialogListsTheCopiesOfItsKindAndWritesTheChosenGroups) {
  // One copy of each kind, the single bank being filter A, bank 1; the monitor then gets new A1
  // values, so a download shows which groups it wrote.
  ASSERT_TRUE(copies->Upload(true, 0, 0, "all banks"));
  ASSERT_TRUE(copies->Upload(false, 0, 0, "bank A1"));
  const std::string offset = Param("F_A,1,C_OF_F");
  sim->Modify([](kovo::sim::MonitorState& s) {
    s.params["F_A,1,C_OF_F"] = " 9.000000E+00";
    s.params["F_A,1,C_HU_F"] = " 8.000000E+00";
  });

  COOpenFilterCopy dlg(*copies);
  dlg.show();
  QListWidget* list = dlg.List();
  // In all-banks mode only the all-banks copy is listed, and every group is ticked and cannot be
  // changed.
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text().toStdString(), "all banks");
  for (int box : {COOpenFilterCopy::kZeroPoint, COOpenFilterCopy::kHumidity, COOpenFilterCopy::kGasSpan}) {
    EXPECT_TRUE(static_cast<QCheckBox*>(dlg.GetDlgItem(box))->isChecked());
    EXPECT_FALSE(dlg.GetDlgItem(box)->isEnabled());
  }
  // Single bank lists only the single-bank copy and lets the groups be chosen.
  Click(static_cast<QRadioButton*>(dlg.GetDlgItem(COOpenFilterCopy::kSingleBank)));
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text().toStdString(), "bank A1");
  EXPECT_TRUE(dlg.GetDlgItem(COOpenFilterCopy::kHumidity)->isEnabled());

  // Nothing chosen, or no group: the dialog stays and the monitor is as it was.
  dlg.accept();
  EXPECT_EQ(Shown().back(), "Please select an item");
  list->setCurrentRow(0);
  for (int box : {COOpenFilterCopy::kZeroPoint, COOpenFilterCopy::kHumidity, COOpenFilterCopy::kGasSpan})
    static_cast<QCheckBox*>(dlg.GetDlgItem(box))->setChecked(false);
  dlg.accept();
  EXPECT_EQ(Shown().back(), "Nothing to download");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Param("F_A,1,C_OF_F"), " 9.000000E+00");

  // A double click downloads the zero point only.
  static_cast<QCheckBox*>(dlg.GetDlgItem(COOpenFilterCopy::kZeroPoint))->setChecked(true);
  // A double click acts as OK with the boxes as they are: only the zero point is ticked, so A1's
  // offset returns to its uploaded value and its humidity value keeps the 8 set since.
  emit list->itemDoubleClicked(list->item(0));
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), platform::IDOK);
  EXPECT_EQ(Param("F_A,1,C_OF_F"), offset);
  EXPECT_EQ(Param("F_A,1,C_HU_F"), " 8.000000E+00");
}

// The commands as the program runs them: an upload of all banks, and that
// copy written back over banks the monitor changed meanwhile.
TEST_F(CalibrationUiTest, ACopyUploadedThroughItsCommandGoesBackThroughTheOther) {
  // Counts dialogs so that only the first one seen is answered; each ModalWatch lives in its own
  // block, so the upload's handler is gone before the download runs.
  int pressed = 0;
  {
    ModalWatch ok([&](platform::CDialog* dlg) {
      if (pressed++ == 0) dlg->accept();
    });
    EXPECT_EQ(UploadBanksFromMonitor(*copies, caliSequence, nullptr), platform::IDOK);
  }
  // Snapshot after the upload; a span value of B, W's offset and a gas name in E's fifth bank are
  // then changed, and the download must put them back.
  const auto before = sim->State().params;
  sim->Modify([](kovo::sim::MonitorState& s) {
    s.params["F_B,1,C_CO_F_1"] = " 1.000000E+00";
    s.params["F_W,C_OF_F"] = " 2.000000E+00";
    s.params["F_E,5,G_N"] = "\"XY\"";
  });
  pressed = 0;
  {
    ModalWatch ok([&](platform::CDialog* dlg) {
      // Only the open-copy dialog is answered, once, by selecting row 0, the copy just uploaded;
      // other dialogs the command shows are not touched here.
      auto* open = dynamic_cast<COOpenFilterCopy*>(dlg);
      if (open == nullptr || pressed++ != 0) return;
      open->List()->setCurrentRow(0);
      open->accept();
    });
    EXPECT_EQ(DownloadBanksToMonitor(*copies, nullptr, nullptr), platform::IDOK);
  }
  const auto after = sim->State().params;
  // What a copy holds: not the alarm limits, the calibration concentrations
  // and their signals.
  const std::vector<std::string> notKept = {",A_L", "C_CO_C_", "C_U,", "_V"};
  // Every key not containing one of the notKept pieces must have its value from before the
  // changes; at() also fails the test if a key has vanished.
  for (const auto& [key, value] : before) {
    if (std::any_of(notKept.begin(), notKept.end(),
                    [&key = key](const std::string& k) { return key.find(k) != std::string::npos; }))
      continue;
    EXPECT_EQ(after.at(key), value) << key;
  }
}

TEST_F(CalibrationUiTest, TheStatusWindowFollowsTheCalibrator) {
  // The status view is tied to the calibration: constructing it sets IsStatusViewOpen and leaving
  // the block that holds it clears it again.
  CWindowLayer layer(*context, obs);
  EXPECT_FALSE(cali->IsStatusViewOpen());
  {
    CCaliStatusView view(layer, nullptr, *cali, calibrator);
    EXPECT_TRUE(cali->IsStatusViewOpen());
    // After TakeActiveBanks and a Refresh each list names the filters that have the values, each
    // letter followed by a space; the cross list stops at E.
    cali->TakeActiveBanks();
    view.Refresh();
    EXPECT_EQ(view.Text(CCaliStatusView::kState), "Idle");
    EXPECT_EQ(view.Text(CCaliStatusView::kZero), "A B C D E W ");
    EXPECT_EQ(view.Text(CCaliStatusView::kCross), "A B C D E ");

    // GetBank is indexed by filter here: clearing B's offset drops B from the zero list, and
    // clearing the humidity gain of all five filters leaves "(none)".
    calibrator.GetBank(1).m_concOffset = MeasValue();
    calibrator.Water().m_gain = MeasValue();
    for (int f = 0; f < 5; ++f) calibrator.GetBank(f).m_humiGain = MeasValue();
    // Notify alone updates the view, with no Refresh call.
    cali->Notify();
    EXPECT_EQ(view.Text(CCaliStatusView::kZero), "A C D E W ");
    EXPECT_EQ(view.Text(CCaliStatusView::kHumidity), "(none)");
    EXPECT_EQ(view.Text(CCaliStatusView::kSpan), "A B C D E ");
    EXPECT_EQ(view.Text(CCaliStatusView::kSpanAgain), "A B C D E ");
  }
  EXPECT_FALSE(cali->IsStatusViewOpen());
}

TEST_F(CalibrationUiTest, AllBanksPrintOnSixteenPagesOrTheRangeChosen) {
  auto printer = Pdf("banks.pdf");
  COCaliPrint print(*cali, calibrator, caliSequence, pageLayout);
  ASSERT_TRUE(print.PrintAllBanks(nullptr, printer.get()));
  printer.reset();
  const std::vector<std::string> pages = PdfPages(PdfPath("banks.pdf"));
  ASSERT_EQ(pages.size(), 16u);
  for (size_t p = 0; p < pages.size(); ++p) {
    // Every page header holds the model, the serial, the version after a slash, and its own page
    // number; the page number is streamed on failure.
    EXPECT_NE(pages[p].find("1314 - Serial: " + serial + "/12 - "), std::string::npos) << p + 1;
    EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1)), std::string::npos) << p + 1;
  }
  EXPECT_NE(pages[0].find("GENERAL CALIBRATION INFORMATION FOR FILTER A:"), std::string::npos);
  EXPECT_NE(pages[0].find("44.010"), std::string::npos);
  EXPECT_NE(pages[15].find("GENERAL CALIBRATION INFORMATION FOR FILTER W:"), std::string::npos);
  EXPECT_NE(pages[15].find("Factor 10"), std::string::npos);

  printer = Pdf("range.pdf");
  // Pages 4 to 6 keep their numbers from the full print-out, so the first of the three is page 4
  // and carries filter B's heading.
  printer->setFromTo(4, 6);
  ASSERT_TRUE(print.PrintAllBanks(nullptr, printer.get()));
  printer.reset();
  const std::vector<std::string> range = PdfPages(PdfPath("range.pdf"));
  ASSERT_EQ(range.size(), 3u);
  EXPECT_NE(range[0].find("Page 4"), std::string::npos);
  EXPECT_NE(range[0].find("FILTER B:"), std::string::npos);
  EXPECT_NE(range[2].find("Page 6"), std::string::npos);
}

// The print-out is of the monitor's data as the device holds them: it asks
// the monitor nothing, so it prints when the monitor has changed its banks
// since, is silent, or is not connected at all.
TEST_F(CalibrationUiTest, AllBanksPrintWhatTheDeviceHoldsWithoutAskingTheMonitor) {
  // The offset is changed only in the program's device copy, while the monitor holds 5 and does
  // not answer; the print-out must show 1.2345 and not 5.
  MonitorSetup held = cali->GetDevice().GetSetup();
  held.GetFilter(0).GetBank(0).m_concOffset = 1.2345f;
  cali->GetDevice().SetSetup(held);
  sim->Modify([](kovo::sim::MonitorState& s) { s.params["F_A,1,C_OF_F"] = " 5.000000E+00"; });
  sim->SetMisbehaviour(kovo::sim::Misbehaviour::silent);
  // Cleared so that an empty Shown() proves the print-out itself said nothing.
  messages.Clear();
  for (const bool connected : {true, false}) {
    if (!connected) {
      // The keyboard's unlock is the last the monitor hears.
      const size_t heard = sim->Lines().size();
      cali->Disconnect();
      ASSERT_TRUE(sim->WaitForLines(heard + 1, 20000));
    }
    sim->ClearLines();
    const std::string name = connected ? "silent.pdf" : "unconnected.pdf";
    auto printer = Pdf(name);
    COCaliPrint print(*cali, calibrator, caliSequence, pageLayout);
    ASSERT_TRUE(print.PrintAllBanks(nullptr, printer.get())) << connected;
    printer.reset();
    EXPECT_TRUE(sim->Lines().empty()) << ::testing::PrintToString(sim->Lines());
    EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
    const std::vector<std::string> pages = PdfPages(PdfPath(name));
    ASSERT_EQ(pages.size(), 16u) << connected;
    // The device value is printed in exponent form with four decimals.
    EXPECT_NE(pages[0].find("1.2345e+00"), std::string::npos) << connected;
    EXPECT_EQ(pages[0].find("5.0000e+00"), std::string::npos) << connected;
  }
}

TEST_F(CalibrationUiTest, TheCurrentCalibrationPrintsItsPagesOnAnyPaper) {
  auto printer = Pdf("current.pdf");
  COCaliPrint print(*cali, calibrator, caliSequence, pageLayout);
  PrintOutLimits limits;
  // Both time-outs are set to kPatienceMs for this read of the monitor's current calibration.
  limits.longTimeoutMs = kPatienceMs;
  limits.normalTimeoutMs = kPatienceMs;
  print.SetLimits(limits);
  ASSERT_TRUE(print.PrintCurrentCalibration(nullptr, printer.get()));
  printer.reset();
  const std::vector<std::string> pages = PdfPages(PdfPath("current.pdf"));
  // The heading, one page per filter, the water vapour with the gain factors.
  ASSERT_EQ(pages.size(), 7u);
  for (int f = 0; f < 5; ++f)
    EXPECT_NE(pages[static_cast<size_t>(f + 1)].find(std::string("FILTER ") + char('A' + f)), std::string::npos);
  EXPECT_NE(pages[6].find("Factor 10 :"), std::string::npos);

  // Every line of it on the paper, on every paper.
  const std::string text = ReadCurrentCalibration(*obs, limits);
  size_t textLines = 0;
  for (char c : text) textLines += c == '\n';
  for (const QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::Letter, QPageSize::A5, QPageSize::A6}) {
    for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
      QPrinter paper(QPrinter::HighResolution);
      paper.setPageSize(QPageSize(size));
      paper.setPageOrientation(orientation);
      // Printable height in device pixels at the printer's resolution, the bound each page's lines
      // must fit in.
      const QRect page = paper.pageLayout().paintRectPixels(paper.resolution());
      const MonitorPrintLayout layout = LayOutMonitorPrint(text, paper);
      size_t printed = 0;
      for (const auto& lines : layout.pages) {
        EXPECT_LE(static_cast<int>(lines.size()) * layout.lineHeight, page.height()) << size;
        // Counts non-blank lines placed on pages; the text's count below ignores spaces, carriage
        // returns and form feeds, so equal counts mean no text line was lost or placed twice.
        for (const std::string& line : lines) printed += line.find_first_not_of(' ') != std::string::npos;
      }
      size_t written = 0;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) written += line.find_first_not_of(" \r\f") != std::string::npos;
      EXPECT_EQ(printed, written) << size;
      // The page is used to within one line: with a height of 1000 and lines of 60, 16 lines take
      // 960 and a 17th would need 1020, so 16 passes and 15 would not.
      EXPECT_GE(layout.linesPerPage * layout.lineHeight + layout.lineHeight, page.height()) << size;
    }
  }
  // Keeps the comparisons above from passing on an empty text.
  EXPECT_GT(textLines, 0u);
}

TEST_F(CalibrationUiTest, ACurrentCalibrationThatDoesNotArriveWholePrintsNothing) {
  COCaliPrint print(*cali, calibrator, caliSequence, pageLayout);
  PrintOutLimits limits;
  limits.longTimeoutMs = 300;
  limits.normalTimeoutMs = 1000;
  // A read of this many characters' time, or one that lasts until the
  // deadline, would outlast the test.
  limits.readSize = limits.maxBytes = 10000000;
  limits.deadlineMs = 3600000;
  print.SetLimits(limits);
  // The reply to the current-calibration query is a dash line and a filter heading, and nothing
  // after.
  sim->AddRawHandler("O_C_D? AL", [](kovo::sim::MonitorState&, const kovo::sim::Command&) {
    return std::optional<std::string>(std::string(80, '-') + "\r\nFILTER A\r\n");
  });
  auto printer = Pdf("cut.pdf");
  // The monitor falls silent before its end line: the reading ends at the
  // long time-out, not after a read of all those characters' time.
  EXPECT_FALSE(print.PrintCurrentCalibration(nullptr, printer.get()));
  EXPECT_EQ(Shown().back(), "Read communication error");
  // After the disconnect and unplugging, the next try fails already at opening.
  cali->Disconnect();
  Unplug();
  EXPECT_FALSE(print.PrintCurrentCalibration(nullptr, printer.get()));
  EXPECT_EQ(Shown().back(), "Open communication error");
  printer.reset();
  // Neither failed try leaves a PDF behind.
  EXPECT_FALSE(std::ifstream(PdfPath("cut.pdf")).good());
}

}  // namespace
}  // namespace kovo::test
