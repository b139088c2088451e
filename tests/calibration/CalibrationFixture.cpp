/*
 * Sets up the calibration tests on top of the online fixture and tears them down. The constructor
 * installs the simulated calibration banks and loads their filter table. It then moves the general
 * subject from the measurement sequence to the calibration sequence, and creates the calibration
 * observer before the filter-copy store that refers to it. The destructor undoes this in reverse
 * order. Free helpers read bank sets and calibration sequences back from a data context,
 * LinesStarting filters the simulator's command log, and PdfPages turns a PDF into per-page text
 * through the external pdftotext tool.
 */
#include "CalibrationFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "COGenSub.h"
#include "COMeasObs.h"
#include "CORecBankSet.h"
#include "COSystemSetup.h"
#include "core/Text.h"

namespace kovo::test {

// Returns an empty vector when pdftotext fails; otherwise the temporary .txt file is read whole,
// deleted, and split on form feeds so that each element is one page.
std::vector<std::string> PdfPages(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  const std::string command = "pdftotext -layout '" + pdf + "' '" + txt + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(txt);
  std::stringstream all;
  all << in.rdbuf();
  std::remove(txt.c_str());
  std::vector<std::string> pages;
  std::string page;
  for (std::istringstream split(all.str()); std::getline(split, page, '\f');) pages.push_back(page);
  // The text ends with a form feed after the last page.
  if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
  return pages;
}

// The sequence's connected check reads cali, which is only created in the body; until then the
// check reports false because cali is null.
CalibrationFixture::CalibrationFixture()
    : OnlineFixture("Calibration"),
      calibrator(obs->GetDevice().Data()),
      caliSequence(program, [this] { return cali && cali->IsConnected(); }) {
  banks.Install(*sim);
  LoadOpticalFilterTable(kovo::sim::CalibrationBanks::FilterTablePath());
  // The calibration sequence keeps the run's start and stop, not the
  // measurement sequence.
  genSub.Detach(&program.Sequence());
  genSub.Attach(&caliSequence);
  // cali has to exist before copies, which is built from it; the destructor resets copies first
  // for the same reason.
  cali = std::make_unique<COCaliMeasObs>(program, caliSequence, calibrator);
  // Readings that arrive together still come apart, only sooner.
  cali->SetReadingPause(5);
  copies = std::make_unique<COFilterCopies>(program, *cali, caliSequence, calibrator);
}

// The sequence is detached from the subject before it is closed, so no notification reaches a
// closed sequence.
CalibrationFixture::~CalibrationFixture() {
  genSub.Detach(&caliSequence);
  caliSequence.Close();
  cali->Disconnect();
  copies.reset();
  cali.reset();
  // The monitor's thread answers from the banks, which go before the base
  // fixture would stop it.
  sim->Stop();
}

// Creates and names a new measurement database, reloads the calibration sequence, stamps it with
// the device's serial number and saves it. It returns the database name, which tests turn into a
// file path with DataFile.
std::string CalibrationFixture::NewCaliTask(const std::string& description) {
  setup->CreateMeasDatabase(description);
  setup->SetDatabaseDesc(description);
  caliSequence.Load();
  caliSequence.SerialNum = obs->GetDevice().GetSetup().m_serial.ToString();
  caliSequence.Save();
  return setup->GetDatabaseName();
}

// Keeps the simulator's logged lines from index from onward that begin with prefix; if from is
// past the end, the result is empty.
std::vector<std::string> CalibrationFixture::LinesStarting(const std::string& prefix, size_t from) const {
  std::vector<std::string> out;
  const auto lines = sim->Lines();
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) out.push_back(lines[i]);
  return out;
}

// Rows come in ID order, each written as SetType:Desc.
std::vector<std::string> BankSetRows(DataContext& context) {
  std::vector<std::string> rows;
  CORecBankSet rec(context);
  rec.m_strSort = "[ID]";
  rec.Open();
  for (; !rec.IsEOF(); rec.MoveNext()) rows.push_back(std::to_string(rec.m_SetType) + ":" + rec.m_Desc);
  rec.CloseWithDatabase();
  return rows;
}

std::vector<std::string> CaliSequenceRows(DataContext& context) {
  std::vector<std::string> rows;
  // The probe's connected check always answers false, because it only loads stored sequences for
  // listing.
  COCaliSequence probe(context, [] { return false; });
  // Numbers are tried from 1 upward until one fails to load, so the first gap ends the list; e.g.
  // name Sequence 1 with numbers 1 and 4 gives Sequence 1 1-4.
  for (int n = 1; probe.LoadByNumber(n); ++n)
    rows.push_back(probe.Name + platform::Format(" %d-%d", probe.StartNum, probe.StopNum));
  probe.Close();
  return rows;
}

std::vector<std::string> CalibrationFixture::BankSets() { return BankSetRows(program); }

std::vector<std::string> CalibrationFixture::SequenceRows() { return CaliSequenceRows(program); }

}  // namespace kovo::test
