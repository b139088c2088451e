#pragma once
// Drawing on a QPainter: a widget, an image, a printer or an SVG generator.
#include <QPainter>
#include <QStaticText>
#include <string>
#include <vector>

#include "core/DeviceContext.h"

namespace platform {

QColor ToQColor(platform::COLORREF c);
QFont ToQFont(const platform::LOGFONT& lf);
// The font as the settings keep it: its character height in pixels, negative.
platform::LOGFONT FromQFont(const QFont& font);

class CPainterDC : public CDC {
 public:
  explicit CPainterDC(QPainter* painter);

  bool LineTo(int x, int y) override;
  bool PolyPolyline(const CPoint* points, const int* counts, int runs) override;
  int DrawText(const std::string& text, CRect* rect, unsigned format) override;
  void FillSolidRect(const CRect& rect, platform::COLORREF color) override;
  bool Polygon(const CPoint* points, int count) override;
  bool Rectangle(int l, int t, int r, int b) override;
  void IntersectClipRect(int l, int t, int r, int b) override;
  void TextOut(int x, int y, const std::string& text) override;
  CSize GetTextExtent(const std::string& text) override;
  int GetTextHeight() override;
  void SaveDC() override;
  void RestoreDC() override;

  QPainter* GetPainter() const { return m_painter; }

 private:
  // The pen and the font go to the painter only when they change: a graph
  // draws tens of thousands of lines and labels, and a new QPen or QFont for
  // each costs more than the drawing. While the DC draws, the painter's pen
  // and font are the DC's; a RestoreDC gives the painter back its own.
  void ApplyPen();
  // The text colour as the pen, for a text.
  void ApplyTextPen();
  void ApplyFont();
  QPainter* m_painter;
  bool m_penApplied = false;
  CPen m_appliedPen;
  bool m_textPenApplied = false;
  platform::COLORREF m_appliedTextColor = 0;
  // The text converted last: a graph may draw one label thousands of times.
  const QString& ToQString(const std::string& text);
  std::string m_lastText;
  QString m_lastQText;
  bool m_fontApplied = false;
  platform::LOGFONT m_appliedFont;
  // The last few lines of text drawn, each laid out in the painter's font
  // once it comes again.
  struct Line {
    QString text;
    QFont font;
    QStaticText prepared;
    bool ready;
  };
  std::vector<Line> m_lines;
  std::vector<QLine> m_segments;  // room for a polyline's lines
  std::vector<QRect> m_rects;  // and for rectangles of pixels
  // Whether the pen is one solid pixel on an image with no scaling, where a
  // line along an axis covers the pixels of a rectangle.
  bool PixelPenOnImage() const;
  // Fills the rectangles' pixels with the colour, the painter's pen and
  // brush kept.
  void FillRects(const std::vector<QRect>& rects, const QColor& colour);
  // The line laid out, when the text was drawn in this font before; null
  // the first time.
  const QStaticText* Repeated(const QString& text);
};

}  // namespace platform
