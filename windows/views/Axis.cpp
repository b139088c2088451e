/*
 * Draws the axes of a graph and its marker triangles. CYAxis divides the vertical space into label
 * slots. It picks a tick step from a table of normalised steps scaled by the raw step's power of
 * ten, then draws the line, ticks and labels. It shrinks the area and moves the origin so the plot
 * gets the rest of the space. CXAxis picks a step from a time table or a number table, depending
 * on the measurement mode, and draws date and time labels or plain numbers. Tick and marker sizes
 * are scaled to the device's resolution when printing.
 */
#include "Axis.h"

#include <QPaintDevice>
#include <algorithm>
#include <unordered_map>
#include <cmath>

#include "MeasInterval.h"
#include "StringEx.h"
#include "core/Text.h"
#include "ui/PainterDC.h"

using platform::COLORREF;

namespace {

// However small a step the table gives, no axis draws more ticks than this.
constexpr int kMaxTicks = 1000;

int TextWidth(CODCWrapper* dc, const std::string& text) { return dc->GetDC()->GetTextExtent(text).cx; }
int TextHeight(CODCWrapper* dc, const std::string& text) { return dc->GetDC()->GetTextExtent(text).cy; }

std::string AxisLabel(double value, double step) {
  CStringEx s;
  s.AxisFormat(value, step);
  return s.GetString();
}

}  // namespace

// Gives the device's vertical dots per inch divided by the painter's vertical scale. For example,
// 600 dpi under a scale of 6.25 gives 96. A device context that is not painter-based counts as 96.
int LogPixelsY(platform::CDC& dc) {
  if (auto* p = dynamic_cast<platform::CPainterDC*>(&dc)) {
    QPainter* painter = p->GetPainter();
    if (painter && painter->device()) {
      // In the painter's units: a scaled print counts its own units an inch.
      const double scale = std::abs(painter->worldTransform().m22());
      const int dpi = painter->device()->logicalDpiY();
      return scale > 0.0 ? static_cast<int>(std::lround(dpi / scale)) : dpi;
    }
  }
  return 96;
}

// Rounds to nearest instead of truncating. For example, MulDiv(4, 96, 80) is 4.8, which becomes 5.
// A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// On screen a tick is 4 pixels. When printing, it is 4 units at 80 dpi, scaled to the device. At
// 600 dpi that gives 30.
int CAxis::GetTickLength(CODCWrapper* dc) {
  platform::CDC& d = *dc->GetDC();
  return d.IsPrinting() ? MulDiv(4, LogPixelsY(d), 80) : 4;
}

// Keeps the top and bottom insets from taking more than the height. For example, height 5 allows
// at most 2, and height 0 allows 0.
int CAxis::GetValueInset(CODCWrapper* dc, int height) {
  return std::clamp(GetTickLength(dc), 0, std::max(0, (height - 1) / 2));
}

void CAxis::DrawCenteredLabels(const std::vector<Label>& labels, int cx, int cy, CODCWrapper* dc,
                               platform::CFont* font) {
  if (labels.empty()) return;
  platform::CDC& d = *dc->GetDC();
  // Drops the plot's clip so labels can sit above the plot. The SaveDC after it gives a state to
  // return to once the labels are done.
  d.RestoreDC();  // the plot's clip
  d.SaveDC();       // keeps the device's font from the labels'
  const int oldMode = d.SetBkMode(platform::TRANSPARENT);
  platform::CFont* oldFont = font ? d.SelectObject(font) : nullptr;
  const COLORREF oldColour = d.SetTextColor(labels.front().colour);
  // A graph over a long task may carry a label on every pixel column, most
  // of them with one text: each text is measured once.
  std::unordered_map<std::string, int> halves;
  for (const Label& label : labels) {
    d.SetTextColor(label.colour);
    // Each distinct text is measured once. Half its width, plus 1, is cached.
    auto [half, added] = halves.try_emplace(*label.text, 0);
    if (added) half->second = static_cast<int>(d.GetTextExtent(*label.text).cx) / 2 + 1;
    const int textHalf = half->second;
    // However long the text, it stands whole, centred on x, yet over the
    // plot where it fits, so that it never runs off the window or the page.
    const int centre = std::clamp(label.x, textHalf, std::max(textHalf, cx - textHalf));
    const int boxHalf = std::max(100, textHalf);
    // The box spans at least 200 units and ends at y 0, so bottom-aligned text sits just above the
    // origin.
    const platform::CRect box(centre - boxHalf, -100, centre + boxHalf, 0);
    dc->DrawTextA(*label.text, &box, platform::DT_CENTER | platform::DT_BOTTOM | platform::DT_SINGLELINE);
  }
  d.SetTextColor(oldColour);
  if (font) d.SelectObject(oldFont);
  d.SetBkMode(oldMode);
  // Returns to the saved state and saves it again, so the clip set below can be dropped the same
  // way next time.
  d.RestoreDC();
  d.SaveDC();
  // The clip excludes column 0, where the axis line is.
  dc->IntersectClipRect(1, 0, cx, cy);
}

