/*
 * Draws the numeric window as a table and lets the person drag the cursors over its rows.
 * DrawTable lays out the column edges from the current font and draws the headers and only the
 * rows near the scrolled position. It leaves the row height, table width, first and last
 * measurement numbers and total extent in members that DrawCursorLines, RowAt, ScrollSize and the
 * printing methods then read. Screen painting, size probing and printing all go through DrawTable,
 * each setting m_originX/m_originY so that Cell, X and Y turn document coordinates into device
 * ones. While dragging, RowAt maps the pointer to rows and a 50 ms timer keeps scrolling while the
 * pointer is outside the window; m_keepNewest, taken from the scroll position, decides whether
 * newly loaded rows are kept in view.
 */
#include "NumView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "Axis.h"
#include "COMeasObs.h"
#include "COSequence.h"
#include "NumProperties.h"
#include "core/MessageSink.h"
#include "DataContext.h"
#include "core/Text.h"
#include "ui/PainterDC.h"

using platform::COLORREF;
using platform::DT_CENTER;
using platform::DT_RIGHT;
using platform::DT_SINGLELINE;
using platform::DT_VCENTER;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kPrintTitleHeight = 200;

}  // namespace

CNumView::CNumView(CWindowLayer& layer, CDocument* document, QWidget* parent)
    : CIntervalView(layer, document, kNumericType, parent) {
  // Every 50 ms the timer replays the last drag position through MouseMove, which scrolls one more
  // row while the pointer stays outside the window; once m_autoScroll is cleared, the next tick
  // stops the timer.
  m_autoScrollTimer.setInterval(50);
  QObject::connect(&m_autoScrollTimer, &QTimer::timeout, this, [this] {
    if (m_autoScroll)
      MouseMove(platform::CPoint(0, m_lastDragY));
    else
      m_autoScrollTimer.stop();
  });
  // The person's own scrolling decides whether the newest row is kept in
  // view (the bars also move when the table grows or shrinks).
  QObject::connect(&m_vBar, &QScrollBar::actionTriggered, this, [this] { PersonScrolled(m_vBar.sliderPosition()); });
  ReloadData();
}

// Only the bar's maximum counts as the end: with a maximum of 800, a value of 800 keeps following
// the newest row and 784 stops it.
void CNumView::PersonScrolled(int y) { m_keepNewest = y >= m_vBar.maximum(); }

// --- data ---

void CNumView::Loaded(bool follow) {
  // Without following, the numbers and the event-text extent from earlier draws are cleared so the
  // next draw works them out afresh.
  if (!follow) {
    m_firstNumber = m_lastNumber = 0;
    m_labelRight = 0;
    return;
  }
  // Following a running task, the newest row stays in view, unless the
  // person scrolled away from it.
  if (!m_keepNewest) return;
  // The bars are updated first so their maximum already includes the rows just loaded; otherwise
  // the value would be set to the old end.
  UpdateScrollBars();
  m_vBar.setValue(m_vBar.maximum());
}

bool CNumView::CanZoomIn() const {
  // Zooming needs the cursors on, an anchor row (measurement number 0 means none) and a drag end
  // whose number differs from the last row drawn by at least one.
  return Layer().Cursors().IsCursorOn() && m_anchor.GetMeasNo() != 0 &&
         std::abs(m_lastNumber - m_dragEnd.GetMeasNo()) >= 1;
}

void CNumView::OnZoomIn() {
  // The same row test as CanZoomIn; the cursor state is not checked again here.
  if (m_anchor.GetMeasNo() == 0 || std::abs(m_lastNumber - m_dragEnd.GetMeasNo()) < 1) return;
  // The buffer is reloaded after zooming and before repainting, so the table shows only the new
  // range.
  Interval().ZoomTo(m_anchor, m_dragEnd);
  ReloadData();
  Repaint();
}

bool CNumView::RunProperties(COMeasInterval& copy) {
  CWindowLayer& layer = Layer();
  // The layer's interval and extra page factories pass on to the sheet, together with the layer's
  // numeric slot for the page to open on.
  COWindowPropertiesNum sheet(Context(), copy, this, layer.intervalPage, layer.extraPage,
                              &layer.lastSheetPages.numeric);
  // True only when the sheet closed with OK.
  return sheet.DoModal() == platform::IDOK;
}

// --- updates ---

void CNumView::OnGeneralUpdate(const CGenEvent& event) {
  // The base handles every event first; only a stored measurement makes this window read on and
  // repaint.
  CIntervalView::OnGeneralUpdate(event);
  if (event.kind != eMeasStored) return;
  FollowData();
  Repaint();
}

