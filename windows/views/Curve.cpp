#include "Curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <unordered_set>

#include "MeasInterval.h"
#include "core/Text.h"
#include "core/VectorState.h"

using platform::COLORREF;

namespace {

constexpr COLORREF kBlack = 0x000000;
// In a path: the point after it is moved to, not drawn to.
const platform::CPoint kPenUp(INT32_MIN, INT32_MIN);

// An event of the columns as the markers read it.
struct StoredEvent {
  const COMeasColumns& rows;
  size_t e;
  int GetType() const { return rows.EventType(e); }
  float GetValue() const { return rows.EventValue(e); }
  const std::string& GetText() const { return rows.EventText(e); }
};

// A set of keys, emptied often: only the slots used are cleared.
class KeySet {
 public:
  KeySet() : m_slots(256, kEmpty) {}
  // False when the key was in already.
  bool Insert(uint64_t key) {
    if (2 * (m_used.size() + 1) > m_slots.size()) Grow();
    size_t s = Slot(key);
    while (m_slots[s] != kEmpty) {
      if (m_slots[s] == key) return false;
      s = (s + 1) & (m_slots.size() - 1);
    }
    m_slots[s] = key;
    m_used.push_back(s);
    return true;
  }
  void Clear() {
    for (size_t s : m_used) m_slots[s] = kEmpty;
    m_used.clear();
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  size_t Slot(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1); }
  void Grow() {
    std::vector<uint64_t> keys;
    for (size_t s : m_used) keys.push_back(m_slots[s]);
    m_slots.assign(m_slots.size() * 2, kEmpty);
    m_used.clear();
    for (uint64_t k : keys) Insert(k);
  }
  std::vector<uint64_t> m_slots;
  std::vector<size_t> m_used;
};

uint64_t ColumnKey(const CColumn& c) {
  return static_cast<uint64_t>(c.GetChannel()) | static_cast<uint64_t>(c.GetUnit()) << 8 |
         static_cast<uint64_t>(c.GetAxis()) << 16 | static_cast<uint64_t>(c.GetPenStyle()) << 24 |
         static_cast<uint64_t>(c.GetColor()) << 32;
}

}  // namespace

bool CCurve::Key::operator==(const Key& o) const {
  return start == o.start && end == o.end && cx == o.cx && cy == o.cy && mode == o.mode && inset == o.inset &&
         marker == o.marker && min[0] == o.min[0] &&
         min[1] == o.min[1] && max[0] == o.max[0] && max[1] == o.max[1] && mask == o.mask &&
         generation == o.generation && columns == o.columns;
}

void CCurve::SetData(COMeasInterval* interval, const COMeasColumns* rows, std::vector<CColumn>* columns) {
  Settle();
  Invalidate();
  m_interval = interval;
  m_rows = rows;
  m_columns = columns;
}

void CCurve::SetData(COMeasInterval* interval, const std::vector<const COMeas*>* measurements,
                     std::vector<CColumn>* columns) {
  Settle();
  m_ownRows.Clear();
  if (measurements != nullptr)
    for (const COMeas* m : *measurements) m_ownRows.Append(*m);
  SetData(interval, measurements ? &m_ownRows : nullptr, columns);
}

void CCurve::SetConverted(const COConvertedValues* converted) {
  m_converted.Clear();
  m_given = converted;
  m_convertedColumns.clear();
  if (m_columns != nullptr)
    for (const CColumn& c : *m_columns) m_convertedColumns.push_back(ColumnKey(c));
  m_convertedGeneration = m_generation;
}

CCurve::Mapping CCurve::MakeMapping(int cx, int cy) const {
  Mapping m;
  m.byNumber = m_interval->GetMeasMode() != 0;
  m.start = m_interval->GetStart();
  // An interval of one measurement, or one instant, is one unit wide.
  m.span = std::max(1.0, static_cast<double>(m_interval->GetEnd()) - m.start);
  m.cx = cx;
  m.cy = cy;
  m.inset = m_inset;
  for (int a = 0; a < 2; ++a) {
    m.min[a] = m_interval->GetAxisMin(a);
    const double range = static_cast<double>(m_interval->GetAxisMax(a)) - m.min[a];
    m.range[a] = range > 0.0 ? range : 1.0;
  }
  return m;
}

int CCurve::Mapping::X(const COMeas& m) const {
  return X(byNumber ? static_cast<double>(m.GetMeasNo()) : static_cast<double>(m.GetMeasTime().GetTime()));
}


int CCurve::Position(const COMeas& m, int cx) const { return MakeMapping(cx, 0).X(m); }

int CCurve::Position(size_t i, int cx) const {
  const Mapping map = MakeMapping(cx, 0);
  return map.X(map.byNumber ? static_cast<double>(m_rows->Number(i)) : static_cast<double>(m_rows->Time(i)));
}

double CCurve::ValueY(double v, int axis, int cy) const { return MakeMapping(0, cy).Y(v, axis); }

