#include "MeasColumns.h"

#include <algorithm>
#include <cstring>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CODBObs.h"
#include "COSystemSetup.h"
#include "DBFiles.h"
#include "Connection.h"
#include "DataContext.h"
#include "MeasReader.h"
#include "db/DataSource.h"
#include "db/DateText.h"
#include "db/Utf8.h"
#include "core/VectorState.h"
#include "thread/Workers.h"

// --- columns ---

void COMeasColumns::EventRange(size_t i, size_t* first, size_t* count) const {
  const size_t row = m_begin + i;
  const auto from = m_eventRows.begin() + static_cast<std::ptrdiff_t>(m_eventBegin);
  auto lo = std::lower_bound(from, m_eventRows.end(), row);
  auto hi = lo;
  while (hi != m_eventRows.end() && *hi == row) ++hi;
  *first = static_cast<size_t>(lo - from);
  *count = static_cast<size_t>(hi - lo);
}

size_t COMeasColumns::FirstEventFrom(size_t i) const {
  const auto from = m_eventRows.begin() + static_cast<std::ptrdiff_t>(m_eventBegin);
  return static_cast<size_t>(std::lower_bound(from, m_eventRows.end(), m_begin + i) - from);
}

void COMeasColumns::NumberRange(int lo, int hi, size_t* first, size_t* end) const {
  const int* n = Numbers();
  const size_t size = Size();
  if (m_numbersRise) {
    *first = static_cast<size_t>(std::lower_bound(n, n + size, lo) - n);
    *end = std::max(*first, static_cast<size_t>(std::upper_bound(n, n + size, hi) - n));
    return;
  }
  *first = size;
  *end = 0;
  for (size_t i = 0; i < size; ++i) {
    if (n[i] < lo || n[i] > hi) continue;
    *first = std::min(*first, i);
    *end = i + 1;
  }
  if (*end < *first) *end = *first;
}

size_t COMeasColumns::LastNumbered(int number) const {
  const int* n = Numbers();
  const size_t size = Size();
  if (m_numbersRise) {
    const size_t after = static_cast<size_t>(std::upper_bound(n, n + size, number) - n);
    return after > 0 && n[after - 1] == number ? after - 1 : size;
  }
  for (size_t i = size; i-- > 0;)
    if (n[i] == number) return i;
  return size;
}

namespace {

// The sum and count of the n values that pass valid: four sums side by side,
// joined at the end, as the values come in a row; a value left out adds
// -0.0, which changes no sum.
template <typename Valid>
void SumValid(const float* v, size_t n, const Valid& valid, double* sum, long* count) {
  double s[4] = {-0.0, -0.0, -0.0, -0.0};
  long c = 0;
  size_t r = 0;
  auto add = [&](int k, float x) {
    const bool ok = valid(x);
    s[k] += ok ? static_cast<double>(x) : -0.0;
    c += ok;
  };
  for (; r + 4 <= n; r += 4)
    for (int k = 0; k < 4; ++k) add(k, v[r + k]);
  for (int k = 0; r < n; ++r, ++k) add(k, v[r]);
  *sum = (s[0] + s[1]) + (s[2] + s[3]);
  *count = c;
}

// How many shares a pass over many rows is cut into at most: one per
// processor, asked once, as the answer comes from the kernel.
size_t Processors() {
  static const size_t count = std::max(1u, std::thread::hardware_concurrency());
  return count;
}

int MeanBlockOf(int number) {
  return number >= 0 ? number / COMeasColumns::kMeanBlock : -((-number - 1) / COMeasColumns::kMeanBlock) - 1;
}

}  // namespace

COMeasColumns::ChannelSums COMeasColumns::SumChannels() const {
  // The blocks, those summed before taken as they are.
  std::vector<BlockSums> summed;
  std::vector<size_t> fresh;
  size_t cached = 0;
  const size_t size = m_numbers.End();
  for (size_t i = m_begin; i < size;) {
    // The rows of the block that row i starts.
    const int block = MeanBlockOf(m_numbers[i]);
    size_t end = i + 1;
    if (m_numbersRise) {
      const int last = block * kMeanBlock + (kMeanBlock - 1);
      const int* from = m_numbers.From(i);
      end = i + static_cast<size_t>(std::upper_bound(from, from + (size - i), last) - from);
    } else {
      while (end < size && MeanBlockOf(m_numbers[end]) == block) ++end;
    }
    while (cached < m_blockSums.size() && m_blockSums[cached].begin < i) ++cached;
    if (cached < m_blockSums.size() && m_blockSums[cached].begin == i && m_blockSums[cached].end == end) {
      summed.push_back(m_blockSums[cached]);
    } else {
      summed.push_back(BlockSums{i, end, {}});
      fresh.push_back(summed.size() - 1);
    }
    i = end;
  }
  // The new blocks, a share of them each side by side.
  const size_t parts = std::clamp<size_t>(std::min<size_t>(Processors(), Size() / 262144), 1,
                                          std::max<size_t>(1, fresh.size()));
  ForEachColumn(parts, Size(), [&](size_t k) {
    for (size_t f = fresh.size() * k / parts; f < fresh.size() * (k + 1) / parts; ++f) {
      BlockSums& b = summed[fresh[f]];
      for (int ch = 0; ch < 7; ++ch) {
        const float* v = m_values[ch].From(b.begin);
        const size_t n = b.end - b.begin;
        if (ch == COMeas::chTemperature) {
          // The temperature's test converts the value: it is asked again
          // only where the value changes, as it seldom does.
          float last = 0.0f;
          bool lastValid = COMeas::IsStoredValueValid(ch, last);
          SumValid(v, n, [&](float x) {
            if (!(x == last)) {
              last = x;
              lastValid = COMeas::IsStoredValueValid(ch, x);
            }
            return lastValid;
          }, &b.sums.sum[ch], &b.sums.count[ch]);
        } else if (ch == COMeas::chPressure) {
          SumValid(v, n, [](float x) { return COMeas::IsPressureValid(x); }, &b.sums.sum[ch], &b.sums.count[ch]);
        } else {
          SumValid(v, n, [](float x) { return COMeas::IsConcentrationValid(x); }, &b.sums.sum[ch], &b.sums.count[ch]);
        }
      }
    }
  });
  ChannelSums total;
  for (const BlockSums& b : summed)
    for (int ch = 0; ch < 7; ++ch) {
      total.sum[ch] += b.sums.sum[ch];
      total.count[ch] += b.sums.count[ch];
    }
  m_blockSums = std::move(summed);
  return total;
}