// --- drawing ---

void CNumView::DrawRule(platform::CDC& dc, int y, int tick, COLORREF color) {
  // A tick at either end and a line of the table's width between them.
  const int top = tick < 0 ? y + tick : y;
  // Negative ticks rise from y and positive ones hang from it: y 100 with tick -3 fills rows 97 to
  // 99, with tick 3 rows 100 to 102.
  const int h = std::abs(tick);
  dc.FillSolidRect(Cell(kMargin, top, kMargin + 1, top + h), color);
  dc.FillSolidRect(Cell(kMargin + m_tableWidth - 1, top, kMargin + m_tableWidth, top + h), color);
  // The rule itself is one pixel high at y, running across the full table width between the two
  // ticks.
  dc.FillSolidRect(Cell(kMargin, y, kMargin + m_tableWidth, y + 1), color);
}

void CNumView::Label(platform::CDC& dc, const std::string& text, COLORREF colour, int x, int y) {
  // Drawing converts to device coordinates, while the measure below uses the document x, so
  // m_labelRight stays in document units.
  CAxis::DrawLabel(text, colour, X(x), Y(y), &dc, &m_smallFont);
  // Where the text ends, for the table's width (the label stands 5 right).
  platform::CFont* old = dc.SelectObject(&m_smallFont);
  // The widest label end is kept across rows and draws; only Loaded(false) resets it. It widens
  // the extent and moves the row decoration's label start.
  m_labelRight = std::max(m_labelRight, x + 5 + static_cast<int>(dc.GetTextExtent(text).cx));
  dc.SelectObject(old);
}

void CNumView::DrawEvents(platform::CDC& dc, const COMeas& m, int y, const std::vector<int>& edges) {
  const int rh = m_rowHeight;
  // Event labels start two thirds of a row height right of the table, and each label moves the
  // next one right by the same step.
  int x = m_tableWidth + 2 * rh / 3;
  // The row height includes kMargin below the text, so this is the middle of the text part of the
  // row.
  const int centre = y + rh / 2 - kMargin / 2;
  const COMeasInterval& in = Interval();
  const std::vector<CColumn>& cols = in.GetColumns();
  for (const COEvent& e : m.GetEvents()) {
    const int type = e.GetType();
    if (type == COEvent::typeTaskStarted) {
      // Task start and stop are drawn whatever channels are shown: a rule along the row's top with
      // ticks down, or along its bottom with ticks up.
      DrawRule(dc, y - kMargin / 2, 3, marks::kTask);
      continue;
    }
    if (type == COEvent::typeTaskStopped) {
      DrawRule(dc, y + rh - kMargin / 2, -3, marks::kTask);
      continue;
    }
    // Types 7 to 10 follow channel 4's visibility; any other type is checked as its own channel
    // number.
    if (!in.IsChannelShown(type >= 7 && type <= 10 ? 4 : type)) continue;
    switch (type) {
      case COEvent::typeAlarm: {
        // Triangle half-height: 3 pixels on screen, 3/16 of the text height on paper, so a text
        // height of 48 units gives 9.
        const int half = dc.IsPrinting() ? 3 * dc.GetTextHeight() / 16 : 3;
        for (size_t c = 0; c < cols.size(); ++c) {
          // The event's value names the channel; every column showing that channel gets a triangle
          // just inside its left edge, pointing left.
          if (cols[c].GetChannel() != static_cast<int>(e.GetValue())) continue;
          const int left = edges[c] + 1;
          platform::CPen pen(platform::PS_SOLID, 1, marks::kAlarm);
          platform::CPen* old = dc.SelectObject(&pen);
          const platform::CPoint tri[3] = {platform::CPoint(X(left), Y(centre)), platform::CPoint(X(left + 2 * half), Y(centre - half)),
                                 platform::CPoint(X(left + 2 * half), Y(centre + half))};
          dc.Polygon(tri, 3);
          dc.SelectObject(old);
        }
        break;
      }
      case COEvent::typeComment:
        // Comment text is trimmed before it is drawn.
        Label(dc, platform::Trim(e.GetText()), marks::kComment, x, centre);
        x += 2 * rh / 3;
        break;
      case 3:
      case 7:
      case 8: {
        const char* label = type == 3 ? "C" : type == 7 ? "P" : "W";
        Label(dc, label, marks::kEvent, x, centre);
        x += 2 * rh / 3;
        break;
      }
      case 9:
      case 10:
        for (size_t c = 0; c < cols.size(); ++c)
          if (cols[c].GetChannel() == static_cast<int>(e.GetValue()))
            Label(dc, type == 9 ? "B" : "F", 0x000000, edges[c + 1], centre);
        break;
      default:
        break;
    }
  }
}