CCurve::Key CCurve::MakeKey(int cx, int cy) const {
  Key k;
  k.start = m_interval->GetStart();
  k.end = m_interval->GetEnd();
  k.cx = cx;
  k.cy = cy;
  k.inset = m_inset;
  k.marker = m_markerSize;
  k.mode = m_interval->GetMeasMode();
  for (int a = 0; a < 2; ++a) {
    k.min[a] = m_interval->GetAxisMin(a);
    k.max[a] = m_interval->GetAxisMax(a);
  }
  k.mask = m_interval->GetChannelMask();
  k.generation = m_generation;
  for (const CColumn& c : *m_columns) k.columns.push_back(ColumnKey(c));
  return k;
}

template <typename EventAt, typename AlarmY>
void CCurve::Markers(size_t count, const EventAt& at, const AlarmY& alarmY, const std::vector<int>& channels,
                     const bool (&shown)[5], int x, int cy, std::vector<Op>& out) {
  // The letters' texts, one object each, so that equal labels are seen to
  // be equal by their text's address.
  static const std::string kLetters[] = {"C", "P", "W", "B", "F"};
  auto fill = [&](int fx, int fy, int w, int h, COLORREF c) { out.push_back({kFill, 0, fx, fy, w, h, c, 0}); };
  auto label = [&](const std::string& text, bool trim, COLORREF c) {
    out.push_back({kLabel, 0, x, 0, 0, 0, c, -1, &text, trim});
  };
  for (size_t k = 0; k < count; ++k) {
    const auto& e = at(k);
    switch (e.GetType()) {
      case COEvent::typeTaskStarted:
        fill(x, 0, 3, 1, marks::kTask);
        fill(x, 0, 1, cy, marks::kTask);
        break;
      case COEvent::typeTaskStopped:
        fill(x - 3, 0, 3, 1, marks::kTask);  // the flag to the left
        fill(x, 0, 1, cy, marks::kTask);
        break;
      case COEvent::typeAlarm: {
        if (!shown[2]) break;
        const int channel = static_cast<int>(e.GetValue());
        for (size_t c = 0; c < channels.size(); ++c) {
          if (channels[c] != channel) continue;
          const int y = alarmY(c);
          if (y != kNoY) out.push_back({kTriangle, 0, x, y, 0, 0, marks::kAlarm, 0});
        }
        break;
      }
      case COEvent::typeComment:
        if (!shown[0]) break;
        fill(x, 0, 1, cy, marks::kComment);
        label(e.GetText(), true, marks::kComment);
        break;
      case COEvent::typeReadTimeout:
        if (!shown[3]) break;
        fill(x, 0, 1, cy, marks::kEvent);
        label(kLetters[0], false, marks::kEvent);
        break;
      case COEvent::typeRestart:
      case COEvent::typeStatus:
      case COEvent::typeNoReading:
      case COEvent::typeFault: {
        if (!shown[4]) break;
        const int t = e.GetType();
        const COLORREF c = t <= COEvent::typeStatus ? marks::kEvent : kBlack;
        fill(x, 0, 1, cy, c);
        label(kLetters[t == COEvent::typeRestart ? 1 : t == COEvent::typeStatus ? 2 : t == COEvent::typeNoReading ? 3 : 4],
              false, c);
        break;
      }
      default:
        break;
    }
  }
}

// The path stands at (x, first); the column's segments cover the span from
// its lowest to its highest point, drawn once, and the path goes on from
// where they ended.
void CCurve::CloseColumn(Trace& t) {
  if (t.low == t.high) return;
  if (t.first != t.low) {
    t.points.push_back(kPenUp);
    t.points.emplace_back(t.x, t.low);
  }
  t.points.emplace_back(t.x, t.high);
  if (t.last != t.high) {
    t.points.push_back(kPenUp);
    t.points.emplace_back(t.x, t.last);
  }
}

void CCurve::EndPath(Trace& t, int column) {
  if (!t.open) return;
  t.open = false;
  CloseColumn(t);
  if (t.points.size() >= 2) {
    t.ended->push_back({t.when, column, std::move(t.points)});
    t.points = std::vector<platform::CPoint>();
  }
  t.points.clear();
}

void CCurve::ContinueAt(Trace& t, int column, int x, int y) {
  if (t.open && t.x == x && t.last == y) return;
  EndPath(t, column);
  t.open = true;
  t.x = x;
  t.first = t.low = t.high = t.last = y;
  t.points.emplace_back(x, y);
}