void COMeasColumns::RowInto(size_t i, COMeas& out) const {
  out = COMeas();
  out.SetMeasNo(Number(i));
  out.SetTime(platform::CTime(Time(i)));
  for (int ch = 0; ch < COMeas::channelCount; ++ch) out.SetValue(ch, Value(i, ch));
  size_t first, count;
  EventRange(i, &first, &count);
  for (size_t e = first; e < first + count; ++e) out.AddEvent(Event(e));
}

void COMeasColumns::Reserve(size_t rows) {
  // As many again as asked for: a window that follows a task adds rows at
  // the back and gives those it drops at the front back only now and then,
  // and moving every row to a larger array would hold it up. Room that is
  // never used is address space, not memory.
  const size_t room = 2 * rows + 4096;
  m_numbers.Reserve(room);
  m_times.Reserve(room);
  for (auto& v : m_values) v.Reserve(room);
}

void COMeasColumns::Append(int number, time_t time, const float (&values)[COMeas::channelCount]) {
  if (m_numbers.End() > m_begin) {
    if (number < m_numbers.back()) m_numbersRise = false;
    if (number != m_numbers.back() + 1) m_numbersConsecutive = false;
    if (time < m_times.back()) m_timesRise = false;
  }
  m_numbers.push_back(number);
  m_times.push_back(time);
  for (int ch = 0; ch < COMeas::channelCount; ++ch) m_values[ch].push_back(values[ch]);
}

void COMeasColumns::Append(const COMeas& m) {
  float values[COMeas::channelCount];
  for (int ch = 0; ch < COMeas::channelCount; ++ch) values[ch] = m.GetValue(ch);
  Append(m.GetMeasNo(), m.GetMeasTime().GetTime(), values);
  for (const COEvent& e : m.GetEvents()) AddEvent(e);
}

void COMeasColumns::Append(const COMeasColumns& other) {
  if (other.Empty()) return;
  if (!other.m_numbersRise || (!Empty() && other.Number(0) < m_numbers.back())) m_numbersRise = false;
  if (!other.m_numbersConsecutive || (!Empty() && other.Number(0) != m_numbers.back() + 1)) m_numbersConsecutive = false;
  if (!other.m_timesRise || (!Empty() && other.Time(0) < m_times.back())) m_timesRise = false;
  const size_t offset = m_numbers.End();
  m_numbers.Append(other.Numbers(), other.Size());
  m_times.Append(other.Times(), other.Size());
  for (int ch = 0; ch < COMeas::channelCount; ++ch)
    m_values[ch].Append(other.Values(ch), other.Size());
  for (size_t e = 0; e < other.EventCount(); ++e) {
    AddEvent(other.EventType(e), other.EventText(e), other.EventValue(e));
    m_eventRows.back() = offset + other.EventRow(e);
  }
}

void COMeasColumns::AddEvent(const COEvent& event) {
  AddEvent(event.GetType(), event.GetText(), event.GetValue());
}

void COMeasColumns::AddEvent(int type, std::string_view text, float value) {
  uint32_t id = 0;
  const size_t recent = std::min(m_texts.size(), std::size(m_recentTexts));
  size_t k = 0;
  while (k < recent && m_texts[m_recentTexts[k]] != text) ++k;
  if (k < recent) {
    id = m_recentTexts[k];
  } else {
    id = static_cast<uint32_t>(m_texts.size());
    m_texts.emplace_back(text);
    m_recentTexts[m_recentNext] = id;
    m_recentNext = (m_recentNext + 1) % std::size(m_recentTexts);
  }
  m_eventRows.push_back(m_numbers.End() - 1);
  m_events.push_back({id, type, value});
}

void COMeasColumns::Clear() {
  m_begin = 0;
  m_numbers.Clear();
  m_times.Clear();
  for (auto& v : m_values) v.Clear();
  m_numbersRise = true;
  m_timesRise = true;
  m_numbersConsecutive = true;
  m_byPosition = false;
  m_eventBegin = 0;
  m_eventRows.clear();
  m_events.clear();
  m_texts.clear();
  m_recentNext = 0;
  m_blockSums.clear();
}