void CNumView::DrawTable(platform::CDC& dc, const platform::CRect& client, const Page& page) {
  platform::CFont* oldFont = SelectFonts(dc);
  const COMeasInterval& in = Interval();
  // Any nonzero measurement mode puts measurement numbers in the first column; zero puts times
  // there.
  const bool byNumber = in.GetMeasMode() != 0;
  // The row height is the height of a line of capitals plus kMargin: 13-pixel text gives 16-pixel
  // rows.
  m_rowHeight = kMargin + dc.GetTextExtent("ABCDEFGHIJKLMNOPQERSTUVXYZ").cy;
  const int rh = m_rowHeight;

  // Edges: [0] the first column's right edge, then each value column's.
  std::vector<int> edges;
  // The first column fits its widest sample text plus three margins.
  edges.push_back(3 * kMargin + dc.GetTextExtent(byNumber ? "Meas. No." : "88-88-88 88:88:88").cx);
  const int digits = 12 * dc.GetTextExtent("0").cx;
  std::vector<std::string> line1, line2;
  for (const CColumn& c : in.GetColumns()) {
    // Channels named by their letters need no letter in front, as in the legends.
    line1.push_back(Context().Profile().letterNames ? c.GetChannelName()
                                                    : std::string(1, c.GetChannelLetter()) + ": " + c.GetChannelName());
    line2.push_back("[" + c.GetUnitText() + "]");
    // Each value column is as wide as twelve digits or as its header plus a row height, whichever
    // is larger: digits 84, header 50 and rh 16 give 84, so edges run 60 then 144.
    edges.push_back(edges.back() + std::max(digits, dc.GetTextExtent(line1.back()).cx + rh));
  }
  // The last right edge is the table's width, used by the rules, cursor lines, labels and extent.
  m_tableWidth = edges.back();

  if (page.headers) {
    // The header takes two rows, name over unit, with a line beneath them at 2 rh; data start half
    // a row lower.
    platform::CRect r = Cell(0, 0, edges[0], rh);
    dc.DrawText(byNumber ? "Meas. No." : "Time", &r, DT_CENTER | DT_SINGLELINE);
    for (size_t c = 0; c < line1.size(); ++c) {
      platform::CRect r1 = Cell(edges[c], 0, edges[c + 1], rh);
      dc.DrawText(line1[c], &r1, DT_RIGHT | DT_SINGLELINE);
      platform::CRect r2 = Cell(edges[c], rh, edges[c + 1], 2 * rh);
      dc.DrawText(line2[c], &r2, DT_RIGHT | DT_SINGLELINE);
    }
    dc.MoveTo(X(kMargin), Y(2 * rh));
    dc.LineTo(X(m_tableWidth + kMargin), Y(2 * rh));
  }

  // Row i's top lies at 5rh/2 + i·rh in document units, the layout that RowAt, DrawCursorLines and
  // DrawPage also assume.
  int y = 5 * rh / 2;
  // The first pass reads every row and keeps it; later passes on screen go
  // straight to the rows in the client area, so a long interval costs a
  // screenful, not its length.
  const int count = m_buffer.GetCount();
  // A negative count means the buffer has not been counted yet, so it is read from the start;
  // otherwise it can be positioned by index.
  if (count < 0)
    m_buffer.MoveFirst();
  else
    m_buffer.MoveToIndex(0);
  if (m_buffer.IsAtEnd()) {
    platform::CRect r = Cell(0, y, edges[0], y + rh);
    dc.DrawText("(No data)", &r, DT_SINGLELINE);
  }
  // The first row's number anchors DrawCursorLines' row positions; it is 0 when the interval is
  // empty.
  m_firstNumber = m_buffer.IsAtEnd() ? 0 : m_buffer.GetCurrent().GetMeasNo();
  // On screen the visible range is worked out from the origin, with one spare row above and three
  // below: rh 16, origin 400 and a 320-pixel client give rows 21 to 44. Printing takes every row
  // and filters by page below.
  const int firstVisible = page.printing ? 0 : std::max(0, (m_originY - 5 * rh / 2) / rh - 1);
  const int lastVisible = page.printing ? INT32_MAX : firstVisible + client.Height() / rh + 3;
  int index = 0;
  if (count >= 0 && firstVisible > 0) {
    // Skipping ahead needs a known count; index is capped at count, so an origin past the end
    // leaves the loop with nothing to draw.
    index = std::min(firstVisible, count);
    m_buffer.MoveToIndex(index);
    y += index * rh;
  }
  for (; !m_buffer.IsAtEnd(); m_buffer.MoveNext(), ++index, y += rh) {
    // With an unknown count there is no early stop, so the first pass reads every row.
    if (count >= 0 && index > lastVisible) break;
    const COMeas& m = m_buffer.GetCurrent();
    // m_lastNumber follows each row read, including rows skipped for lying off the page.
    m_lastNumber = m.GetMeasNo();
    // Printing compares the row index with the page's firstRow and lastRow.
    const bool onPage = page.printing ? index >= page.firstRow && index <= page.lastRow
                                      : index >= firstVisible && index <= lastVisible;
    if (!onPage) continue;
    platform::CRect first = Cell(0, y, edges[0], y + rh);
    dc.DrawText(byNumber ? platform::Format("%d", m.GetMeasNo()) : m.GetMeasTime().Format("%y-%m-%d %X"), &first,
                DT_CENTER | DT_SINGLELINE);
    for (size_t c = 0; c < in.GetColumns().size(); ++c) {
      const CColumn& col = in.GetColumns()[c];
      // Value cells start at x 0 but are right-aligned, so each value ends at its column's right
      // edge.
      platform::CRect cell = Cell(0, y, edges[c + 1], y + rh);
      dc.DrawText(GetValueText(Context(), m, col.GetChannel(), col.GetUnit()), &cell, DT_RIGHT | DT_SINGLELINE);
    }
    DrawEvents(dc, m, y, edges);
    // The decoration's label start lies beyond both the first event label position and the widest
    // event text drawn so far plus half a row.
    if (m_rowDecoration)
      m_rowDecoration(dc, m.GetMeasNo(), 1, Cell(0, y, m_tableWidth, y + rh),
                      X(std::max(m_tableWidth + 2 * rh / 3, m_labelRight + rh / 2)));
  }
  // rows is the known count, or else how far the reading pass got.
  const int rows = count >= 0 ? count : index;
  // The loop may stop at the last visible row, so the newest number is read from the buffer's last
  // row.
  if (count > 0) {
    m_buffer.MoveToIndex(count - 1);
    m_lastNumber = m_buffer.GetCurrent().GetMeasNo();
  }
  // The width leaves three row heights and two margins after the table, or reaches the event
  // texts' end if that is wider; the height covers every row below the headers plus half a margin.
  m_extent = platform::CSize(std::max(3 * rh + 2 * kMargin + m_tableWidth, m_labelRight + kMargin),
                   rows * rh + 5 * rh / 2 + kMargin / 2);
  dc.SelectObject(oldFont);
}