void CCurve::Segment(Trace& t, int column, int x1, double y1d, int x2, double y2d, int cy) {
  // Ends far off the plot move along the segment towards it.
  const double lo = -kFar, hi = cy + kFar;
  auto pull = [&](int& xa, double& ya, int xb, double yb) {
    if (ya >= lo && ya <= hi) return;
    const double bound = ya < lo ? lo : hi;
    const double f = (bound - yb) / (ya - yb);
    xa = static_cast<int>(xb + (xa - xb) * f);
    ya = bound;
  };
  pull(x1, y1d, x2, y2d);
  pull(x2, y2d, x1, y1d);
  const int y1 = static_cast<int>(y1d);
  const int y2 = static_cast<int>(y2d);
  ContinueAt(t, column, x1, y1);
  if (x2 == t.x) {
    t.low = std::min(t.low, y2);
    t.high = std::max(t.high, y2);
    t.last = y2;
    return;
  }
  // Leaving the pixel column: its span, then on to the next one.
  CloseColumn(t);
  t.points.emplace_back(x2, y2);
  t.x = x2;
  t.first = t.low = t.high = t.last = y2;
}

CCurve::Input CCurve::MakeInput(int cx, int cy) {
  Input in;
  in.key = MakeKey(cx, cy);
  in.map = MakeMapping(cx, cy);
  in.marker = m_markerSize;
  in.rows = m_rows;
  for (int k = 0; k < 5; ++k) in.shown[k] = m_interval->IsChannelShown(k);
  const std::vector<CColumn>& cols = *m_columns;
  for (const CColumn& c : cols) {
    const int axis = c.GetAxis() == 0 ? 0 : 1;
    in.axes.push_back(axis);
    in.channels.push_back(c.GetChannel());
    in.lo.push_back(m_interval->GetAxisMin(axis));
    in.hi.push_back(m_interval->GetAxisMax(axis));
  }
  // The values in their units, made once for the data.
  std::vector<uint64_t> keys;
  for (const CColumn& c : cols) keys.push_back(ColumnKey(c));
  in.converted = m_given != nullptr ? m_given : &m_converted;
  if (m_convertedGeneration != m_generation || keys != m_convertedColumns || in.converted->Columns() != cols.size() ||
      in.converted->Size() != m_rows->Size()) {
    std::vector<COValueConverter> converters;
    for (const CColumn& c : cols) converters.emplace_back(*m_context, c.GetChannel(), c.GetUnit());
    SetConverted(nullptr);
    m_converted.Convert(*m_rows, converters);
    in.converted = &m_converted;
  }
  return in;
}