void COMeasColumns::DropFront(size_t n) {
  n = std::min(n, Size());
  m_begin += n;
  m_eventBegin += FirstEventFrom(0);
  GiveBackSpace();
}

void COMeasColumns::GiveBackSpace() {
  // The space of the rows gone goes back once it is a third of a column,
  // so that following a task moves each row a few times at most; a column
  // a step, so that a step moves one column, not all of them, and the last
  // is moved before it outgrows the room the read made.
  if (m_eventBegin >= 4096 && m_eventBegin >= m_eventRows.size() - m_eventBegin) {
    m_eventRows.erase(m_eventRows.begin(), m_eventRows.begin() + static_cast<std::ptrdiff_t>(m_eventBegin));
    m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(m_eventBegin));
    m_eventBegin = 0;
    return;
  }
  // The column that gave back least, the first of them.
  size_t base = std::min(m_numbers.Base(), m_times.Base());
  for (const auto& v : m_values) base = std::min(base, v.Base());
  if (2 * (m_begin - base) < std::max<size_t>(8192, Size())) return;
  if (m_numbers.Base() == base) return m_numbers.GiveBack(m_begin);
  if (m_times.Base() == base) return m_times.GiveBack(m_begin);
  for (auto& v : m_values)
    if (v.Base() == base) return v.GiveBack(m_begin);
}

void COMeasColumns::DropBack(size_t n) {
  n = std::min(n, Size());
  const size_t end = m_numbers.End() - n;
  m_numbers.CutAt(end);
  m_times.CutAt(end);
  for (auto& v : m_values) v.CutAt(end);
  while (m_eventRows.size() > m_eventBegin && m_eventRows.back() >= end) {
    m_eventRows.pop_back();
    m_events.pop_back();
  }
  while (!m_blockSums.empty() && m_blockSums.back().end > end) m_blockSums.pop_back();
}

// --- converted values ---

COConvertedValues::Extremes COConvertedValues::Extremes::Of(const float* v, size_t n) {
  Extremes e;
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128 none = _mm_set1_ps(MeasValue::kNoValue), top = _mm_set1_ps(FLT_MAX), bottom = _mm_set1_ps(-FLT_MAX);
    const __m128i one = _mm_set1_epi32(1);
    __m128 low = top, high = bottom, nan = _mm_setzero_ps();
    __m128i present = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      const __m128 x = _mm_loadu_ps(v + i);
      const __m128 isNan = _mm_cmpunord_ps(x, x);
      const __m128 skip = _mm_or_ps(isNan, _mm_cmpeq_ps(x, none));
      // A value left out offers what changes nothing; min(x, low) is
      // x < low ? x : low, as std::min(low, x).
      low = _mm_min_ps(_mm_or_ps(_mm_and_ps(skip, top), _mm_andnot_ps(skip, x)), low);
      high = _mm_max_ps(_mm_or_ps(_mm_and_ps(skip, bottom), _mm_andnot_ps(skip, x)), high);
      present = _mm_add_epi32(present, _mm_andnot_si128(_mm_castps_si128(skip), one));
      nan = _mm_or_ps(nan, isNan);
    }
    alignas(16) float lows[4], highs[4];
    alignas(16) int32_t counts[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    _mm_store_si128(reinterpret_cast<__m128i*>(counts), present);
    for (int k = 0; k < 4; ++k) {
      e.low = std::min(e.low, lows[k]);
      e.high = std::max(e.high, highs[k]);
      e.present += static_cast<uint32_t>(counts[k]);
    }
    e.nan = _mm_movemask_ps(nan) != 0;
  }
#endif
  for (; i < n; ++i) e.Add(v[i]);
  return e;
}

void COConvertedValues::Summarize(Column& c, size_t from) {
  const size_t n = c.values.End() - c.values.Base();
  from -= c.values.Base();
  c.small.resize((n + kSmall - 1) / kSmall);
  c.large.resize((n + kLarge - 1) / kLarge);
  SummarizeBlocks(c, from / kLarge * kLarge, n);
}

void COConvertedValues::SummarizeBlocks(Column& c, size_t a, size_t b) {
  const size_t n = c.values.End() - c.values.Base();
  const float* v = c.values.From(c.values.Base());
  for (size_t s = a / kSmall; s < std::min(c.small.size(), (b + kSmall - 1) / kSmall); ++s)
    c.small[s] = Extremes::Of(v + s * kSmall, std::min(n, (s + 1) * kSmall) - s * kSmall);
  constexpr size_t kPer = kLarge / kSmall;
  for (size_t l = a / kLarge; l < std::min(c.large.size(), (b + kLarge - 1) / kLarge); ++l) {
    Extremes e;
    for (size_t s = l * kPer; s < std::min(c.small.size(), (l + 1) * kPer); ++s) e.Add(c.small[s]);
    c.large[l] = e;
  }
}

COConvertedValues::Extremes COConvertedValues::Around(size_t c, size_t a, size_t b) const {
  Extremes e;
  if (b <= a) return e;
  const Column& col = m_columns[c];
  const size_t begin = m_begin - col.values.Base();
  for (size_t s = (begin + a) / kSmall; s <= (begin + b - 1) / kSmall; ++s) e.Add(col.small[s]);
  return e;
}