void CNumView::DrawCursorLines(platform::CDC& dc) {
  const COMeasInterval& in = Interval();
  const int rh = m_rowHeight;
  int left, right;
  COLORREF color = marks::kCursor;
  if (m_dragging) {
    left = std::min(m_anchor.GetMeasNo(), m_dragEnd.GetMeasNo());
    right = std::max(m_anchor.GetMeasNo(), m_dragEnd.GetMeasNo());
  } else {
    // Outside a drag nothing is drawn when no left cursor is set or it lies above the first row.
    if (in.GetLeftCursor() == 0 || in.GetLeftCursor() < m_firstNumber) return;
    left = in.GetLeftCursor();
    right = in.GetRightCursor();
  }
  // Rows are found from the difference in measurement numbers: with rh 16 and first number 100,
  // left 103 gives y 87, one pixel above row 3's top at 88; yRight lies one pixel above the bottom
  // of the right cursor's row.
  const int yLeft = (left - m_firstNumber + 2) * rh + rh / 2 - 1;
  const int yRight = (right - m_firstNumber + 3) * rh + rh / 2 - 1;
  for (int y : {yLeft, yRight}) {
    if (m_dragging) {
      // The drag marks: two pixels wide, eight high.
      for (const platform::CRect& r : {Cell(kMargin, y - 3, kMargin + 2, y + 5),
                             Cell(kMargin + m_tableWidth - 1, y - 3, kMargin + m_tableWidth + 1, y + 5),
                             Cell(kMargin, y, kMargin + m_tableWidth, y + 2)})
        dc.Rectangle(r.left, r.top, r.right, r.bottom);
    } else {
      // Set cursors are drawn as filled one-pixel lines, with ticks from three pixels above to
      // four below.
      dc.FillSolidRect(Cell(kMargin, y - 3, kMargin + 1, y + 4), color);
      dc.FillSolidRect(Cell(kMargin + m_tableWidth - 1, y - 3, kMargin + m_tableWidth, y + 4), color);
      dc.FillSolidRect(Cell(kMargin, y, kMargin + m_tableWidth, y + 1), color);
    }
  }
}