bool CCurve::Build(const Input& in, Picture& out, const std::atomic<bool>* cancel) {
  platform::ClearVectorState();
  out.key = in.key;
  out.ops.clear();
  out.points.clear();
  out.texts.clear();
  out.lastNumber = 0;
  auto cancelled = [cancel] { return cancel != nullptr && cancel->load(std::memory_order_relaxed); };
  const COMeasColumns& d = *in.rows;
  const size_t rows = d.Size();
  // A single measurement draws neither lines nor markers.
  if (rows < 2) {
    if (rows == 1) out.lastNumber = d.Number(0);
    return true;
  }
  const size_t n = in.channels.size();
  const Mapping& map = in.map;
  const int cy = map.cy;
  const std::vector<double>& lo = in.lo;
  const std::vector<double>& hi = in.hi;
  const std::vector<int>& axes = in.axes;
  const COConvertedValues* converted = in.converted;
  const int* numbers = d.Numbers();
  const time_t* times = d.Times();
  auto position = [&](size_t i) { return map.byNumber ? static_cast<double>(numbers[i]) : static_cast<double>(times[i]); };
  auto xAt = [&](size_t i) { return map.X(position(i)); };
  // Positions that never go back put the rows of one pixel column side by
  // side, found by a search.
  const bool rising = map.byNumber ? d.NumbersRise() : d.TimesRise();
  // From row from on, the last row for which keep holds, keep holding from
  // row from up to some row and not after it; and the same back from row
  // from: a search, the rows' positions rising.
  auto lastKept = [&](size_t from, const auto& keep) {
    size_t low = from, step = 1;
    while (low + step < rows && keep(low + step)) {
      low += step;
      step *= 2;
    }
    size_t high = std::min(rows, low + step);
    while (high - low > 1) {
      const size_t mid = low + (high - low) / 2;
      (keep(mid) ? low : high) = mid;
    }
    return low;
  };
  auto firstKept = [&](size_t from, const auto& keep) {
    size_t high = from, step = 1;
    while (high >= step && keep(high - step)) {
      high -= step;
      step *= 2;
    }
    size_t low = high >= step ? high - step : 0;
    if (keep(low)) return low;
    while (high - low > 1) {
      const size_t mid = low + (high - low) / 2;
      (keep(mid) ? high : low) = mid;
    }
    return high;
  };
  // The same from a guess at or after from: a few looks when it is close.
  auto lastKeptNear = [&](size_t from, size_t guess, const auto& keep) {
    guess = std::min(guess, rows - 1);
    if (guess <= from + 1 || !keep(from + 1)) return lastKept(from, keep);
    if (keep(guess)) return lastKept(guess, keep);
    // Back from the guess, which fails, to a row that keeps, then between.
    size_t high = guess, low = from, step = 1;
    while (high - from > step && !keep(high - step)) {
      high -= step;
      step *= 2;
    }
    if (high - from > step) low = high - step;
    while (high - low > 1) {
      const size_t mid = low + (high - low) / 2;
      (keep(mid) ? low : high) = mid;
    }
    return low;
  };
  // The last row from s on that lies on the pixel column of row s (or one
  // before it: a stretch may end early). Pixel columns next to each other
  // hold about as many rows: guess is where that would end it.
  auto columnEnd = [&](size_t s, size_t guess) {
    const int x = xAt(s);
    if (!rising) {
      size_t r = s;
      while (r + 1 < rows && r < s + 128 && xAt(r + 1) == x) ++r;
      return r;
    }
    return lastKeptNear(s, guess, [&](size_t r) { return xAt(r) == x; });
  };

  // The markers, row by row; a stop ends the lines after its row. Of equal
  // markers on one pixel column only the last is drawn: it covers the
  // others, whatever was drawn between them. A row whose markers all went
  // so is no marked row. Stretches of pixel columns are gone over side by
  // side, each into a part of its own.
  struct MarkerPart {
    std::vector<Op> markers;
    std::vector<uint64_t> when;
    // The marked rows, in order, and whether each stops the lines.
    std::vector<size_t> rows;
    std::vector<char> stops;
    std::vector<Reach> reach;
    std::vector<std::string> texts;
  };
  const bool alarmsShown = in.shown[2];
  auto alarmY = [&](size_t c, size_t row) {
    const float v = converted->Value(c, row);
    if (v == MeasValue::kNoValue) return kNoY;
    return static_cast<int>(std::clamp(map.Y(v, axes[c]), -kFar, kFar));
  };
  auto markerPass = [&](size_t e0, size_t e1, MarkerPart& part) {
    struct Pending {
      Op op;
      size_t row;
    };
    struct OpHash {
      size_t operator()(const Op& o) const {
        size_t h = static_cast<size_t>(o.kind) * 0x9E3779B97F4A7C15ull;
        for (long long v : {static_cast<long long>(o.x), static_cast<long long>(o.y), static_cast<long long>(o.w),
                            static_cast<long long>(o.h), static_cast<long long>(o.colour),
                            reinterpret_cast<long long>(o.source)})
          h = (h ^ static_cast<size_t>(v)) * 0x100000001B3ull;
        return h;
      }
    };
    std::vector<Pending> column;  // the markers of one pixel column
    std::vector<size_t> columnStops;
    std::vector<Op> ops;
    std::unordered_set<Op, OpHash> later;
    std::vector<char> keep;
    // Marks the row; what its op (none for a stop) covers widens its reach.
    auto mark = [&](size_t row, bool stopping, const Op* op) {
      if (part.rows.empty() || part.rows.back() != row) {
        part.rows.push_back(row);
        part.stops.push_back(0);
        part.reach.push_back(Reach());
      }
      part.stops.back() = part.stops.back() || stopping;
      Reach& r = part.reach.back();
      if (stopping || (op != nullptr && op->kind == kFill && op->h > 1)) {
        r.everyCurve = true;
      } else if (op != nullptr && op->kind == kTriangle) {
        r.Add(op->x - in.marker, op->x + in.marker, op->y - in.marker, op->y);
      } else if (op != nullptr && op->kind == kFill) {
        r.Add(op->x, op->x + op->w - 1, op->y, op->y + op->h - 1);
      }
    };
    auto flush = [&] {
      later.clear();
      keep.assign(column.size(), 0);
      for (size_t k = column.size(); k-- > 0;) keep[k] = later.insert(column[k].op).second;
      size_t stop = 0;
      for (size_t k = 0; k < column.size(); ++k) {
        if (!keep[k]) continue;
        for (; stop < columnStops.size() && columnStops[stop] <= column[k].row; ++stop)
          mark(columnStops[stop], true, nullptr);
        Op op = column[k].op;
        if (op.kind == kLabel) {
          part.texts.push_back(op.trim ? platform::Trim(*op.source) : *op.source);
          op.text = static_cast<int>(part.texts.size()) - 1;
        }
        part.markers.push_back(op);
        part.when.push_back(static_cast<uint64_t>(column[k].row) * 4 + 2);
        mark(column[k].row, false, &op);
      }
      for (; stop < columnStops.size(); ++stop) mark(columnStops[stop], true, nullptr);
      column.clear();
      columnStops.clear();
    };
    // A first look from each pixel column's last event back finds the rows
    // that draw something not drawn again after them; only their markers
    // are made. Events of one key draw the same on one pixel column.
    KeySet seen;
    // The rows of a pixel column with events: the row, its first event and
    // how many it has.
    struct MarkedRow {
      size_t row, first, count;
    };
    std::vector<MarkedRow> rowsOfColumn, drawing;
    auto drawsAnew = [&](const MarkedRow& r) {
      bool anew = false;
      for (size_t e = r.first + r.count; e-- > r.first;) {
        const int type = d.EventType(e);
        if (type == COEvent::typeAlarm) {
          if (!alarmsShown) continue;
          const int channel = static_cast<int>(d.EventValue(e));
          for (size_t c = n; c-- > 0;) {
            if (in.channels[c] != channel) continue;
            const int y = alarmY(c, r.row);
            if (y != kNoY) anew |= seen.Insert(uint64_t{1} << 62 | uint64_t{c} << 32 | static_cast<uint32_t>(y));
          }
        } else {
          anew |= seen.Insert(uint64_t{1} << 63 | static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32 |
                              (type == COEvent::typeComment ? d.EventTextId(e) : 0u));
        }
      }
      return anew;
    };
    auto makeColumn = [&] {
      seen.Clear();
      drawing.clear();
      for (size_t k = rowsOfColumn.size(); k-- > 0;)
        if (drawsAnew(rowsOfColumn[k])) drawing.push_back(rowsOfColumn[k]);
      for (size_t k = drawing.size(); k-- > 0;) {
        const size_t i = drawing[k].row, first = drawing[k].first;
        ops.clear();
        Markers(
            drawing[k].count, [&](size_t j) { return StoredEvent{d, first + j}; },
            [&](size_t c) { return alarmY(c, i); }, in.channels, in.shown, xAt(i), cy, ops);
        for (const Op& op : ops) column.push_back({op, i});
      }
      rowsOfColumn.clear();
      flush();
    };
    int columnX = 0;
    size_t steps = 0;
    for (size_t e = e0; e < e1;) {
      if ((++steps & 0xFFF) == 0 && cancelled()) return;
      const size_t i = d.EventRow(e);
      size_t end = e;
      while (end < e1 && d.EventRow(end) == i) ++end;
      const int x = xAt(i);
      if (x != columnX) makeColumn();
      columnX = x;
      rowsOfColumn.push_back({i, e, end - e});
      for (size_t k = e; k < end; ++k)
        if (d.EventType(k) == COEvent::typeTaskStopped) {
          columnStops.push_back(i);
          break;
        }
      e = end;
    }
    makeColumn();
    // The rows whose lines may meet what a marked row draws: those on the
    // pixel columns it covers and one column either side, and the rows just
    // beyond, whose lines reach into them.
    for (size_t k = 0; k < part.rows.size() && rising; ++k) {
      Reach& r = part.reach[k];
      if (r.everyCurve || r.left > r.right) continue;
      const size_t a = firstKept(part.rows[k], [&](size_t i) { return xAt(i) >= r.left - 1; });
      const size_t b = lastKept(part.rows[k], [&](size_t i) { return xAt(i) <= r.right + 1; });
      r.first = a > 0 ? a - 1 : 0;
      r.end = std::min(rows, b + 2);
    }
  };
  // The parts start where a pixel column does.
  const size_t events = d.EventCount();
  const size_t partCount = std::clamp<size_t>(events / 100000, 1, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<size_t> bounds{0};
  for (size_t k = 1; k < partCount; ++k) {
    size_t e = std::max(bounds.back(), events * k / partCount);
    if (e >= events) break;
    const int x = xAt(d.EventRow(e));
    while (e < events && xAt(d.EventRow(e)) == x) ++e;
    if (e < events && e > bounds.back()) bounds.push_back(e);
  }
  bounds.push_back(events);
  std::vector<MarkerPart> parts(bounds.size() - 1);
  ForEachColumn(parts.size(), events, [&](size_t k) { markerPass(bounds[k], bounds[k + 1], parts[k]); });
  std::vector<Op> markers;
  std::vector<uint64_t> markerWhen;
  std::vector<size_t> markedRows;
  std::vector<char> stops;
  std::vector<Reach> reach;
  for (MarkerPart& part : parts) {
    const int offset = static_cast<int>(out.texts.size());
    for (Op& op : part.markers)
      if (op.kind == kLabel) op.text += offset;
    out.texts.insert(out.texts.end(), std::make_move_iterator(part.texts.begin()),
                     std::make_move_iterator(part.texts.end()));
    markers.insert(markers.end(), part.markers.begin(), part.markers.end());
    markerWhen.insert(markerWhen.end(), part.when.begin(), part.when.end());
    markedRows.insert(markedRows.end(), part.rows.begin(), part.rows.end());
    stops.insert(stops.end(), part.stops.begin(), part.stops.end());
    reach.insert(reach.end(), part.reach.begin(), part.reach.end());
  }

  // Each curve on its own, side by side. Where many rows share a pixel
  // column, a stretch of them with every value on the axis, without
  // markers or stops, only widens the column's span, which the extremes of
  // its blocks give without tracing each segment; a stretch whose values
  // are all absent or off the axis draws nothing.
  std::vector<std::vector<Path>> paths(n);
  auto trace = [&](size_t c) {
    Trace t;
    t.ended = &paths[c];
    const int column = static_cast<int>(c);
    const int axis = axes[c];
    const double low = lo[c], high = hi[c];
    const float* y = converted->Values(c);
    using Extremes = COConvertedValues::Extremes;
    auto onAxis = [&](float v) { return v != MeasValue::kNoValue && v >= low && v <= high; };
    auto blockOnAxis = [&](const Extremes& e, size_t count) {
      return e.present == count && !e.nan && e.low >= low && e.high <= high;
    };
    auto offAxis = [&](float v) { return v == MeasValue::kNoValue || (v == v && (v < low || v > high)); };
    auto blockOffAxis = [&](const Extremes& e, size_t) {
      return !e.nan && (e.present == 0 || e.low > high || e.high < low);
    };
    double prevV = 0, prevY = 0, curV = 0, curY = 0;
    bool prevValid = MeasValue(y[0]).IsValid();
    if (prevValid) {
      prevV = y[0];
      prevY = map.Y(prevV, axis);
    }
    int prevX = xAt(0);
    size_t mark = 0;  // the first row with events at or after s
    size_t columnRows = 0;  // the rows after the first of the last pixel column
    // A row's markers stand over the lines before it and under those after
    // it: the path ends there.
    // A row whose markers stand off the curve's lines nearby need not end
    // it: nothing of the one lies over the other.
    auto reaches = [&](const Extremes& e, const Reach& r) {
      const double top = std::clamp(map.Y(e.high, axis), -kFar, kFar);
      const double bottom = std::clamp(map.Y(e.low, axis), -kFar, kFar);
      return !(bottom < r.top - 1 || top > r.bottom + 1);
    };
    auto meets = [&](const Reach& r) {
      if (r.everyCurve || !rising) return true;
      // The blocks about the rows tell at once of most curves that they
      // pass far off the markers.
      const Extremes about = converted->Around(c, r.first, r.end);
      if (!about.nan && (about.present == 0 || !reaches(about, r))) return false;
      const Extremes e = converted->Range(c, r.first, r.end);
      if (e.nan) return true;
      if (e.present == 0) return false;
      return reaches(e, r);
    };
    auto endAtMarkers = [&](size_t row) {
      while (mark < markedRows.size() && markedRows[mark] < row) ++mark;
      if (mark < markedRows.size() && markedRows[mark] == row && meets(reach[mark])) {
        t.when = static_cast<uint64_t>(row) * 4 + 1;
        EndPath(t, column);
      }
    };
    size_t steps = 0;
    for (size_t i = 1; i < rows;) {
      if ((++steps & 0x3FF) == 0 && cancelled()) return;
      const size_t s = i - 1;  // the segment from row s to row i
      while (mark < markedRows.size() && markedRows[mark] < s) ++mark;
      const bool markedAtS = mark < markedRows.size() && markedRows[mark] == s;
      Extremes passed;
      if (offAxis(y[s])) {
        const size_t q = converted->Walk(c, i, rows, offAxis, blockOffAxis, &passed) - 1;
        if (q > s) {
          // Every segment of the stretch is left out.
          t.when = static_cast<uint64_t>(i) * 4;
          EndPath(t, column);
          prevValid = MeasValue(y[q]).IsValid();
          if (prevValid) {
            prevV = y[q];
            prevY = map.Y(prevV, axis);
          }
          prevX = xAt(q);
          i = q + 1;
          continue;
        }
      } else if (prevValid && onAxis(y[s]) && !(markedAtS && stops[mark])) {
        size_t limit = columnEnd(s, s + columnRows);
        columnRows = limit - s;
        const size_t next = markedAtS ? mark + 1 : mark;
        if (next < markedRows.size()) limit = std::min(limit, markedRows[next]);
        const size_t q = limit > s ? converted->Walk(c, i, limit + 1, onAxis, blockOnAxis, &passed) - 1 : s;
        if (q > s) {
          // As the segments through the stretch would have traced it.
          t.when = static_cast<uint64_t>(i) * 4;
          ContinueAt(t, column, prevX, static_cast<int>(prevY));
          const int ya = static_cast<int>(map.Y(passed.low, axis));
          const int yb = static_cast<int>(map.Y(passed.high, axis));
          t.low = std::min({t.low, ya, yb});
          t.high = std::max({t.high, ya, yb});
          prevV = y[q];
          prevY = map.Y(prevV, axis);
          t.last = static_cast<int>(prevY);
          endAtMarkers(q);
          i = q + 1;
          continue;
        }
      }
      // One segment.
      const bool curValid = MeasValue(y[i]).IsValid();
      if (curValid) {
        curV = y[i];
        curY = map.Y(curV, axis);
      }
      const int x = xAt(i);
      t.when = static_cast<uint64_t>(i) * 4;
      const bool inRange = (prevV >= low && prevV <= high) || (curV >= low && curV <= high);
      const bool stop = markedAtS && stops[mark];
      if (!prevValid || !curValid || stop || !inRange)
        EndPath(t, column);
      else
        Segment(t, column, prevX, prevY, x, curY, cy);
      std::swap(prevV, curV);
      std::swap(prevY, curY);
      prevValid = curValid;
      prevX = x;
      endAtMarkers(i);
      ++i;
    }
    t.when = static_cast<uint64_t>(rows) * 4;
    EndPath(t, column);
  };
  // Curves enough for a thread each go side by side, a few to a share: a
  // kept thread woken for a short share is slow to come.
  const size_t shares = std::clamp<size_t>(rows / 50000, 1, std::max<size_t>(1, n));
  ForEachColumn(shares, rows, [&](size_t k) {
    for (size_t c = n * k / shares; c < n * (k + 1) / shares; ++c) trace(c);
  });

  // The paths and markers in the order of one pass over the rows.
  std::vector<const Path*> ordered;
  size_t points = 0;
  for (const auto& column : paths)
    for (const Path& p : column) {
      ordered.push_back(&p);
      points += p.points.size();
    }
  out.ops.reserve(ordered.size() + markers.size());
  out.points.reserve(points);
  std::sort(ordered.begin(), ordered.end(), [](const Path* a, const Path* b) {
    return a->when != b->when ? a->when < b->when : a->column < b->column;
  });
  size_t marker = 0;
  for (const Path* p : ordered) {
    for (; marker < markers.size() && markerWhen[marker] < p->when; ++marker) out.ops.push_back(markers[marker]);
    out.ops.push_back(
        {kPath, p->column, static_cast<int>(out.points.size()), 0, static_cast<int>(p->points.size()), 0, 0, 0});
    out.points.insert(out.points.end(), p->points.begin(), p->points.end());
  }
  for (; marker < markers.size(); ++marker) out.ops.push_back(markers[marker]);
  out.lastNumber = d.Number(rows - 1);
  return !cancelled();
}

void CCurve::Replay(const Picture& picture, const std::vector<Op>& ops, CODCWrapper* dc, int cx, int cy) {
  // Pens are made once per paint, one per column, however many there are.
  std::vector<platform::CPen> pens;
  pens.reserve(m_columns->size());
  for (const CColumn& c : *m_columns) pens.emplace_back(c.GetPenStyle(), 1, c.GetColor());
  platform::CPen* old = nullptr;
  std::vector<platform::CPoint> runPoints;
  std::vector<int> runCounts;
  for (const Op& op : ops) {
    switch (op.kind) {
      case kPath: {
        if (static_cast<size_t>(op.column) >= pens.size()) break;
        platform::CPen* before = dc->SelectObject(&pens[static_cast<size_t>(op.column)]);
        if (old == nullptr) old = before;
        // The stretches between pen lifts, all at once.
        const platform::CPoint* p = &picture.points[static_cast<size_t>(op.x)];
        runPoints.clear();
        runCounts.clear();
        for (int k = 0; k < op.w;) {
          int end = k + 1;
          while (end < op.w && !(p[end] == kPenUp)) ++end;
          runPoints.insert(runPoints.end(), p + k, p + end);
          runCounts.push_back(end - k);
          k = end + 1;
        }
        dc->PolyPolyline(runPoints.data(), runCounts.data(), static_cast<int>(runCounts.size()));
        break;
      }
      case kFill:
        dc->FillSolidRect(op.x, op.y, op.w, op.h, op.colour);
        break;
      case kLabel:
        break;
      case kTriangle:
        DrawTriangleDown(dc, op.x, op.y, op.colour);
        break;
    }
  }
  if (old) dc->SelectObject(old);
  // The labels stand above the plot, outside its clip, which each of them
  // lifts and narrows again: they come last, so that no marker after one is
  // cut by the narrowed clip.
  std::vector<CAxis::Label> labels;
  for (const Op& op : ops)
    if (op.kind == kLabel) labels.push_back({&picture.texts[static_cast<size_t>(op.text)], op.colour, op.x});
  CAxis::DrawCenteredLabels(labels, cx, cy, dc, m_font);
  dc->GetDC()->SetBkColor(0xFFFFFF);
}

CCurve::Key CCurve::KeyFor(CODCWrapper* dc, const platform::CSize& area) {
  m_inset = CAxis::GetValueInset(dc, area.cy);
  m_markerSize = MarkerSize(*dc->GetDC());
  return MakeKey(area.cx, area.cy);
}

void CCurve::Replay(CODCWrapper* dc, const platform::CSize& area, int* lastMeasNo) {
  Replay(m_picture, m_picture.ops, dc, area.cx, area.cy);
  if (!m_rows->Empty() && m_picture.lastNumber >= *lastMeasNo) *lastMeasNo = m_picture.lastNumber;
}

void CCurve::Draw(CODCWrapper* dc, platform::CSize* area, int* lastMeasNo) {
  if (m_interval == nullptr || m_rows == nullptr || m_columns == nullptr) return;
  const Key key = KeyFor(dc, *area);
  if (!m_built || !(key == m_picture.key)) {
    // A picture on its way for the same drawing is waited for; one for
    // another is not needed.
    if (m_job && m_job->input.key == key) {
      m_job->thread.join();
      const bool ok = m_job->ok;
      if (ok) m_picture = std::move(m_job->picture);
      m_job.reset();
      m_built = m_built || ok;
    }
    if (!m_built || !(key == m_picture.key)) {
      Settle();
      Build(MakeInput(area->cx, area->cy), m_picture, nullptr);
      m_built = true;
    }
  }
  Replay(dc, *area, lastMeasNo);
}

void CCurve::DrawLatest(CODCWrapper* dc, platform::CSize* area, int* lastMeasNo) {
  if (m_interval == nullptr || m_rows == nullptr || m_columns == nullptr) return;
  const Key key = KeyFor(dc, *area);
  m_screenArea = *area;
  m_screenInset = m_inset;
  m_screenMarker = m_markerSize;
  // The first picture, and any without a thread to tell when one is ready,
  // is made here and now.
  if (!m_built || m_readyContext == nullptr) {
    Draw(dc, area, lastMeasNo);
    return;
  }
  if (!(key == m_picture.key) && !(m_job && m_job->input.key == key)) Start(MakeInput(area->cx, area->cy));
  // Meanwhile the last picture, where its curves are still the window's.
  if (m_picture.key.columns.size() == m_columns->size()) Replay(dc, *area, lastMeasNo);
}

bool CCurve::MakeLatest() {
  if (!m_built || m_readyContext == nullptr || m_screenInset < 0 || m_interval == nullptr || m_rows == nullptr ||
      m_columns == nullptr)
    return false;
  m_inset = m_screenInset;
  m_markerSize = m_screenMarker;
  const Key key = MakeKey(m_screenArea.cx, m_screenArea.cy);
  if (key == m_picture.key) return false;
  if (!(m_job && m_job->input.key == key)) Start(MakeInput(m_screenArea.cx, m_screenArea.cy));
  return true;
}

void CCurve::Start(Input input) {
  Settle();
  auto job = std::make_shared<Job>();
  job->input = std::move(input);
  m_job = job;
  // The window outlives the thread: going, it waits for it (Settle).
  QObject* context = m_readyContext;
  job->thread = std::thread([this, job, context] {
    job->ok = Build(job->input, job->picture, &job->cancel);
    if (!job->cancel) QMetaObject::invokeMethod(context, [this, job] { Finished(job); }, Qt::QueuedConnection);
  });
}

void CCurve::Finished(const std::shared_ptr<Job>& job) {
  if (job != m_job) return;  // settled or replaced meanwhile
  job->thread.join();
  m_job.reset();
  if (job->ok) {
    m_picture = std::move(job->picture);
    m_built = true;
  }
  if (m_ready) m_ready();
}

void CCurve::Settle() {
  if (!m_job) return;
  m_job->cancel = true;
  m_job->thread.join();
  m_job.reset();
}

CCurve::~CCurve() { Settle(); }

void CCurve::DrawEventMarkers(const COMeas& m, int cx, int cy, CODCWrapper* dc) {
  Picture marks;
  m_inset = CAxis::GetValueInset(dc, cy);
  const std::vector<COEvent>& events = m.GetEvents();
  std::vector<int> channels;
  for (const CColumn& c : *m_columns) channels.push_back(c.GetChannel());
  bool shown[5];
  for (int k = 0; k < 5; ++k) shown[k] = m_interval->IsChannelShown(k);
  Markers(
      events.size(), [&](size_t k) -> const COEvent& { return events[k]; },
      [&](size_t c) {
        const CColumn& column = (*m_columns)[c];
        const int channel = column.GetChannel();
        if (channel < 0 || channel >= COMeas::channelCount ||
            !COMeas::IsStoredValueValid(channel, m.GetValue(channel).GetValue()))
          return kNoY;
        const MeasValue v = COValueConverter(*m_context, channel, column.GetUnit()).ConvertValue(m.GetValue(channel).GetValue());
        if (!v.IsValid()) return kNoY;
        return static_cast<int>(std::clamp(ValueY(v.GetValue(), column.GetAxis() == 0 ? 0 : 1, cy), -kFar, kFar));
      },
      channels, shown, Position(m, cx), cy, marks.ops);
  for (Op& op : marks.ops) {
    if (op.kind != kLabel) continue;
    marks.texts.push_back(op.trim ? platform::Trim(*op.source) : *op.source);
    op.text = static_cast<int>(marks.texts.size()) - 1;
  }
  Replay(marks, marks.ops, dc, cx, cy);
}
