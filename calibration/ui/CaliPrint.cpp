/*
 * Prints two kinds of report through Qt, a report of all banks and the monitor's own text print of
 * its current calibration. Both pick a font size by stepping down one pixel at a time until the
 * content fits the printable area, then print only the pages in the printer's chosen range.
 * COCaliPrint ties them to the commands: it gets the data (the banks report, or the monitor's text
 * read over the serial stack) and passes a print function to PrintOn, which supplies either the
 * printer given or one chosen in the print dialog.
 */
#include "CaliPrint.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <sstream>

#include "COCaliMeasObs.h"
#include "COCaliSequence.h"
#include "Calibrator.h"
#include "CurrentCalibration.h"
#include "Exceptions.h"
#include "core/MessageSink.h"
#include "core/Shell.h"
#include "ui/PainterDC.h"

namespace {

// The printable area, in device pixels at the printer's own resolution, so that it matches what
// QPainter draws in.
QRect PageRect(QPrinter& printer) { return printer.pageLayout().paintRectPixels(printer.resolution()); }

// The printer's page range within pages 1 to count.
std::pair<int, int> PageRange(QPrinter& printer, int count) {
  // A from or to page of 0 means no range was chosen; e.g. with 16 pages, 0..0 gives 1..16, 20..30
  // gives 16..16 and 5..3 gives 5..5.
  const int from = printer.fromPage() > 0 ? std::min(printer.fromPage(), count) : 1;
  const int to = printer.toPage() > 0 ? std::min(printer.toPage(), count) : count;
  return {from, std::max(from, to)};
}

}  // namespace

// --- all banks ---

void PrintBanksReport(const BanksReport& report, QPrinter& printer) {
  QPainter painter;
  // When the painter cannot start on the printer, nothing is printed and no message is shown.
  if (!painter.begin(&printer)) return;
  platform::CPainterDC dc(&painter);
  dc.SetPrinting(true);
  const QRect page = PageRect(printer);
  COTextView view(report);
  view.BeginPrinting(page.width(), page.height());
  // The largest font in which a page's deepest line stays on the paper.
  platform::LOGFONT lf;
  lf.lfFaceName = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
  platform::CFont font;
  // The search starts at a sixty-fourth of the page height (a page 6400 px high starts at 100 px)
  // and stops at 1 px even if nothing fits.
  for (int px = std::max(1, page.height() / 64);; --px) {
    lf.lfHeight = -px;
    font.CreateFontIndirect(lf);
    dc.SelectObject(&font);
    const int deepest = dc.GetTextExtent("88888").cx + COTextView::kLinesPerPage * dc.GetTextExtent("8").cy;
    if (deepest <= page.height() || px == 1) break;
  }
  const auto [from, to] = PageRange(printer, COTextView::kPages);
  for (int p = from; p <= to; ++p) {
    // The first page is already open once begin has run, so a new page is started only between
    // pages.
    if (p > from) printer.newPage();
    view.OnDraw(dc, p);
  }
  painter.end();
}

// --- the monitor's print ---

MonitorPrintLayout LayOutMonitorPrint(const std::string& text, QPrinter& printer) {
  MonitorPrintLayout layout;
  const QRect page = PageRect(printer);
  // Carriage returns and form feeds are removed before a line is measured, so they do not count
  // toward the width.
  size_t longest = 1;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\f'; }), line.end());
    longest = std::max(longest, line.size());
  }
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Ten points in printer pixels (1200 dpi gives 166 px); the font is fixed-pitch, so the width of
  // 'M' times the longest line gives the widest line.
  int px = std::max(1, printer.resolution() * 10 / 72);
  for (;; --px) {
    font.setPixelSize(px);
    const QFontMetrics metrics(font, &printer);
    layout.lineHeight = std::max(1, metrics.lineSpacing());
    // The product is computed as long so that a long line at a large size cannot overflow int.
    if (static_cast<long>(longest) * metrics.horizontalAdvance('M') <= page.width() || px == 1) break;
  }
  layout.fontPixels = px;
  // At least one line per page, even if the line height is taller than the page.
  layout.linesPerPage = std::max(1, page.height() / layout.lineHeight);
  layout.pages = PrintOutPages(LayoutPrintOut(text, layout.linesPerPage), layout.linesPerPage);
  return layout;
}