void CAxis::DrawLabel(const std::string& text, COLORREF colour, int x, int y, platform::CDC* dc, platform::CFont* font) {
  dc->SetBkColor(0xFFFFFF);
  platform::CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
  dc->SetTextColor(colour);
  // The box starts 5 units right of x and is 200 units tall, centred on y. DT_VCENTER therefore
  // puts the text's middle on y.
  platform::CRect box(x + 5, y - 99, x + 200, y + 101);
  // A text longer than the box goes on past it.
  dc->DrawText(text, &box, platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOCLIP);
  if (font) dc->SelectObject(oldFont);
  // Leaves black as the text colour, whatever colour was there before.
  dc->SetTextColor(0x000000);
}

// --- vertical axes ---

CYAxis::CYAxis() : m_steps{0.25, 0.5, 1.0, 2.5, 5.0, 10.0} {}

// For example, a range of 0..100 over 200 pixels with 20 per slot gives 10 slots and a raw step of
// 10. Here magnitude is 10 and normal is 1.0, so the step is 10. A raw step of 3.7 picks 5. A raw
// step of 0.37 truncates its logarithm to 0, so the magnitude is 1 and the step becomes 0.5. That
// is why the table starts below 1.
double CYAxis::TickStep(int available) const {
  const double range = static_cast<double>(m_interval->GetAxisMax(AxisIndex())) - m_interval->GetAxisMin(AxisIndex());
  const int slot = m_gap + m_labelSize;
  if (slot <= 0) return 0.0;
  const int labelSlots = available / slot;
  // A plot lower than one label, or an empty range, has no ticks.
  if (labelSlots <= 0 || !(range > 0.0) || !std::isfinite(range)) return 0.0;
  const double raw = range / labelSlots;
  const double magnitude = std::pow(10.0, std::trunc(std::log10(std::fabs(raw))));
  const double normal = raw / magnitude;
  double step = raw;
  for (double entry : m_steps)
    if (entry >= normal) {
      step = magnitude * entry;
      break;
    }
  return std::isfinite(step) && step > 0.0 ? step : 0.0;
}

std::vector<double> CYAxis::Ticks(double step, int available) const {
  std::vector<double> ticks;
  if (!(step > 0.0) || !std::isfinite(step)) return ticks;
  const double min = m_interval->GetAxisMin(AxisIndex());
  const double max = m_interval->GetAxisMax(AxisIndex());
  // Gives the first multiple of the step at or above min. For example, min 3 with step 2 gives 4.
  // Min 4 gives 6, which the next line steps back to 4. Min -3 gives 0, then -2.
  double t0 = (std::trunc(min / step) + 1.0) * step;
  if (t0 - step >= min) t0 -= step;
  const int slot = std::max(1, m_gap + m_labelSize);
  // Never lists more ticks than the slots plus 2, and never more than kMaxTicks.
  const int bound = std::min(kMaxTicks, available / slot + 2);
  for (int i = 0; i < bound; ++i) {
    const double v = t0 + i * step;
    if (v > max) break;
    ticks.push_back(v);
  }
  return ticks;
}

// The width is at least that of "8888". It derives available the same way Draw does, so both pick
// the same step and the same labels.
int CYAxis::LabelWidth(CODCWrapper* dc, platform::CSize* area) {
  int w = TextWidth(dc, "8888");
  const int half = static_cast<int>(m_labelSize * 0.5);
  // The labels share the height that the values span.
  const int available = area->cy - half - 2 * GetValueInset(dc, area->cy - half);
  const double step = TickStep(available);
  const int extra = GetTickLength(dc) + 4 * m_gap + m_lineOffset;
  for (double v : Ticks(step, available)) w = std::max(w, TextWidth(dc, AxisLabel(v, step)) + extra);
  return w;
}

