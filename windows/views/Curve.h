#pragma once
// The graph's curves, one polyline per displayed column, and the event
// markers of every measurement: vertical lines, letters, comment texts and
// alarm triangles.
//
// One pass over the measurements turns them into a picture whose size
// follows the plot, not the measurement count: within one pixel column a
// curve keeps only where it enters, its lowest and highest point and where
// it leaves, which covers the same pixels as every segment would. The
// picture is kept until the data, the plot size or the scaling change, so a
// repaint (a cursor moved) only replays it.
#include <algorithm>
#include <cmath>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "Axis.h"
#include "COMeas.h"
#include "MeasColumns.h"

class CColumn;
class COMeasInterval;
class DataContext;

class CCurve : public CVO {
 public:
  explicit CCurve(DataContext& context) : m_context(&context) {}
  // rows: the window's measurements in reading order (not owned; they must
  // stay put until the next SetData or Invalidate).
  void SetData(COMeasInterval* interval, const COMeasColumns* rows, std::vector<CColumn>* columns);
  // The same for measurements one by one, which the curve copies.
  void SetData(COMeasInterval* interval, const std::vector<const COMeas*>* measurements,
               std::vector<CColumn>* columns);
  // The small font for marker labels; none: the current font.
  void SetFont(platform::CFont* font) { m_font = font; }
  // The data changed: the next Draw makes the picture again.
  void Invalidate() {
    ++m_generation;
    m_converted.Clear();
    m_given = nullptr;
  }
  // The columns' values in their units (by COMeasInterval::MakeConverters),
  // made elsewhere for the data of the last SetData (not owned; they must
  // stay put as the rows); else each Build makes them.
  void SetConverted(const COConvertedValues* converted);

  // Draws every curve and marker into the plot of size area; raises
  // *lastMeasNo to the number of the last measurement drawn.
  void Draw(CODCWrapper* dc, platform::CSize* area, int* lastMeasNo);
  // The same on the screen, where a picture over many rows is made on a
  // thread of its own: meanwhile the last picture is drawn, and ready() is
  // called on context's thread once the new one can be. The rows and the
  // converted values must stay put until then, or until Settle().
  void DrawLatest(CODCWrapper* dc, platform::CSize* area, int* lastMeasNo);
  void SetReady(QObject* context, std::function<void()> ready) {
    m_readyContext = context;
    m_ready = std::move(ready);
  }
  // Starts making the picture for the plot last drawn on the screen, so
  // that the screen waits for it rather than draws the last one meanwhile;
  // true when it is on its way.
  bool MakeLatest();
  // Whether a picture is on its way.
  bool IsMaking() const { return m_job != nullptr; }
  // Stops a picture on its way and waits for its thread: before the rows
  // it reads change.
  void Settle();
  ~CCurve() override;
  // The markers of one measurement.
  void DrawEventMarkers(const COMeas& m, int cx, int cy, CODCWrapper* dc);

  // The x of a measurement in a plot cx wide (number or time against the
  // interval's ends).
  int Position(const COMeas& m, int cx) const;
  // The same for row i of the data.
  int Position(size_t i, int cx) const;
  // The y of a value on an axis in a plot cy high, kept off its edges as
  // in the last drawing.
  double ValueY(double v, int axis, int cy) const;
  // Calls of the last picture made, for tests of its size.
  size_t PictureSize() const { return m_picture.ops.size() + m_picture.points.size(); }

