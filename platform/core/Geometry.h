/*
 * Defines the value types of device coordinates and the COLORREF colour packing; rectangles are
 * half-open, holding their left and top edges but not their right and bottom.
 */
#pragma once
// Points, sizes, rectangles and colours in device units. The Windows-style
// names are the platform's own, in its namespace, so none clashes with Qt or
// the standard library.
#include <cstdint>

namespace platform {

using COLORREF = uint32_t;  // 0x00BBGGRR
constexpr COLORREF RGB(int r, int g, int b) {
  // Each channel is masked to 8 bits, red lowest: RGB(255, 128, 0) is 0x0080FF, and RGB(256, 0, 0)
  // wraps to 0.
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

struct CPoint {
  int x = 0;
  int y = 0;
  CPoint() = default;
  CPoint(int x_, int y_) : x(x_), y(y_) {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};
using POINT = CPoint;

struct CSize {
  int cx = 0;
  int cy = 0;
  CSize() = default;
  CSize(int w, int h) : cx(w), cy(h) {}
};

struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  CRect() = default;
  CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // In CRect(0, 0, 10, 10) the point (9, 9) is inside and (10, 0) is not.
  bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  // Grows by dx on each side, so width rises by 2*dx: CRect(0, 0, 10, 10) inflated by 2, 1 becomes
  // (-2, -1, 12, 11).
  void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  CPoint TopLeft() const { return {left, top}; }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};
using RECT = CRect;

}  // namespace platform