void CYAxis::Draw(CODCWrapper* dc, platform::CSize* area) {
  const double min = m_interval->GetAxisMin(AxisIndex());
  const double max = m_interval->GetAxisMax(AxisIndex());
  const int half = static_cast<int>(m_labelSize * 0.5);
  const int height = area->cy - half;
  const int inset = GetValueInset(dc, height);
  const int available = height - 2 * inset;
  const double step = TickStep(available);
  const int tick = GetTickLength(dc);
  // With m_align 0, the axis stands at the right edge and its labels go to the right of the line.
  // m_align is also passed on as the text's alignment flags.
  const bool right = m_align == 0;
  const int width = LabelWidth(dc, area);
  const int x = right ? area->cx - width : width;
  int boxLeft, boxRight;
  if (right) {
    boxLeft = x + tick + m_lineOffset + m_gap;
    // A box 1000 wide lets any label fit. Only its edge nearest the axis matters.
    boxRight = boxLeft + 1000;
  } else {
    boxRight = x - m_lineOffset - m_gap - tick;
    boxLeft = boxRight - 1000;
  }
  dc->MoveTo(x, half);
  dc->LineTo(x, area->cy + 1);
  // A zero or negative range counts as 1 here. The tick list is empty in that case anyway, because
  // TickStep returns 0.
  const double range = max - min > 0.0 ? max - min : 1.0;
  for (double v : Ticks(step, available)) {
    const int y = static_cast<int>(std::trunc(half + ValueToY(v, min, range, height, inset)));
    dc->MoveTo(x, y);
    dc->LineTo(right ? x + tick : x - tick, y);
    const platform::CRect box(boxLeft, y - m_labelSize, boxRight, y + m_labelSize);
    dc->DrawTextA(AxisLabel(v, step), &box,
                  static_cast<unsigned>(m_align) | platform::DT_VCENTER | platform::DT_SINGLELINE);
  }
  // A right axis leaves the area left of the line, less half a label at the top, and moves the
  // origin down by that half. A left axis moves the origin right to the line.
  if (right) {
    area->cx = x;
    area->cy -= m_labelSize / 2;
    dc->MoveOffset(0, m_labelSize / 2);
  } else {
    area->cx -= x;
    dc->MoveOffset(x, 0);
  }
}

// --- horizontal axis ---

CXAxis::CXAxis()
    : m_timeSteps{1,     2,     5,     10,     20,     30,     45,     60,      120,     300,     600,     900,     1800,
                  3600,  7200,  18000, 36000,  86400,  172800, 432000, 864000,  1728000, 4320000, 8640000, 17280000},
      m_numberSteps{1, 2, 5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000} {}

// The number mode needs one line of labels under the ticks. The time mode needs two, date then
// time, with an extra gap.
void CXAxis::GetAxisPosition(CODCWrapper* dc, platform::CSize* out, int cx, int cy) {
  const int h = TextHeight(dc, "8");
  const int tick = GetTickLength(dc);
  int y;
  if (m_interval->GetMeasMode() != 0)
    y = cy - m_lineOffset - m_gap - h - tick;
  else
    y = cy - 2 * h - 3 * m_gap - m_lineOffset - tick;
  *out = platform::CSize(cx, y);
}

// For example, 3600 seconds over 600 pixels with 60 per slot gives 10 slots. The minimum is then
// trunc(360 + 1) = 361, and the time table gives 600. In number mode, a range of 95 over 6 slots
// needs 16, which gives 25.
long CXAxis::TickStep(int width) const {
  const long range = m_interval->GetEnd() - m_interval->GetStart();
  const int slot = m_gap + m_labelSize;
  if (slot <= 0) return 0;
  const double labelSlots = static_cast<double>(width) / slot;
  if (!(labelSlots >= 1.0)) return 0;  // not even one label fits
  const double minimum = std::trunc(std::max(0L, range) / labelSlots + 1.0);
  const std::vector<int>& table = m_interval->GetMeasMode() != 0 ? m_numberSteps : m_timeSteps;
  for (int entry : table)
    if (entry >= minimum) return entry;
  return std::max(1, width);
}