COConvertedValues::Extremes COConvertedValues::Range(size_t c, size_t a, size_t b) const {
  Extremes e;
  const auto all = [](float) { return true; };
  Walk(c, a, b, all, [](const Extremes&, size_t) { return true; }, &e);
  return e;
}

void COConvertedValues::Convert(const COMeasColumns& rows, const std::vector<COValueConverter>& by) {
  const size_t n = rows.Size();
  m_begin = 0;
  m_rows = n;
  platform::ClearVectorState();
  m_columns.assign(by.size(), Column());
  std::vector<float*> to;
  for (Column& c : m_columns) {
    // With room for a follow, as the rows have (COMeasColumns::Reserve),
    // their blocks' extremes too: a follow of a long window adds a block
    // now and then, and moving every block of every column to a larger
    // array held the window's thread up.
    const size_t room = 2 * n + 4096;
    c.values.Reserve(room);
    c.small.reserve(room / kSmall + 1);
    c.large.reserve(room / kLarge + 1);
    to.push_back(c.values.Grow(n));
    c.small.resize((n + kSmall - 1) / kSmall);
    c.large.resize((n + kLarge - 1) / kLarge);
  }
  // Stretches of whole large blocks side by side, each of every column: a
  // column that takes long to convert (the water vapour's) is shared out.
  const size_t blocks = (n + kLarge - 1) / kLarge;
  const size_t parts = std::clamp<size_t>(std::min<size_t>(Processors(), n / 32768), 1,
                                          std::max<size_t>(1, blocks));
  ForEachColumn(parts, n, [&](size_t k) {
    const size_t a = std::min(n, blocks * k / parts * kLarge), b = std::min(n, blocks * (k + 1) / parts * kLarge);
    for (size_t c = 0; c < by.size(); ++c) {
      by[c].ConvertRows(rows, a, b - a, to[c] + a);
      SummarizeBlocks(m_columns[c], a, b);
    }
  });
}

void COConvertedValues::ConvertAdded(const COMeasColumns& rows, const std::vector<COValueConverter>& by) {
  const size_t from = Size();
  m_rows = rows.Size();
  for (size_t c = 0; c < m_columns.size() && c < by.size(); ++c) {
    Column& col = m_columns[c];
    const size_t at = col.values.End();
    by[c].ConvertInto(rows, from, col.values);
    Summarize(col, at);
  }
}

void COConvertedValues::DropFront(size_t n) {
  n = std::min(n, Size());
  m_begin += n;
  m_rows -= n;
  // As the rows give their space back, a column a step, in whole blocks, so
  // that the blocks' extremes stay as they are.
  Column* least = nullptr;
  for (Column& c : m_columns)
    if (least == nullptr || c.values.Base() < least->values.Base()) least = &c;
  if (least == nullptr) return;
  const size_t gone = m_begin - least->values.Base();
  if (gone < 4 * kLarge || 2 * gone < Size()) return;
  const size_t cut = gone / kLarge * kLarge;
  least->values.GiveBack(least->values.Base() + cut);
  least->small.erase(least->small.begin(), least->small.begin() + static_cast<std::ptrdiff_t>(cut / kSmall));
  least->large.erase(least->large.begin(), least->large.begin() + static_cast<std::ptrdiff_t>(cut / kLarge));
}

void COConvertedValues::DropBack(size_t n) {
  n = std::min(n, Size());
  m_rows -= n;
  for (Column& c : m_columns) {
    c.values.CutAt(c.values.End() - n);
    Summarize(c, c.values.End());
  }
}

void COConvertedValues::Clear() {
  m_begin = 0;
  m_rows = 0;
  m_columns.clear();
}

bool COConvertedValues::operator==(const COConvertedValues& o) const {
  if (Columns() != o.Columns() || Size() != o.Size()) return false;
  for (size_t c = 0; c < Columns(); ++c)
    if (!std::equal(Values(c), Values(c) + Size(), o.Values(c))) return false;
  return true;
}

void ForEachColumn(size_t count, size_t rows, const std::function<void(size_t)>& work) {
  if (rows < 100000 || count < 2) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  platform::RunSideBySide(count, work);
}

// --- the request ---

COMeasReadRequest::COMeasReadRequest(DataContext& context, const COMeasInterval& source) : interval(source) {
  const std::string name = context.Setup().GetDatabaseName();
  calibration = context.Profile().temperatureColumn;
  IMeasurementLink* subject = context.Measurement();
  if (subject != nullptr && subject->HasLastMeas()) live = *context.DBObs().GetLastMeas();
  if (!interval.GetMeasAvg()) file = platform::db::DirectDataSourceFile(dbfiles::DataSourceName(name));
  direct = !file.empty();
}

// --- the read ---

namespace {

using platform::db::Statement;

// A read's connection of its own to the task's file, read-only, and the
// statements prepared on it, which go with it.
class Reader {
 public:
  explicit Reader(const std::string& file, const std::atomic<bool>* cancel = nullptr)
      : m_db(platform::db::ConnectSqliteReader(file, cancel)) {}

  Statement& Query(const std::string& sql) {
    m_statements.push_back(m_db->NewStatement());
    m_statements.back()->Prepare(sql);
    return *m_statements.back();
  }