void CNumView::Draw(platform::CDC& dc, const platform::CRect& client) {
  dc.FillSolidRect(client, kWhite);
  dc.SetBkMode(platform::TRANSPARENT);
  // The scroll position becomes the origin, so Cell maps document coordinates to window ones.
  const platform::CPoint scrolled = ScrollPosition(dc);
  m_originX = scrolled.x;
  m_originY = scrolled.y;
  // A default Page: headers on, screen mode.
  Page page;
  DrawTable(dc, client, page);
  if (Layer().Cursors().IsCursorOn() || m_dragging) DrawCursorLines(dc);
  DrawLoading(dc, client);
}

platform::CSize CNumView::ScrollSize() {
  // A pass in the window's font to know the table's size.
  QImage image(1, 1, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setFont(ProgramFont());
  platform::CPainterDC probe(&painter);
  Draw(probe, PaintArea());
  return m_extent;
}

platform::CSize CNumView::ContentSize() {
  const platform::CSize table = ScrollSize();
  // A 500×1000 table gives 590×1180.
  return platform::CSize(table.cx + table.cx * 18 / 100, table.cy + table.cy * 18 / 100);
}

// --- printing ---

int CNumView::RowsPerPage(platform::CDC& dc, const platform::CSize& page) {
  SelectFonts(dc);
  // The same row height formula as DrawTable, so the page split matches what is drawn.
  m_rowHeight = kMargin + dc.GetTextExtent("ABCDEFGHIJKLMNOPQERSTUVXYZ").cy;
  // A font too large for the page still prints a few rows per page.
  return std::max(4, page.cy * 80 / 100 / std::max(1, m_rowHeight));
}

int CNumView::PageCount(platform::CDC& dc, const platform::CSize& page) {
  const int rows = RowsPerPage(dc, page);
  int count = 0;
  // Counting walks the whole buffer and leaves it at the end.
  for (m_buffer.MoveFirst(); !m_buffer.IsAtEnd(); m_buffer.MoveNext()) ++count;
  const int h = rows * m_rowHeight;
  // Rows plus the 2.5-row header space, divided by one page's rows, plus one: 100 rows, 40 a page
  // and rh 20 give (2000+50)/800 + 1 = 3.
  return (count * m_rowHeight + 5 * m_rowHeight / 2) / h + 1;
}

void CNumView::DrawPage(platform::CDC& dc, const platform::CSize& size, int pageNumber) {
  const int rows = RowsPerPage(dc, size);
  const int rh = m_rowHeight;
  // The unused height is split evenly above and below, but each margin is at least two rows.
  const int margin = std::max((size.cy - rows * rh) / 2, 2 * rh);
  // The title line half a margin below the top of the page.
  // The monitor's identity as the device read it.
  const MonitorSetup& monitor = Context().GetMonitorSetup();
  const std::string title = GetWindowTitle() + " - " + monitor.m_model.ToString() + " - Serial: " +
                            monitor.m_serial.ToString() + "/" + monitor.m_version.ToString() + " - " +
                            platform::CTime::GetCurrentTime().Format("%y-%m-%d %X");
  // The title box is 2·kPrintTitleHeight high, centred at half the margin, and stops a margin
  // short of the right edge; the page number goes right-aligned in the same box.
  platform::CRect tr(0, margin / 2 - kPrintTitleHeight, size.cx - margin, margin / 2 + kPrintTitleHeight);
  dc.DrawText(title, &tr, DT_SINGLELINE | DT_VCENTER);
  dc.DrawText(platform::Format("Page: %d", pageNumber), &tr, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);

  Page page;
  page.printing = true;
  page.number = pageNumber;
  // Page 1 carries the headers and so three rows fewer.
  page.firstRow = pageNumber == 1 ? 0 : (pageNumber - 1) * rows - 3;
  // With 40 rows a page, page 1 holds rows 0 to 36 and page 2 rows 37 to 76.
  page.lastRow = pageNumber == 1 ? rows - 4 : page.firstRow + rows - 1;
  page.headers = pageNumber == 1;
  m_originX = 0;
  // The origin puts page 1's headers, and on later pages the top of row firstRow (5rh/2 +
  // firstRow·rh), at the margin.
  m_originY = pageNumber == 1 ? -margin : 5 * rh / 2 + page.firstRow * rh - margin;
  // DrawTable sets m_rowHeight again from the same font, so it agrees with RowsPerPage.
  DrawTable(dc, platform::CRect(0, 0, size.cx, size.cy), page);
}

// --- cursor drag ---

const COMeas* CNumView::RowAt(int documentY) {
  const int count = m_buffer.GetCount();
  if (count > 0) {
    // Row n's boundary lies at (n + 3) row heights; of two equally near the
    // later one is taken.
    const int rh = std::max(1, m_rowHeight);
    // With rh 16 and y 100: near is 3, candidates 2 to 4 have boundaries 80, 96 and 112, so row 3
    // at 96 wins.
    const int near = std::clamp(documentY / rh - 3, 0, count - 1);
    int best = std::max(0, near - 1);
    for (int n = best + 1; n <= std::min(count - 1, near + 1); ++n)
      if (std::abs((n + 3) * rh - documentY) <= std::abs((best + 3) * rh - documentY)) best = n;
    // The buffer is left on the chosen row, and the pointer returned is its current entry.
    m_buffer.MoveToIndex(best);
    return &m_buffer.GetCurrent();
  }
  // With no known count a linear scan runs from the start and stops once the distance grows; an
  // empty buffer gives null.
  const COMeas* best = nullptr;
  int bestDistance = INT32_MAX;
  int index = 0;
  for (m_buffer.MoveFirst(); !m_buffer.IsAtEnd(); m_buffer.MoveNext(), ++index) {
    const int boundary = (index + 3) * m_rowHeight;
    const int distance = std::abs(boundary - documentY);
    // Only a strictly larger distance stops the scan, so ties go to the later row here too.
    if (best && distance > bestDistance) break;
    best = &m_buffer.GetCurrent();
    bestDistance = distance;
  }
  return best;
}

int CNumView::PickRow(int documentY) {
  const COMeas* m = RowAt(documentY);
  // 0 when there are no rows.
  return m ? m->GetMeasNo() : 0;
}

// Window y plus the scroll value gives the document y.
const COMeas* CNumView::MeasAt(platform::CPoint p, bool) { return RowAt(p.y + ScrollY()); }

void CNumView::MouseMove(platform::CPoint p) {
  if (!m_dragging) return;
  const int y = p.y;
  // Kept so the auto-scroll timer can replay this position.
  m_lastDragY = y;
  const COMeas* row = RowAt(y + ScrollY());
  const bool changed = row && row->GetMeasNo() != m_dragEnd.GetMeasNo();
  // The drag end follows the nearest row; with no rows it stays where it was.
  if (row) m_dragEnd = *row;
  const int shown = PaintArea().Height();
  // An unchanged row with the pointer inside the window needs neither scrolling nor a repaint.
  if (!changed && y >= 0 && y < shown) return;
  const bool wasScrolling = m_autoScroll;
  // Above the window the table scrolls up a row and below it down a row, each until the bar's end;
  // otherwise auto-scroll ends.
  if (y < 0 && ScrollY() > 0) {
    SetScrollY(ScrollY() - m_rowHeight);
    m_autoScroll = true;
  } else if (y >= shown && ScrollY() < m_vBar.maximum()) {
    SetScrollY(ScrollY() + m_rowHeight);
    m_autoScroll = true;
  } else {
    m_autoScroll = false;
  }
  // The timer starts only on the change into auto-scroll, so repeated moves do not restart it.
  if (m_autoScroll && !wasScrolling) m_autoScrollTimer.start();
  update();
}

void CNumView::ButtonUp(platform::CPoint p) {
  // Cleared before the base handles the release, so the timer stops at its next tick.
  m_autoScroll = false;
  CIntervalView::ButtonUp(p);
}

void CNumView::SetScrollY(int y) {
  // The bars are brought up to date first, so the value is held to the current table size.
  UpdateScrollBars();
  m_vBar.setValue(y);
  // The value actually reached, not the one asked for, decides following, so scrolling to the end
  // while dragging brings following back.
  PersonScrolled(m_vBar.value());
}

void CNumView::wheelEvent(QWheelEvent* e) {
  CIntervalView::wheelEvent(e);
  // After the base has scrolled, the new position decides whether the newest row is followed.
  PersonScrolled(m_vBar.value());
}