void PrintMonitorText(const std::string& text, QPrinter& printer) {
  // The layout is computed before the painter starts, with the same font family and pixel size it
  // chose.
  const MonitorPrintLayout layout = LayOutMonitorPrint(text, printer);
  QPainter painter;
  if (!painter.begin(&printer)) return;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(layout.fontPixels);
  painter.setFont(font);
  // drawText places text by its baseline, so line i goes at i line heights plus the ascent.
  const int ascent = QFontMetrics(font, &printer).ascent();
  const auto [from, to] = PageRange(printer, static_cast<int>(layout.pages.size()));
  for (int p = from; p <= to; ++p) {
    if (p > from) printer.newPage();
    // Pages are numbered from 1 and the vector is indexed from 0.
    const std::vector<std::string>& lines = layout.pages[static_cast<size_t>(p - 1)];
    for (size_t i = 0; i < lines.size(); ++i)
      painter.drawText(0, static_cast<int>(i) * layout.lineHeight + ascent, QString::fromStdString(lines[i]));
  }
  painter.end();
}

// --- the commands ---

COCaliPrint::COCaliPrint(COCaliMeasObs& obs, Calibrator& calibrator, const COCaliSequence& sequence,
                         const QPageLayout& pageLayout)
    : m_obs(obs), m_calibrator(calibrator), m_sequence(sequence), m_pageLayout(pageLayout) {}

void COCaliPrint::Prepare(QPrinter& printer) const {
  // With an invalid layout, the printer keeps its own default page.
  if (m_pageLayout.isValid()) printer.setPageLayout(m_pageLayout);
}

bool COCaliPrint::PrintOn(QPrinter* given, QWidget* parent, bool pageRange,
                          const std::function<void(QPrinter&)>& print) const {
  // A printer that is given is used as it is set up: no dialog and no page layout from Prepare.
  if (given != nullptr) {
    print(*given);
    return true;
  }
  QPrinter printer(QPrinter::HighResolution);
  Prepare(printer);
  QPrintDialog dialog(&printer, parent);
  // Only the banks report offers a page range, from 1 to its fixed page count.
  if (pageRange) {
    dialog.setMinMax(1, COTextView::kPages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  print(printer);
  return true;
}

bool COCaliPrint::PrintAllBanks(QWidget* parent, QPrinter* given) {
  // Made once the printer is chosen: the header's time is the print's.
  return PrintOn(given, parent, true, [this](QPrinter& printer) {
    PrintBanksReport(MakeBanksReport(m_obs.GetDevice().GetSetup(), m_calibrator, m_sequence), printer);
  });
}

bool COCaliPrint::PrintCurrentCalibration(QWidget* parent, QPrinter* given) {
  std::string text;
  {
    // The wait cursor lasts only while the text is read; Restore puts the normal cursor back
    // before the warning is shown.
    platform::WaitCursor wait;
    try {
      text = ReadCurrentCalibration(m_obs.GetSerialStack(), m_limits);
    } catch (const std::exception& e) {
      wait.Restore();
      platform::MessageBox(CommunicationErrorText(e), platform::MB_ICONWARNING);
      return false;
    }
  }
  // A print cut short or never begun is no print of the calibration.
  if (!IsCompleteCurrentCalibration(text)) {
    platform::MessageBox(CommunicationErrorText(CommException(CommException::read)), platform::MB_ICONWARNING);
    return false;
  }
  // The lambda captures text by reference, which works only because PrintOn calls it before
  // returning.
  return PrintOn(given, parent, false, [&text](QPrinter& printer) { PrintMonitorText(text, printer); });
}