 private:
  std::unique_ptr<platform::db::Connection> m_db;
  std::vector<std::unique_ptr<Statement>> m_statements;
};

// The time in column col of the row the statement stands on, its text
// taken where it lies (rows are read by the million), else read into room.
time_t TimeIn(Statement& st, int col, std::string& room) {
  std::string_view text;
  platform::CTime t(0);
  if (st.GetTextView(col, &text, &room)) platform::db::DateFromText(text.data(), text.size(), &t);
  return t.GetTime();
}

platform::CTime TimeOf(Statement& st, int col, std::string& room) { return platform::CTime(TimeIn(st, col, room)); }

// The rest of an [Event] row after its time, as the record set reads it: the
// type a byte, the text at most 255 characters.
template <typename Add>
void EventOf(Statement& st, std::string& text, const Add& add) {
  int64_t type = 0;
  double value = 0.0;
  st.GetInt(1, &type);
  st.GetText(2, &text);
  if (text.size() > 255) text = platform::db::TruncateUtf8(text, 255);
  st.GetDouble(3, &value);
  add(static_cast<unsigned char>(type), std::string_view(text), static_cast<float>(value));
}

// The one value of a query that returns one row of one column; 0 for none.
int64_t SingleValue(Statement& st) {
  st.Execute();
  int64_t value = 0;
  if (st.Fetch()) st.GetInt(0, &value);
  st.Close();
  return value;
}

// The time of the row at a position of the ordered measurements (from the
// time from on, when given), and its number when asked; false past the last.
bool TimeAt(Reader& db, const char* from, long position, platform::CTime* out, int64_t* number = nullptr) {
  Statement& st = db.Query(std::string("SELECT [MeasTime], [MeasNo] FROM [Meas]") +
                           (from ? " WHERE [MeasTime] >= ?2" : "") + " ORDER BY [MeasTime] LIMIT 1 OFFSET ?1");
  st.SetInt(0, position);
  if (from != nullptr) st.SetText(1, std::string_view(from));
  st.Execute();
  if (!st.Fetch()) return false;
  std::string text;
  *out = TimeOf(st, 0, text);
  if (number != nullptr) st.GetInt(1, number);
  st.Close();
  return true;
}

// The time of the last row; false without rows.
bool LastTime(Reader& db, platform::CTime* out) {
  Statement& st = db.Query("SELECT [MeasTime] FROM [Meas] ORDER BY [MeasTime] DESC LIMIT 1");
  st.Execute();
  if (!st.Fetch()) return false;
  std::string text;
  *out = TimeOf(st, 0, text);
  st.Close();
  return true;
}

// The rows before a position that share the time t of its row: the rows a
// read from t on takes before it.
long TiesBefore(Reader& db, long position, const platform::CTime& t) {
  if (position == 0) return 0;
  // Rows sampled faster than once a second share their second: the rows
  // just before the position tell how many of them, counted in full only
  // when every one of them does.
  constexpr long kLook = 256;
  const long from = std::max(0L, position - kLook);
  Statement& st = db.Query("SELECT [MeasTime] FROM [Meas] ORDER BY [MeasTime] LIMIT ?2 OFFSET ?1");
  st.SetInt(0, from);
  st.SetInt(1, position - from);
  st.Execute();
  std::string text;
  long ties = 0;
  while (st.Fetch()) ties = TimeOf(st, 0, text) == t ? ties + 1 : 0;
  st.Close();
  if (ties < kLook || from == 0) return ties;
  Statement& count = db.Query("SELECT COUNT(*) FROM [Meas] WHERE [MeasTime] < ?1");
  char at[20];
  platform::db::DateToText(t, at);
  count.SetText(0, std::string_view(at, 19));
  return position - static_cast<long>(SingleValue(count));
}

// Where an interval by number starts and ends, found as the record set finds
// them: row k of the measurements in time order holds measurement k. The
// start is a time; the end the time of the row *stopAfter rows after the
// first row read (which may share the start's time with it), ties included,
// or the last row when there are fewer (-1: the end is *t2). A start past the
// last row leaves the set on its first row. False for a task without
// measurements. *byPosition: whether the start's row is numbered by its
// place, as the suite numbers them.
bool NumberBounds(Reader& db, const COMeasInterval& interval, platform::CTime* t1, platform::CTime* t2, long* stopAfter,
                  bool* byPosition) {
  *stopAfter = -1;
  *byPosition = false;
  platform::CTime first;
  if (!TimeAt(db, nullptr, 0, &first)) return false;
  const long at = std::max(0, interval.GetFirst() - 1);
  int64_t number = 0;
  if (!TimeAt(db, nullptr, at, t1, &number)) {
    *t1 = *t2 = first;
    return true;
  }
  *byPosition = number == at + 1;
  const long target = interval.GetLast() - 1;
  if (target == at || target < 0) {
    *t2 = *t1;
    return true;
  }
  // The rows are read on from the start anyway: counting them there spares
  // a walk of the index to the end.
  *stopAfter = target - at;
  if (target > at) *stopAfter += TiesBefore(db, at, *t1);
  return true;
}

// One stretch of the rows, on a connection of its own: from the time from
// on, up to to (before it when toExcluded), or stopAfter rows on and the
// rows sharing the time of that one.
struct Stretch {
  char from[20] = "";
  char to[20] = "9999-12-31 23:59:59";
  bool toExcluded = false;
  long stopAfter = -1;
  // The rows to make room for at once; -1: as many as the numbers of the
  // stretch's first and last rows tell.
  long reserve = -1;
  COMeasColumns rows;
  std::string error;
  bool ok = false;
};

// An [Event] row's columns as EventOf reads them.
constexpr char kSelectEvents[] = "SELECT [EventTime], [EventType], [EventText], [FloatValue] FROM [Event]";

// The rows of a stretch by a time column: from ?1 on, in time order. Where
// the stretch ends is told by the rows' times as they come (After): SQLite
// need not compare every row's time with its end as well.
std::string FromStretch(const char* column) {
  const std::string c = std::string("[") + column + "]";
  return " WHERE " + c + " >= ?1 ORDER BY " + c;
}

// The first eight bytes from p as a number that orders as they do.
uint64_t Ordered8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// Whether a time's text lies after the end of a stretch (at it too when the
// end is excluded), as SQLite orders texts: byte by byte, a prefix first.
// Anything that is not a date's text (a blob, which SQLite orders after
// every text) lies after it. Every row is asked, so a date's 19 characters
// are compared in three steps.
bool After(std::string_view text, const char* to, bool excluded) {
  int c;
  if (text.size() >= 19) {
    const char* a = text.data();
    const uint64_t a1 = Ordered8(a), b1 = Ordered8(to), a2 = Ordered8(a + 8), b2 = Ordered8(to + 8);
    const auto tail = [](const char* p) {
      return static_cast<uint32_t>(static_cast<unsigned char>(p[16])) << 16 |
             static_cast<uint32_t>(static_cast<unsigned char>(p[17])) << 8 | static_cast<unsigned char>(p[18]);
    };
    const uint32_t a3 = tail(a), b3 = tail(to);
    c = a1 != b1 ? (a1 < b1 ? -1 : 1) : a2 != b2 ? (a2 < b2 ? -1 : 1) : a3 != b3 ? (a3 < b3 ? -1 : 1) : 0;
    if (c == 0 && text.size() > 19) c = 1;
  } else {
    c = std::memcmp(text.data(), to, text.size());
    if (c == 0) c = -1;
  }
  return excluded ? c >= 0 : c > 0;
}

// Binds the times from and to (as DateToText writes them) to ?1 and ?2.
void BindTimes(Statement& st, const char* from, const char* to) {
  st.SetText(0, std::string_view(from, 19));
  st.SetText(1, std::string_view(to, 19));
}

// The rows from the time from up to to, counted no further than limit.
long CountRows(Reader& db, const char* from, const char* to, long limit) {
  Statement& st =
      db.Query("SELECT COUNT(*) FROM (SELECT 1 FROM [Meas] WHERE [MeasTime] >= ?1 AND [MeasTime] <= ?2 LIMIT ?3)");
  BindTimes(st, from, to);
  st.SetInt(2, limit);
  return static_cast<long>(SingleValue(st));
}

// The rows from the time from up to to (before it when toExcluded) as their
// numbers tell, a measurement's number being its row's place: an estimate,
// exact for the rows as the suite stores them, that costs two look-ups where
// a count goes over every row.
long EstimateRows(Reader& db, const char* from, const char* to, bool toExcluded) {
  Statement& st = db.Query(std::string("SELECT (SELECT [MeasNo] FROM [Meas] WHERE [MeasTime] ") +
                           (toExcluded ? "<" : "<=") +
                           " ?2 ORDER BY [MeasTime] DESC LIMIT 1) - (SELECT [MeasNo] FROM [Meas] WHERE [MeasTime] >= "
                           "?1 ORDER BY [MeasTime] LIMIT 1) + 1");
  BindTimes(st, from, to);
  return std::max<long>(0, static_cast<long>(SingleValue(st)));
}

// Room for rows that share the time of the last one counted.
constexpr long kTies = 16;

// The time of the row a stretch's statement stands on, read by dates; false
// when the row lies after the stretch.
bool TimeWithin(Statement& st, const Stretch& s, platform::db::DateReader& dates, std::string& room, time_t* t) {
  std::string_view text;
  platform::CTime at(0);
  if (st.GetTextView(0, &text, &room)) {
    if (After(text, s.to, s.toExcluded)) return false;
    dates.Read(text.data(), text.size(), &at);
  }
  *t = at.GetTime();
  return true;
}

// On the connection given, else on one of its own.
void ReadStretch(const COMeasReadRequest& request, Stretch& s, const std::atomic<bool>* cancel,
                 Reader* on = nullptr) try {
  std::optional<Reader> own;
  if (on == nullptr) on = &own.emplace(request.file, cancel);
  Reader& db = *on;
  if (s.reserve < 0) s.reserve = EstimateRows(db, s.from, s.to, s.toExcluded);
  // The temperature column is the Calibration program's alone.
  Statement& meas = db.Query(
      std::string("SELECT [MeasTime], [MeasNo], [FilterValues1], [FilterValues2], [FilterValues3], [FilterValues4], "
                  "[FilterValues5], [FilterValues6], ") +
      (request.calibration ? "[Temperature], [Pressure]" : "[Pressure]") + " FROM [Meas]" + FromStretch("MeasTime"));
  Statement& event = db.Query(kSelectEvents + FromStretch("EventTime"));
  for (Statement* st : {&meas, &event}) {
    st->SetText(0, std::string_view(s.from, 19));
    st->Execute();
  }
  if (s.reserve > 0) s.rows.Reserve(static_cast<size_t>(std::min(s.reserve, 50000000L)));
  // The events go along with the rows: those before a row's time have no
  // row of their own and are passed over, those at it are the row's.
  std::string room, text;
  platform::db::DateReader measDates, eventDates;
  time_t eventTime = 0;
  bool eventRow = event.Fetch() && TimeWithin(event, s, eventDates, room, &eventTime);
  float values[COMeas::channelCount];
  // A measurement starts with every value 0; the temperature column is the
  // Calibration program's alone.
  values[COMeas::chTemperature] = 0.0f;
  long rows = 0;
  time_t stopTime = 0;
  time_t t = 0;
  while (meas.Fetch() && TimeWithin(meas, s, measDates, room, &t)) {
    if ((++rows & 0x3FFF) == 0 && cancel != nullptr && cancel->load(std::memory_order_relaxed)) return;
    if (s.stopAfter >= 0) {
      if (rows - 1 > s.stopAfter && t > stopTime) break;
      if (rows - 1 == s.stopAfter) stopTime = t;
    }
    // The number with the values: a whole number reads exactly as a double.
    double v[9];
    meas.GetDoubles(1, request.calibration ? 9 : 8, v);
    for (int ch = 0; ch < 6; ++ch) values[ch] = static_cast<float>(v[1 + ch]);
    if (request.calibration) values[COMeas::chTemperature] = static_cast<float>(v[7]);
    values[COMeas::chPressure] = static_cast<float>(v[request.calibration ? 8 : 7]);
    s.rows.Append(static_cast<int>(v[0]), t, values);
    while (eventRow && eventTime <= t) {
      if (eventTime == t)
        EventOf(event, text, [&](int type, std::string_view eventText, float value) {
          s.rows.AddEvent(type, eventText, value);
        });
      eventRow = event.Fetch() && TimeWithin(event, s, eventDates, room, &eventTime);
    }
  }
  // The rows after the stretch are not read on.
  meas.Close();
  event.Close();
  s.ok = true;
} catch (const platform::CDBException& e) {
  s.error = e.m_strError;
}

// Where a stretch of at least kHalves rows (total by the numbers) is cut in
// two, each half read on a connection and a thread of its own: the time of
// its middle row, by position when the rows are counted, else the middle of
// the times. False to read it whole.
bool Middle(Reader& db, const platform::CTime& t1, const platform::CTime& t2, long stopAfter, long total, long kHalves,
            const char* from, char* middle) {
  time_t mid = 0;
  if ((stopAfter >= 0 ? stopAfter : total) < kHalves) return false;
  if (stopAfter >= 0) {
    platform::CTime t;
    if (!TimeAt(db, from, stopAfter / 2, &t)) return false;
    mid = t.GetTime();
  } else {
    mid = t1.GetTime() + (t2.GetTime() - t1.GetTime()) / 2;
  }
  if (mid <= t1.GetTime()) return false;
  platform::db::DateToText(platform::CTime(mid), middle);
  return true;
}

// The rows before the middle: how many of them a stretch after it counts on.
long CountBefore(Reader& db, const char* from, const char* middle) {
  Statement& st = db.Query("SELECT COUNT(*) FROM [Meas] WHERE [MeasTime] >= ?1 AND [MeasTime] < ?2");
  BindTimes(st, from, middle);
  return static_cast<long>(SingleValue(st));
}

// The events stored at the time of the live measurement, which it carries
// after rows as a row would.
void LiveEvents(Reader& db, COMeas& live) {
  Statement& st = db.Query(std::string(kSelectEvents) + " WHERE [EventTime] = ?1 ORDER BY [EventTime]");
  char at[20];
  platform::db::DateToText(live.GetMeasTime(), at);
  st.SetText(0, std::string_view(at, 19));
  st.Execute();
  std::string text;
  while (st.Fetch()) {
    TimeOf(st, 0, text);
    EventOf(st, text, [&](int type, std::string_view eventText, float value) {
      live.AddEvent(COEvent(type, std::string(eventText), value));
    });
  }
}

// On the connection given, else on one of its own.
bool ReadDirect(const COMeasReadRequest& request, COMeasColumns& out, std::string* error,
                const std::atomic<bool>* cancel, Reader* on = nullptr) try {
  std::optional<Reader> own;
  Reader& db = on != nullptr ? *on : own.emplace(request.file, cancel);
  const COMeasInterval& interval = request.interval;
  platform::CTime t1, t2;
  long stopAfter = -1;
  bool any = true;
  bool byPosition = false;
  if (request.from) {
    // The rows a follow adds.
    t1 = *request.from;
    t2 = interval.GetEndTime();
    stopAfter = interval.GetMeasMode() == COMeasInterval::kByNumber ? std::max(0L, request.count) : -1;
  } else if (interval.GetMeasMode() == COMeasInterval::kByNumber) {
    any = NumberBounds(db, interval, &t1, &t2, &stopAfter, &byPosition);
  } else {
    t1 = interval.GetStartTime();
    t2 = interval.GetEndTime();
  }
  // A window by number that reaches to the last row, as the numbers tell,
  // is read to it by time: no walk of the index finds its middle or counts
  // its first half. Rows past its end, should the numbers be wrong about
  // that, are cut after the read.
  long keep = -1;
  if (any && stopAfter >= 0 && !request.from) {
    platform::CTime last;
    char from[20], to[20];
    platform::db::DateToText(t1, from);
    if (LastTime(db, &last)) {
      platform::db::DateToText(last, to);
      if (stopAfter + 1 >= EstimateRows(db, from, to, false)) {
        keep = stopAfter;
        stopAfter = -1;
        t2 = last;
      }
    }
  }
  if (any) {
    Stretch first;
    platform::db::DateToText(t1, first.from);
    if (stopAfter < 0) platform::db::DateToText(t2, first.to);
    first.stopAfter = stopAfter;
    // The first stretch's rows make room for the second's, which go after
    // them.
    first.reserve = stopAfter >= 0 ? stopAfter + 1 + kTies : EstimateRows(db, first.from, first.to, false);
    char middle[20];
    if (Middle(db, t1, t2, stopAfter, first.reserve, request.halves, first.from, middle)) {
      Stretch second;
      std::memcpy(second.from, middle, sizeof middle);
      std::memcpy(second.to, first.to, sizeof first.to);
      std::memcpy(first.to, middle, sizeof middle);
      first.toExcluded = true;
      std::thread other([&] {
        if (stopAfter >= 0) {
          try {
            Reader count(request.file, cancel);
            const long before = CountBefore(count, first.from, middle);
            // The end lies in the first half: the second has nothing to add.
            if (before > stopAfter) {
              second.ok = true;
              return;
            }
            second.stopAfter = stopAfter - before;
            second.reserve = second.stopAfter + 1 + kTies;
          } catch (const platform::CDBException& e) {
            second.error = e.m_strError;
            return;
          }
        }
        ReadStretch(request, second, cancel);
      });
      ReadStretch(request, first, cancel);
      other.join();
      if (!first.ok || !second.ok) {
        *error = !first.error.empty() ? first.error : second.error;
        return false;
      }
      out = std::move(first.rows);
      out.Append(second.rows);
    } else {
      ReadStretch(request, first, cancel, &db);
      if (!first.ok) {
        *error = first.error;
        return false;
      }
      out = std::move(first.rows);
    }
  }
  if (cancel != nullptr && cancel->load()) return false;
  if (keep >= 0 && out.Size() > static_cast<size_t>(keep) + 1) {
    size_t end = static_cast<size_t>(keep) + 1;
    while (end < out.Size() && out.Time(end) == out.Time(static_cast<size_t>(keep))) ++end;
    out.DropBack(out.Size() - end);
  }
  out.SetNumberedByPosition(byPosition);
  // The live measurement, when it is newer than the rows read. After rows it
  // carries the events stored at its time, as a row would (unless a row at
  // that time took them); alone, its own.
  if (request.live && interval.Holds(*request.live) &&
      (out.Empty() || request.live->GetMeasNo() > out.Number(out.Size() - 1))) {
    COMeas live = *request.live;
    if (!out.Empty()) {
      live.GetEvents().clear();
      const time_t t = live.GetMeasTime().GetTime();
      // The events read end where the rows do.
      const time_t limit = stopAfter >= 0 ? out.Time(out.Size() - 1) : t2.GetTime();
      if (t <= limit && t >= t1.GetTime() && out.Time(out.Size() - 1) < t) LiveEvents(db, live);
    }
    out.Append(live);
  }
  return true;
} catch (const platform::CDBException& e) {
  *error = e.m_strError;
  return false;
}

}  // namespace

