/*
 * Gives CDC the state its drawing calls share (pen, font, colours, background mode, current
 * position), each setter returning the value it replaces so a caller can restore it. RecordingDC
 * turns each drawing call into one text line in m_calls, with text measured at a fixed 8 by 16
 * units per character.
 */
#include "DeviceContext.h"

#include <algorithm>

#include "Text.h"

using platform::Format;

namespace platform {

CPoint CDC::MoveTo(int x, int y) {
  CPoint old = m_pos;
  m_pos = CPoint(x, y);
  return old;
}

bool CDC::PolyPolyline(const CPoint* points, const int* counts, int runs) {
  // The pointer advances by each run's count, skipped runs included: counts {3, 2} draw points 0
  // to 2, then 3 to 4.
  for (int r = 0; r < runs; points += counts[r++]) {
    if (counts[r] < 1) continue;
    MoveTo(points[0].x, points[0].y);
    for (int k = 1; k < counts[r]; ++k) LineTo(points[k].x, points[k].y);
  }
  // Reports success whenever there was a run, even if every run was skipped.
  return runs > 0;
}

CPen* CDC::SelectObject(CPen* pen) {
  CPen* old = m_pen;
  // A null pen selects the default pen, so m_pen is never null, which LineTo's recording
  // dereferences.
  m_pen = pen ? pen : &m_defaultPen;
  return old;
}

CFont* CDC::SelectObject(CFont* font) {
  CFont* old = m_font;
  m_font = font;
  return old;
}

platform::COLORREF CDC::SetTextColor(platform::COLORREF c) {
  platform::COLORREF old = m_textColor;
  m_textColor = c;
  return old;
}

platform::COLORREF CDC::SetBkColor(platform::COLORREF c) {
  platform::COLORREF old = m_bkColor;
  m_bkColor = c;
  return old;
}

int CDC::SetBkMode(int mode) {
  int old = m_bkMode;
  m_bkMode = mode;
  return old;
}

CPoint RecordingDC::MoveTo(int x, int y) {
  m_calls.push_back(Format("MoveTo %d,%d", x, y));
  return CDC::MoveTo(x, y);
}

bool RecordingDC::LineTo(int x, int y) {
  m_calls.push_back(Format("LineTo %d,%d pen %d/%d/%06X", x, y, m_pen->GetStyle(), m_pen->GetWidth(),
                           m_pen->GetColor()));
  m_pos = CPoint(x, y);
  return true;
}

int RecordingDC::DrawText(const std::string& text, CRect* rect, unsigned format) {
  // Width is the byte count times 8: "abc" measures 24 by 16; with DT_CALCRECT the rect is sized
  // from its top-left and nothing is recorded.
  int width = static_cast<int>(text.size()) * kCharWidth;
  if (format & platform::DT_CALCRECT) {
    rect->right = rect->left + width;
    rect->bottom = rect->top + kCharHeight;
    return kCharHeight;
  }
  m_calls.push_back(Format("DrawText \"%s\" %d,%d,%d,%d fmt %X", text.c_str(), rect->left, rect->top,
                           rect->right, rect->bottom, format));
  return kCharHeight;
}

void RecordingDC::FillSolidRect(const CRect& r, platform::COLORREF color) {
  m_calls.push_back(Format("FillSolidRect %d,%d,%d,%d %06X", r.left, r.top, r.right, r.bottom, color));
}

bool RecordingDC::Polygon(const CPoint* points, int count) {
  std::string s = "Polygon";
  for (int i = 0; i < count; ++i) s += Format(" %d,%d", points[i].x, points[i].y);
  m_calls.push_back(s);
  // False for fewer than two points, though the call is still recorded.
  return count >= 2;
}

bool RecordingDC::Rectangle(int l, int t, int r, int b) {
  m_calls.push_back(Format("Rectangle %d,%d,%d,%d", l, t, r, b));
  return true;
}

void RecordingDC::IntersectClipRect(int l, int t, int r, int b) {
  m_calls.push_back(Format("IntersectClipRect %d,%d,%d,%d", l, t, r, b));
}

void RecordingDC::TextOut(int x, int y, const std::string& text) {
  m_calls.push_back(Format("TextOut %d,%d \"%s\"", x, y, text.c_str()));
}

CSize RecordingDC::GetTextExtent(const std::string& text) {
  return CSize(static_cast<int>(text.size()) * kCharWidth, kCharHeight);
}

void RecordingDC::SaveDC() { m_calls.push_back("SaveDC"); }
void RecordingDC::RestoreDC() { m_calls.push_back("RestoreDC"); }

}  // namespace platform
