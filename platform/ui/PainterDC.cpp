#include "PainterDC.h"

#include <QFontInfo>

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

QColor ToQColor(platform::COLORREF c) { return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)); }

QFont ToQFont(const platform::LOGFONT& lf) {
  QFont f(lf.lfFaceName.empty() ? QString() : QString::fromStdString(lf.lfFaceName));
  if (lf.lfHeight != 0) f.setPixelSize(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
  f.setWeight(static_cast<QFont::Weight>(lf.lfWeight > 0 ? lf.lfWeight : platform::FW_NORMAL));
  f.setItalic(lf.lfItalic);
  f.setUnderline(lf.lfUnderline);
  return f;
}

platform::LOGFONT FromQFont(const QFont& font) {
  platform::LOGFONT lf;
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  lf.lfHeight = -pixels;
  lf.lfWeight = static_cast<int>(font.weight());
  lf.lfItalic = font.italic();
  lf.lfUnderline = font.underline();
  lf.lfFaceName = font.family().toStdString();
  return lf;
}

CPainterDC::CPainterDC(QPainter* painter) : m_painter(painter) {}

void CPainterDC::ApplyPen() {
  if (m_penApplied && m_appliedPen.GetStyle() == m_pen->GetStyle() && m_appliedPen.GetWidth() == m_pen->GetWidth() &&
      m_appliedPen.GetColor() == m_pen->GetColor())
    return;
  m_appliedPen = CPen(m_pen->GetStyle(), m_pen->GetWidth(), m_pen->GetColor());
  m_penApplied = true;
  m_textPenApplied = false;
  Qt::PenStyle style = Qt::SolidLine;
  switch (m_pen->GetStyle()) {
    case platform::PS_DASH: style = Qt::DashLine; break;
    case platform::PS_DOT: style = Qt::DotLine; break;
    case platform::PS_DASHDOT: style = Qt::DashDotLine; break;
    case platform::PS_DASHDOTDOT: style = Qt::DashDotDotLine; break;
    case platform::PS_NULL: style = Qt::NoPen; break;
    default: break;
  }
  QPen pen(ToQColor(m_pen->GetColor()));
  pen.setStyle(style);
  pen.setWidth(m_pen->GetWidth());
  m_painter->setPen(pen);
}

void CPainterDC::ApplyTextPen() {
  if (m_textPenApplied && m_appliedTextColor == m_textColor) return;
  m_painter->setPen(ToQColor(m_textColor));
  m_appliedTextColor = m_textColor;
  m_textPenApplied = true;
  m_penApplied = false;
}

const QString& CPainterDC::ToQString(const std::string& text) {
  // Both start empty, which is each other's conversion.
  if (text != m_lastText) {
    m_lastText = text;
    m_lastQText = QString::fromStdString(text);
  }
  return m_lastQText;
}

void CPainterDC::ApplyFont() {
  if (!m_font || !m_font->IsCreated()) return;
  const platform::LOGFONT& lf = m_font->GetLogFont();
  if (m_fontApplied && lf == m_appliedFont) return;
  m_painter->setFont(ToQFont(lf));
  m_appliedFont = lf;
  m_fontApplied = true;
}

const QStaticText* CPainterDC::Repeated(const QString& text) {
  const QFont& font = m_painter->font();
  for (Line& l : m_lines) {
    if (l.text != text || !(l.font == font)) continue;
    if (!l.ready) {
      l.prepared.setText(text);
      l.prepared.setTextFormat(Qt::PlainText);
      l.prepared.setPerformanceHint(QStaticText::AggressiveCaching);
      l.prepared.prepare(m_painter->transform(), font);
      l.ready = true;
    }
    return &l.prepared;
  }
  if (m_lines.size() >= 16) m_lines.erase(m_lines.begin());
  m_lines.push_back(Line{text, font, QStaticText(), false});
  return nullptr;
}

bool CPainterDC::LineTo(int x, int y) {
  ApplyPen();
  m_painter->drawLine(m_pos.x, m_pos.y, x, y);
  m_pos = CPoint(x, y);
  return true;
}

bool CPainterDC::PixelPenOnImage() const {
  return m_pen->GetStyle() == platform::PS_SOLID && m_pen->GetWidth() <= 1 && m_painter->paintEngine() != nullptr &&
         m_painter->paintEngine()->type() == QPaintEngine::Raster &&
         m_painter->transform().type() <= QTransform::TxTranslate && !m_painter->testRenderHint(QPainter::Antialiasing);
}

void CPainterDC::FillRects(const std::vector<QRect>& rects, const QColor& colour) {
  // A few rectangles go one by one: a change of the painter's pen and brush
  // costs more than the calls it spares.
  if (rects.size() < 8) {
    for (const QRect& r : rects) m_painter->fillRect(r, colour);
    return;
  }
  const QPen pen = m_painter->pen();
  const QBrush brush = m_painter->brush();
  m_painter->setPen(Qt::NoPen);
  m_painter->setBrush(colour);
  m_painter->drawRects(rects.data(), static_cast<int>(rects.size()));
  m_painter->setPen(pen);
  m_painter->setBrush(brush);
}

bool CPainterDC::PolyPolyline(const CPoint* points, const int* counts, int runs) {
  // The same lines as LineTo draws one by one, handed over at once. With a
  // pen of one solid pixel on an image, a line along an axis covers the
  // pixels of a rectangle one pixel wide, which are drawn for a third of
  // the line's cost; the pen has one colour, so that the order in which its
  // pixels come changes nothing.
  ApplyPen();
  const bool rects = PixelPenOnImage();
  m_segments.clear();
  m_rects.clear();
  const CPoint* last = nullptr;
  for (int r = 0; r < runs; points += counts[r++]) {
    for (int k = 1; k < counts[r]; ++k) {
      const CPoint& a = points[k - 1];
      const CPoint& b = points[k];
      if (rects && (a.x == b.x || a.y == b.y))
        m_rects.emplace_back(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1);
      else
        m_segments.emplace_back(a.x, a.y, b.x, b.y);
    }
    if (counts[r] > 0) last = &points[counts[r] - 1];
  }
  if (!m_segments.empty()) m_painter->drawLines(m_segments.data(), static_cast<int>(m_segments.size()));
  FillRects(m_rects, ToQColor(m_pen->GetColor()));
  if (last != nullptr) m_pos = *last;
  return runs > 0;
}

int CPainterDC::DrawText(const std::string& text, CRect* rect, unsigned format) {
  ApplyFont();
  int flags = 0;
  flags |= (format & platform::DT_CENTER) ? Qt::AlignHCenter : (format & platform::DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & platform::DT_SINGLELINE) {
    flags |= (format & platform::DT_VCENTER) ? Qt::AlignVCenter : (format & platform::DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
  }
  if (format & platform::DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & platform::DT_NOCLIP) flags |= Qt::TextDontClip;
  QRect r(rect->left, rect->top, rect->Width(), rect->Height());
  const QString& t = ToQString(text);
  if (format & platform::DT_CALCRECT) {
    QRect bound = m_painter->fontMetrics().boundingRect(
        QRect(rect->left, rect->top, (format & platform::DT_WORDBREAK) ? rect->Width() : 100000, 100000), flags, t);
    rect->right = rect->left + bound.width();
    rect->bottom = rect->top + bound.height();
    return bound.height();
  }
  QRect bound;
  const QStaticText* repeated = nullptr;
  if (m_bkMode != platform::OPAQUE && (format & platform::DT_SINGLELINE) && !(format & platform::DT_WORDBREAK))
    repeated = Repeated(t);
  if (repeated != nullptr) {
    // A line of text laid out once and drawn wherever it comes again: a
    // graph over a long task may carry the same label on every pixel
    // column. Placed in the box as drawText places it.
    const QStaticText& line = *repeated;
    const QSizeF size = line.size();
    qreal x = r.x(), y = r.y();
    if (flags & Qt::AlignHCenter) x += (r.width() - size.width()) / 2;
    else if (flags & Qt::AlignRight) x += r.width() - size.width();
    if (flags & Qt::AlignVCenter) y += (r.height() - size.height()) / 2;
    else if (flags & Qt::AlignBottom) y += r.height() - size.height();
    ApplyTextPen();
    // A line inside its box needs no clip to it.
    if ((format & platform::DT_NOCLIP) || QRectF(r).contains(QRectF(QPointF(x, y), size))) {
      m_painter->drawStaticText(QPointF(x, y), line);
    } else {
      m_painter->save();
      m_painter->setClipRect(r, Qt::IntersectClip);
      m_painter->drawStaticText(QPointF(x, y), line);
      m_painter->restore();
    }
    return static_cast<int>(std::ceil(size.height()));
  }
  if (m_bkMode == platform::OPAQUE) {
    m_painter->save();
    m_painter->setBackgroundMode(Qt::OpaqueMode);
    m_painter->setBackground(ToQColor(m_bkColor));
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(r, flags, t, &bound);
    m_painter->restore();
  } else {
    // The text's colour for it alone; the lines' pen comes back after it.
    ApplyTextPen();
    m_painter->drawText(r, flags, t, &bound);
  }
  return bound.height();
}

void CPainterDC::FillSolidRect(const CRect& rect, platform::COLORREF color) {
  m_painter->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQColor(color));
}

namespace {

// The height of a triangle pointing down from its apex at p[0] with sides
// at 45 degrees, as the graphs mark alarms; 0 for any other polygon.
int DownTriangle(const CPoint* p, int count) {
  if (count != 3) return 0;
  const int s = p[0].y - p[1].y;
  return s > 0 && p[2].y == p[1].y && p[1].x == p[0].x - s && p[2].x == p[0].x + s ? s : 0;
}

}  // namespace

bool CPainterDC::Polygon(const CPoint* points, int count) {
  if (count < 2) return false;
  // A graph marks thousands of alarms; on an image such a triangle, outline
  // and inside, is its rows of pixels, drawn for half what the polygon costs.
  if (const int s = DownTriangle(points, count); s > 0 && PixelPenOnImage()) {
    m_rects.clear();
    for (int k = 0; k <= s; ++k) m_rects.emplace_back(points[0].x - k, points[0].y - k, 2 * k + 1, 1);
    FillRects(m_rects, ToQColor(m_pen->GetColor()));
    return true;
  }
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  ApplyPen();
  const QBrush brush = m_painter->brush();
  m_painter->setBrush(ToQColor(m_pen->GetColor()));
  m_painter->drawPolygon(poly);
  m_painter->setBrush(brush);
  return true;
}

bool CPainterDC::Rectangle(int l, int t, int r, int b) {
  ApplyPen();
  m_painter->save();
  m_painter->setBrush(Qt::white);
  // The outline lies inside the rectangle, right and bottom edges excluded.
  m_painter->drawRect(l, t, r - l - 1, b - t - 1);
  m_painter->restore();
  return true;
}

void CPainterDC::IntersectClipRect(int l, int t, int r, int b) {
  m_painter->setClipRect(QRect(l, t, r - l, b - t), Qt::IntersectClip);
}

void CPainterDC::TextOut(int x, int y, const std::string& text) {
  ApplyFont();
  m_painter->save();
  m_painter->setPen(ToQColor(m_textColor));
  QFontMetrics fm = m_painter->fontMetrics();
  m_painter->drawText(x, y + fm.ascent(), QString::fromStdString(text));
  m_painter->restore();
}

CSize CPainterDC::GetTextExtent(const std::string& text) {
  ApplyFont();
  QFontMetrics fm = m_painter->fontMetrics();
  return CSize(fm.horizontalAdvance(QString::fromStdString(text)), fm.height());
}

int CPainterDC::GetTextHeight() {
  ApplyFont();
  return m_painter->fontMetrics().height();
}

void CPainterDC::SaveDC() { m_painter->save(); }
void CPainterDC::RestoreDC() {
  m_painter->restore();
  m_penApplied = m_textPenApplied = m_fontApplied = false;
}

}  // namespace platform
