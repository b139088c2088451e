/*
 * Tests for the Qt-backed platform layer. Each CPainterDC test paints the same figure once through
 * the DC and once straight through QPainter, with the same clip and translation, and compares the
 * images pixel by pixel. The QtMessageSink tests answer real modal boxes with ClickWhenShown,
 * which a timer runs on the event loop while Show waits.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <thread>
#include <vector>

#include "ui/PainterDC.h"
#include "ui/QtMessageSink.h"
#include "ui/WinApp.h"

namespace {

// Clicks the button with the given text on the message box once it is up.
void ClickWhenShown(const QString& text) {
  // Runs on the event loop 10 ms later, and arms itself again until a modal message box is active.
  QTimer::singleShot(10, [text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return ClickWhenShown(text);
    // Mnemonic ampersands are removed before the label is compared; if no button matches, the box
    // is left open.
    for (QAbstractButton* b : box->buttons())
      if (b->text().remove('&') == text) return b->click();
  });
}

// What draw draws through a DC on a white image w by h, with a red pen of
// a pixel selected.
QImage DrawnOnWhite(int w, int h, const std::function<void(platform::CPainterDC&)>& draw) {
  platform::EnsureGuiApplication();
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  platform::CPainterDC dc(&painter);
  platform::CPen red(platform::PS_SOLID, 1, platform::RGB(255, 0, 0));
  dc.SelectObject(&red);
  draw(dc);
  // Painting is ended before the image is returned.
  painter.end();
  return img;
}

}  // namespace

TEST(PainterDC, DrawsWithThePenInDeviceCoordinates) {
  const QImage img = DrawnOnWhite(40, 30, [](platform::CPainterDC& dc) {
    dc.MoveTo(2, 5);
    dc.LineTo(30, 5);
    dc.FillSolidRect(platform::CRect(10, 20, 14, 24), platform::RGB(0, 0, 255));
  });
  EXPECT_EQ(img.pixelColor(15, 5), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(15, 6), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(12, 22), QColor(0, 0, 255));
  // The filled rectangle covers x from 10 to 13: its right edge at 14 is left white.
  EXPECT_EQ(img.pixelColor(14, 22), QColor(255, 255, 255));  // right edge excluded
}

// The reference draws the triangle with a zero-width pen and a brush of the same colour; the DC's
// zero-width CPen must give exactly those pixels, for tiny and large sizes, with and without a
// clip that cuts off its tip and right side.
TEST(PainterDC, ATriangleDownIsDrawnAsThePolygonIsWhateverItsSizeAndClip) {
  platform::EnsureGuiApplication();
  const QColor colour(200, 0, 0);
  for (int s : {1, 3, 4, 12})
    for (bool clipped : {false, true}) {
      QImage want(60, 60, QImage::Format_RGB32), got(60, 60, QImage::Format_RGB32);
      want.fill(Qt::white);
      got.fill(Qt::white);
      const QRect clip(0, 0, 32, 27);
      {
        QPainter painter(&want);
        if (clipped) painter.setClipRect(clip);
        QPen pen(colour);
        pen.setWidth(0);
        painter.setPen(pen);
        painter.setBrush(colour);
        const QPoint corners[3] = {{30, 30}, {30 - s, 30 - s}, {30 + s, 30 - s}};
        painter.drawPolygon(corners, 3);
      }
      {
        QPainter painter(&got);
        if (clipped) painter.setClipRect(clip);
        platform::CPainterDC dc(&painter);
        platform::CPen pen(platform::PS_SOLID, 0, platform::RGB(200, 0, 0));
        dc.SelectObject(&pen);
        const platform::CPoint corners[3] = {{30, 30}, {30 - s, 30 - s}, {30 + s, 30 - s}};
        dc.Polygon(corners, 3);
      }
      EXPECT_EQ(got, want) << "size " << s << (clipped ? ", clipped" : "");
    }
}

// Lines along an axis go to the image as rectangles of pixels: a polyline
// of them and of slanted lines, every pen of one pixel, solid or dashed,
// covers what the painter's lines cover, moved and clipped.
TEST(PainterDC, APolylineCoversThePixelsOfThePaintersLines) {
  platform::EnsureGuiApplication();
  // A fixed seed makes the random polylines the same in every run.
  uint32_t seed = 7;
  auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  std::vector<platform::CPoint> points;
  std::vector<int> counts;
  for (int run = 0; run < 40; ++run) {
    const int n = 1 + next(6);
    // Start points from -5 to 64 put some lines partly outside the 64 by 64 image.
    platform::CPoint p(next(70) - 5, next(70) - 5);
    for (int k = 0; k < n; ++k) {
      points.push_back(p);
      // Along either axis mostly, now and then slanted or standing still.
      const int kind = next(5);
      // Kind 0 takes a slanted step of up to 4 pixels, kind 1 repeats the point (a line of zero
      // length), kind 3 moves vertically, and kinds 2 and 4 move horizontally, by up to 15 pixels.
      p = kind == 0 ? platform::CPoint(p.x + next(9) - 4, p.y + next(9) - 4)
          : kind == 1 ? p
          : kind % 2 ? platform::CPoint(p.x, p.y + next(30) - 15) : platform::CPoint(p.x + next(30) - 15, p.y);
    }
    counts.push_back(n);
  }
  for (int style : {platform::PS_SOLID, platform::PS_DASH})
    for (int width : {0, 1})
      for (bool clipped : {false, true}) {
        QImage want(64, 64, QImage::Format_RGB32), got(64, 64, QImage::Format_RGB32);
        want.fill(Qt::white);
        got.fill(Qt::white);
        // The clip starts above the image, so it is cut by the image edge as well.
        const QRect clip(1, -3, 50, 45);
        {
          QPainter painter(&want);
          painter.translate(3, 2);
          if (clipped) painter.setClipRect(clip);
          QPen pen(QColor(0, 120, 200));
          pen.setWidth(width);
          pen.setStyle(style == platform::PS_DASH ? Qt::DashLine : Qt::SolidLine);
          painter.setPen(pen);
          std::vector<QLine> lines;
          size_t at = 0;
          // Each run of n points gives n-1 lines; runs are not joined, and a run of one point
          // draws nothing.
          for (int n : counts) {
            for (int k = 1; k < n; ++k)
              lines.emplace_back(points[at + k - 1].x, points[at + k - 1].y, points[at + k].x, points[at + k].y);
            at += static_cast<size_t>(n);
          }
          painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
        {
          QPainter painter(&got);
          painter.translate(3, 2);
          if (clipped) painter.setClipRect(clip);
          platform::CPainterDC dc(&painter);
          platform::CPen pen(style, width, platform::RGB(0, 120, 200));
          dc.SelectObject(&pen);
          // The same points and counts, passed in one call, must cover the same pixels as the
          // reference lines.
          dc.PolyPolyline(points.data(), counts.data(), static_cast<int>(counts.size()));
        }
        EXPECT_EQ(got, want) << "style " << style << ", width " << width << (clipped ? ", clipped" : "");
      }
}

// The pen of the lines and the colour of a text are the painter's pen by
// turns: each comes back when it is wanted again, also for a text drawn
// again as it was laid out the first time.
TEST(PainterDC, LinesAndTextsKeepTheirColoursByTurns) {
  // Each of the three rounds draws a line and then a text, so the DC must swap the painter's pen
  // between the red line colour and the blue text colour each time.
  const QImage img = DrawnOnWhite(120, 60, [](platform::CPainterDC& dc) {
    dc.SetBkMode(platform::TRANSPARENT);
    dc.SetTextColor(platform::RGB(0, 0, 255));
    for (int k = 0; k < 3; ++k) {
      dc.MoveTo(0, 5 + 20 * k);
      dc.LineTo(20, 5 + 20 * k);
      platform::CRect box(30, 20 * k, 110, 20 * k + 20);
      dc.DrawText("X", &box, platform::DT_SINGLELINE | platform::DT_VCENTER);
    }
  });
  // Reports whether any clearly red pixel and any clearly blue pixel lies in the rectangle.
  auto colours = [&](int top, int bottom, int left, int right) {
    bool red = false, blue = false;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const QColor c = img.pixelColor(x, y);
        red = red || (c.red() > 200 && c.blue() < 100);
        blue = blue || (c.blue() > 200 && c.red() < 100);
      }
    return std::make_pair(red, blue);
  };
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(img.pixelColor(10, 5 + 20 * k), QColor(255, 0, 0)) << "line " << k;
    // Each text box must hold blue glyphs and no red, so the line pen never stays behind for a
    // text.
    EXPECT_EQ(colours(20 * k, 20 * k + 20, 30, 110), std::make_pair(false, true)) << "text " << k;
  }
}

TEST(QtMessageSink, AnswersWithTheButtonClickedAlsoForAWorkerThread) {
  platform::EnsureGuiApplication();
  platform::QtMessageSink sink;
  ClickWhenShown("No");
  // Show returns the code of the button clicked, here No.
  EXPECT_EQ(sink.Show("Stop the measurement?", "Online", platform::MB_YESNO | platform::MB_ICONQUESTION), platform::IDNO);

  // A worker's question waits while the user-interface thread shows it.
  int answer = 0;
  // The worker's Show blocks until the box it asks for is answered on this thread.
  std::thread worker([&] { answer = sink.Show("Retry?", "Online", platform::MB_RETRYCANCEL); });
  ClickWhenShown("Cancel");
  while (answer == 0) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // The loop before this keeps processing events, so the box can appear and the click can land
  // while the worker waits.
  worker.join();
  EXPECT_EQ(answer, platform::IDCANCEL);
}

TEST(QtMessageSink, AQuestionAskedWhileWaitingShowsThePointerAndTheWaitComesBack) {
  platform::EnsureGuiApplication();
  platform::QtMessageSink sink;
  Qt::CursorShape during = Qt::BlankCursor;
  {
    // While this lives, the application's override cursor is the wait cursor.
    platform::WaitCursor wait;  // the application's override cursor
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // Records the override cursor's shape while the box is up.
    QTimer::singleShot(10, [&] { during = QApplication::overrideCursor()->shape(); });
    ClickWhenShown("OK");
    sink.Show("Please insert a disk", "Database Administration", platform::MB_OK);
    EXPECT_EQ(during, Qt::ArrowCursor);
    // Closing the box brings the wait cursor back; leaving the scope then removes the override
    // cursor entirely.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