bool ReadMeasColumns(const COMeasReadRequest& request, COMeasColumns& out, std::string* error,
                     const std::atomic<bool>* cancel) {
  out.Clear();
  platform::ClearVectorState();
  if (request.direct) return ReadDirect(request, out, error, cancel);
  return false;
}

// The rows of an interval by time, counting no further than limit.
long CountByTime(Reader& db, const COMeasInterval& interval, long limit) {
  char from[20], to[20];
  platform::db::DateToText(interval.GetStartTime(), from);
  platform::db::DateToText(interval.GetEndTime(), to);
  // The numbers never tell fewer rows than there are: below the limit they
  // settle it without a count.
  const long estimate = EstimateRows(db, from, to, false);
  if (estimate < limit) return estimate;
  return CountRows(db, from, to, limit);
}

COShortRead ReadMeasColumnsUpTo(const COMeasReadRequest& request, long limit, COMeasColumns& out,
                                std::string* error) {
  out.Clear();
  platform::ClearVectorState();
  const COMeasInterval& interval = request.interval;
  if (interval.GetMeasMode() == COMeasInterval::kByNumber) {
    // By number the interval tells its rows.
    if (static_cast<long>(interval.GetLast()) - interval.GetFirst() + 1 >= limit) return COShortRead::kLong;
    return ReadDirect(request, out, error, nullptr) ? COShortRead::kRead : COShortRead::kFailed;
  }
  try {
    // The one connection counts the rows and reads them.
    Reader db(request.file);
    if (CountByTime(db, interval, limit) >= limit) return COShortRead::kLong;
    return ReadDirect(request, out, error, nullptr, &db) ? COShortRead::kRead : COShortRead::kFailed;
  } catch (const platform::CDBException& e) {
    *error = e.m_strError;
    return COShortRead::kFailed;
  }
}
