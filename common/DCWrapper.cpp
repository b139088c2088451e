/*
 * Forwards drawing calls to a device context after adding the wrapper's offset to every
 * coordinate, so one drawing routine can paint anywhere. Most calls shift copies of their
 * arguments. PolyPolyline instead copies the points into a member buffer that is reused from call
 * to call. Polygon shifts the caller's own array.
 */
#include "DCWrapper.h"

#include <algorithm>

platform::CPoint CODCWrapper::MoveTo(int x, int y) { return m_pDC->MoveTo(x + m_offset.x, y + m_offset.y); }

bool CODCWrapper::LineTo(int x, int y) { return m_pDC->LineTo(x + m_offset.x, y + m_offset.y); }

bool CODCWrapper::PolyPolyline(const platform::CPoint* points, const int* counts, int runs) {
  int total = 0;
  // Only the points the runs use are copied, and a negative count adds none: counts {3, -1, 2}
  // copy 5 points.
  for (int r = 0; r < runs; ++r) total += std::max(0, counts[r]);
  // The buffer keeps its capacity, so later calls with no more points than before do not
  // reallocate.
  m_shifted.assign(points, points + total);
  for (platform::CPoint& p : m_shifted) p = platform::CPoint(p.x + m_offset.x, p.y + m_offset.y);
  return m_pDC->PolyPolyline(m_shifted.data(), counts, runs);
}

int CODCWrapper::DrawTextA(const std::string& text, const platform::RECT* rect, unsigned format) {
  platform::CRect r = *rect;
  r.OffsetRect(m_offset.x, m_offset.y);
  return m_pDC->DrawText(text, &r, format);
}

void CODCWrapper::FillSolidRect(const platform::RECT* rect, platform::COLORREF colour) {
  platform::CRect r = *rect;
  r.OffsetRect(m_offset.x, m_offset.y);
  m_pDC->FillSolidRect(r, colour);
}

void CODCWrapper::FillSolidRect(int x, int y, int cx, int cy, platform::COLORREF colour) {
  // cx and cy are a width and a height added to the shifted corner: offset (10,5), x=2 and cx=4
  // give left 12 and right 16.
  int l = x + m_offset.x, t = y + m_offset.y;
  m_pDC->FillSolidRect(platform::CRect(l, t, l + cx, t + cy), colour);
}

bool CODCWrapper::Polygon(platform::POINT* points, int count) {
  for (int i = 0; i < count; ++i) {
    points[i].x += m_offset.x;
    points[i].y += m_offset.y;
  }
  return m_pDC->Polygon(points, count);
}

void CODCWrapper::IntersectClipRect(int l, int t, int r, int b) {
  m_pDC->IntersectClipRect(l + m_offset.x, t + m_offset.y, r + m_offset.x, b + m_offset.y);
}

bool CODCWrapper::Rectangle(int l, int t, int r, int b) {
  return m_pDC->Rectangle(l + m_offset.x, t + m_offset.y, r + m_offset.x, b + m_offset.y);
}