 private:
  enum OpKind : uint8_t { kPath, kFill, kLabel, kTriangle };
  struct Op {
    OpKind kind;
    int column;  // pen of a path
    int x, y, w, h;  // fill; x, y of a label or triangle; path: first point, count
    platform::COLORREF colour;
    int text;  // a label's index in m_texts
    // A label's text before it is kept (the same text object for the same
    // text), and whether it is drawn trimmed.
    const std::string* source = nullptr;
    bool trim = false;
    bool operator==(const Op& o) const {
      return kind == o.kind && x == o.x && y == o.y && w == o.w && h == o.h && colour == o.colour && source == o.source;
    }
  };
  // What a marked row's markers cover, besides labels: every curve (a line
  // through the plot), or the box [left, right] x [top, bottom]; and the
  // rows [first, end) whose lines may reach into the box.
  struct Reach {
    bool everyCurve = false;
    int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    size_t first = 0, end = 0;
    void Add(int l, int r, int t, int b) {
      left = std::min(left, l);
      right = std::max(right, r);
      top = std::min(top, t);
      bottom = std::max(bottom, b);
    }
  };
  // A path of a curve as traced, and when in the pass it ended: row * 4 and
  // a phase (0 at the row, 1 before the row's markers), which orders the
  // paths of all curves as one pass over the rows would have drawn them.
  struct Path {
    uint64_t when;
    int column;
    std::vector<platform::CPoint> points;
  };
  // A curve being traced: the open pixel column and the points of the path.
  struct Trace {
    bool open = false;
    int x = 0, first = 0, low = 0, high = 0, last = 0;
    std::vector<platform::CPoint> points;
    uint64_t when = 0;
    std::vector<Path>* ended = nullptr;
  };
  struct Key {
    long start = 0, end = 0;
    int cx = -1, cy = -1, mode = -1, inset = -1, marker = -1;
    float min[2] = {0, 0}, max[2] = {0, 0};
    uint32_t mask = 0;
    uint64_t generation = 0;
    std::vector<uint64_t> columns;
    bool operator==(const Key& o) const;
  };
  // Position and value to plot coordinates, the interval's ends and the
  // axes' limits taken once.
  struct Mapping {
    bool byNumber = true;
    double start = 0, span = 1;
    int cx = 0, cy = 0, inset = 0;
    double min[2] = {0, 0}, range[2] = {1, 1};
    int X(const COMeas& m) const;
    // Asked for every few rows: inline.
    // A conversion to int truncates towards zero, as the pixels are counted.
    int X(double position) const {
      const double x = (position - start) / span * cx;
      return static_cast<int>(std::clamp(x, -kFar, kFar));
    }
    double Y(double v, int axis) const { return ValueToY(v, min[axis], range[axis], cy, inset); }
  };
  // Points far outside the plot are moved along their segment to this
  // distance, so that no coordinate overflows and the visible part stays.
  static constexpr double kFar = 100000.0;
  Mapping MakeMapping(int cx, int cy) const;
  Key MakeKey(int cx, int cy) const;
  // What a picture is made of, taken on the window's thread, so that it may
  // be made on any: the rows and values are read where they lie.
  struct Input {
    Key key;
    Mapping map;
    std::vector<double> lo, hi;  // each column's axis limits
    std::vector<int> axes, channels;
    bool shown[5] = {};  // IsChannelShown(0..4)
    int marker = 3;
    const COMeasColumns* rows = nullptr;
    const COConvertedValues* converted = nullptr;
  };
  Input MakeInput(int cx, int cy);
  // A picture: paths, fills, labels and triangles in drawing order.
  struct Picture {
    Key key;
    std::vector<Op> ops;
    std::vector<platform::CPoint> points;
    std::vector<std::string> texts;
    int lastNumber = 0;
  };
  // False when cancelled midway.
  static bool Build(const Input& in, Picture& out, const std::atomic<bool>* cancel);
  // The markers of the count events at(0) to at(count - 1) of a measurement,
  // an alarm's triangle at alarmY(column) on each column of channels whose
  // channel the alarm names, none where that is kNoY.
  static constexpr int kNoY = INT32_MIN;
  template <typename EventAt, typename AlarmY>
  static void Markers(size_t count, const EventAt& at, const AlarmY& alarmY, const std::vector<int>& channels,
                      const bool (&shown)[5], int x, int cy, std::vector<Op>& out);
  static void Segment(Trace& t, int column, int x1, double y1, int x2, double y2, int cy);
  static void CloseColumn(Trace& t);
  static void EndPath(Trace& t, int column);
  // The path goes on from (x, y), or a new one starts there.
  static void ContinueAt(Trace& t, int column, int x, int y);
  void Replay(const Picture& picture, const std::vector<Op>& ops, CODCWrapper* dc, int cx, int cy);
  // The key of a drawing on dc into area, with the inset and marker size
  // taken from dc.
  Key KeyFor(CODCWrapper* dc, const platform::CSize& area);
  void Replay(CODCWrapper* dc, const platform::CSize& area, int* lastMeasNo);
  // A picture on its way: its input, its result and whether it is still
  // wanted.
  struct Job {
    Input input;
    Picture picture;
    std::atomic<bool> cancel{false};
    bool ok = false;
    std::thread thread;
  };
  void Start(Input input);
  void Finished(const std::shared_ptr<Job>& job);

  DataContext* m_context;
  COMeasInterval* m_interval = nullptr;
  const COMeasColumns* m_rows = nullptr;
  COMeasColumns m_ownRows;  // the copy of measurements handed one by one
  std::vector<CColumn>* m_columns = nullptr;
  platform::CFont* m_font = nullptr;
  uint64_t m_generation = 0;

  COConvertedValues m_converted;  // made by Build
  const COConvertedValues* m_given = nullptr;  // or by SetConverted
  std::vector<uint64_t> m_convertedColumns;  // the column keys they were made for
  uint64_t m_convertedGeneration = 0;

  bool m_built = false;
  Picture m_picture;
  int m_inset = 0;  // the values' distance from the plot's edges (Axis.h)
  int m_markerSize = 3;  // a triangle's half width on the device drawn on
  // The screen's plot, inset and marker size at its last drawing.
  platform::CSize m_screenArea{0, 0};
  int m_screenInset = -1, m_screenMarker = 3;
  std::shared_ptr<Job> m_job;
  QObject* m_readyContext = nullptr;
  std::function<void()> m_ready;
};