std::vector<long> CXAxis::Ticks(long step) const {
  std::vector<long> ticks;
  if (step <= 0) return ticks;
  const long start = m_interval->GetStart();
  const long end = m_interval->GetEnd();
  // The first multiple of the step at or above the start.
  long first = start / step * step;
  if (first < start) first += step;
  for (long v = first; v <= end && static_cast<int>(ticks.size()) < kMaxTicks; v += step) ticks.push_back(v);
  return ticks;
}

void CXAxis::Draw(CODCWrapper* dc, platform::CSize* area) {
  const long start = m_interval->GetStart();
  const long end = m_interval->GetEnd();
  platform::CSize p;
  GetAxisPosition(dc, &p, area->cx, area->cy);
  const int y = p.cy;
  const int tick = GetTickLength(dc);
  const int labelTop = y + tick + m_lineOffset + m_gap;
  const int h = TextHeight(dc, "8");
  dc->MoveTo(m_x0, y);
  dc->LineTo(m_x1, y);
  const bool byNumber = m_interval->GetMeasMode() != 0;
  // An interval of one measurement, or one instant, still draws.
  const double span = static_cast<double>(std::max(1L, end - start));
  for (long v : Ticks(TickStep(m_x1 - m_x0))) {
    // For example, start 0, end 3600, m_x0 50 and m_x1 650 put v 1800 at x 350.
    const int x = static_cast<int>(std::trunc(m_x0 + (v - start) / span * (m_x1 - m_x0)));
    const unsigned centred = platform::DT_CENTER | platform::DT_SINGLELINE;
    if (!byNumber) {
      dc->MoveTo(x, y);
      dc->LineTo(x, y + tick);
      const platform::CTime t(static_cast<time_t>(v));
      const platform::CRect date(x - 200, labelTop, x + 200, labelTop + 200);
      dc->DrawTextA(t.Format("%y-%m-%d"), &date, centred);
      const platform::CRect time(x - 200, labelTop + h + m_gap, x + 200, labelTop + h + m_gap + 200);
      dc->DrawTextA(t.Format("%X"), &time, centred);
    } else if (v > 0) {
      dc->MoveTo(x, y);
      dc->LineTo(x, y + tick);
      const platform::CRect box(x - 200, labelTop, x + 200, labelTop + 200);
      dc->DrawTextA(platform::Format("%ld", v), &box, centred);
    }
  }
  // The plot ends at the axis line.
  area->cy = y;
}

// --- marker triangles ---

namespace {

void Triangle(platform::CDC* dc, platform::CPoint* points, COLORREF colour) {
  platform::CPen pen(platform::PS_SOLID, 0, colour);
  platform::CPen* old = dc->SelectObject(&pen);
  dc->Polygon(points, 3);
  dc->SelectObject(old);
}

}  // namespace

// 3 pixels on screen. When printing, 3 units at 80 dpi, scaled like the ticks.
int MarkerSize(platform::CDC& dc) { return dc.IsPrinting() ? MulDiv(3, LogPixelsY(dc), 80) : 3; }

// Points down, with its tip at (x, y) and its base s units above.
void DrawTriangleDown(CODCWrapper* dc, int x, int y, COLORREF colour) {
  const int s = MarkerSize(*dc->GetDC());
  platform::CPoint p[3] = {platform::CPoint(x, y), platform::CPoint(x - s, y - s), platform::CPoint(x + s, y - s)};
  platform::CPen pen(platform::PS_SOLID, 0, colour);
  platform::CPen* old = dc->SelectObject(&pen);
  dc->Polygon(p, 3);
  dc->SelectObject(old);
}

// Points left, with its tip at (x, y) and its base s units to the right.
void DrawTriangleLeft(platform::CDC* dc, int x, int y, COLORREF colour) {
  const int s = MarkerSize(*dc);
  platform::CPoint p[3] = {platform::CPoint(x, y), platform::CPoint(x + s, y + s), platform::CPoint(x + s, y - s)};
  Triangle(dc, p, colour);
}

// Uses a fixed half-width of 5, whether printing or not.
void DrawTriangleDownFixed(platform::CDC* dc, int x, int y, COLORREF colour) {
  platform::CPoint p[3] = {platform::CPoint(x, y), platform::CPoint(x - 5, y - 5), platform::CPoint(x + 5, y - 5)};
  Triangle(dc, p, colour);
}
