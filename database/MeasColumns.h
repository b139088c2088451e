#pragma once
// The measurements of an interval as a window keeps them: a column per
// channel, the numbers and the times, and the events with the row each
// belongs to. A million rows are eleven arrays, not a million objects, and a
// pass over one channel reads one array.
//
// The column read takes the stored rows straight from the task's file with
// SQLite's own interface. What it needs of the program is copied out on the
// user-interface thread first (COMeasReadRequest), so the read itself may run
// on any thread.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "COMeas.h"
#include "core/LargeArray.h"
#include "MeasInterval.h"

class DataContext;

class COMeasColumns {
 public:
  size_t Size() const { return m_numbers.End() - m_begin; }
  bool Empty() const { return Size() == 0; }
  int Number(size_t i) const { return m_numbers[m_begin + i]; }
  time_t Time(size_t i) const { return m_times[m_begin + i]; }
  float Value(size_t i, int channel) const { return m_values[channel][m_begin + i]; }
  // The channel's column from row 0 on.
  const float* Values(int channel) const { return m_values[channel].From(m_begin); }
  const time_t* Times() const { return m_times.From(m_begin); }
  const int* Numbers() const { return m_numbers.From(m_begin); }
  // Whether each row's number is at least the one before it, as a task's
  // rows are: a stretch of numbers is then found by a search.
  bool NumbersRise() const { return m_numbersRise; }
  // The same for the times (the rows are read in time order).
  bool TimesRise() const { return m_timesRise; }
  // Whether the rows' numbers are their places among the task's rows in
  // time order, counted from 1, as the suite numbers them: an interval by
  // number then finds its rows by their numbers. Told by the read.
  bool NumberedByPosition() const { return m_byPosition && m_numbersConsecutive; }
  void SetNumberedByPosition(bool on) { m_byPosition = on; }
  // The rows [*first, *end) whose numbers lie from lo to hi; the last row
  // numbered number, or Size() for none.
  void NumberRange(int lo, int hi, size_t* first, size_t* end) const;
  size_t LastNumbered(int number) const;

  // The events of row i: [*first, *first + count) of the events.
  void EventRange(size_t i, size_t* first, size_t* count) const;
  // The first event of row i or a later one.
  size_t FirstEventFrom(size_t i) const;
  size_t EventRow(size_t e) const { return m_eventRows[m_eventBegin + e] - m_begin; }
  size_t EventCount() const { return m_events.size() - m_eventBegin; }
  COEvent Event(size_t e) const { return COEvent(EventType(e), EventText(e), EventValue(e)); }
  int EventType(size_t e) const { return m_events[m_eventBegin + e].type; }
  float EventValue(size_t e) const { return m_events[m_eventBegin + e].value; }
  // As stored, untrimmed.
  const std::string& EventText(size_t e) const { return m_texts[EventTextId(e)]; }
  // Events with one id have one text.
  uint32_t EventTextId(size_t e) const { return m_events[m_eventBegin + e].text; }

  // The sum and count of each channel's valid stored values over every row.
  // They are summed a block of measurement numbers at a time (kMeanBlock
  // numbers), in one order within a block, so that the same rows give the
  // same sums to the bit whether read afresh or kept by a follow; a block
  // whose rows did not change is summed once.
  struct ChannelSums {
    double sum[7] = {};
    long count[7] = {};
  };
  static constexpr int kMeanBlock = 1024;
  ChannelSums SumChannels() const;

  // Row i as a measurement of its own.
  void RowInto(size_t i, COMeas& out) const;
  COMeas Row(size_t i) const {
    COMeas m;
    RowInto(i, m);
    return m;
  }

  void Reserve(size_t rows);
  // A row after the others; its events follow with AddEvent.
  void Append(int number, time_t time, const float (&values)[COMeas::channelCount]);
  void Append(const COMeas& m);
  // Every row of other after these.
  void Append(const COMeasColumns& other);
  void AddEvent(const COEvent& event);
  // The same from its parts; a text seen shortly before is kept once.
  void AddEvent(int type, std::string_view text, float value);
  void Clear();
  // Drops the first n rows (cheaply: the space is given back now and then)
  // and the last n rows.
  void DropFront(size_t n);
  void DropBack(size_t n);

 private:
  // The place of the first row; the places count on from the first row the
  // columns held since they were last emptied.
  size_t m_begin = 0;
  platform::RowArray<int> m_numbers;
  platform::RowArray<time_t> m_times;
  platform::RowArray<float> m_values[COMeas::channelCount];
  // Gives back the space of the rows gone of the column holding most of it,
  // when that is the larger part of it.
  void GiveBackSpace();
  bool m_numbersRise = true;
  bool m_timesRise = true;
  bool m_numbersConsecutive = true;
  bool m_byPosition = false;
  // In row order, the rows by their places. The events before m_eventBegin
  // went with their rows.
  size_t m_eventBegin = 0;
  std::vector<size_t> m_eventRows;
  // The events' texts are few and repeat (an alarm's, a marker's letter):
  // each event names its text in m_texts.
  struct StoredEvent {
    uint32_t text;
    int type;
    float value;
  };
  std::vector<StoredEvent> m_events;
  std::vector<std::string> m_texts;
  // The texts added last, to find a repeated one without a search.
  uint32_t m_recentTexts[8] = {};
  size_t m_recentNext = 0;
  // The sums of the blocks of numbers summed so far, each over the rows
  // of the places [begin, end).
  struct BlockSums {
    size_t begin, end;
    ChannelSums sums;
  };
  mutable std::vector<BlockSums> m_blockSums;
};

// The values of a window's columns in their units (kNoValue where there is
// none), row for row with the rows they were made from, and each column's
// extremes in blocks of rows: the extremes of a stretch, and whether every
// value in it is present and inside a range, take a few steps however long
// the stretch is. A follow converts and summarises only the rows it added.
class COConvertedValues {
 public:
  // What a stretch of a column holds: the lowest and highest of its values
  // that are present (neither kNoValue nor NaN), how many are, and whether
  // any is NaN.
  struct Extremes {
    float low = FLT_MAX;
    float high = -FLT_MAX;
    uint32_t present = 0;
    bool nan = false;
    void Add(float v) {
      if (v == MeasValue::kNoValue) return;
      if (v != v) {
        nan = true;
        return;
      }
      low = std::min(low, v);
      high = std::max(high, v);
      ++present;
    }
    void Add(const Extremes& o) {
      low = std::min(low, o.low);
      high = std::max(high, o.high);
      present += o.present;
      nan = nan || o.nan;
    }
    // What Add on each of n values makes of them, four at a time.
    static Extremes Of(const float* v, size_t n);
  };
  static constexpr size_t kSmall = 32, kLarge = 1024;

  size_t Columns() const { return m_columns.size(); }
  size_t Size() const { return m_columns.empty() ? m_rows : m_columns[0].values.End() - m_begin; }
  const float* Values(size_t c) const { return m_columns[c].values.From(m_begin); }
  float Value(size_t c, size_t i) const { return m_columns[c].values[m_begin + i]; }
  // Rows [a, b) of column c.
  Extremes Range(size_t c, size_t a, size_t b) const;
  // The same of the blocks of kSmall rows that hold rows [a, b): of those
  // rows and of some about them, in a step per block.
  Extremes Around(size_t c, size_t a, size_t b) const;
  // From row a on, before row b: the first row whose value fails keep(v),
  // going over whole blocks whose extremes pass keepBlock(extremes, rows)
  // at once; what the rows passed hold is added to *passed. Every value of
  // rows whose extremes pass keepBlock must pass keep.
  template <typename Keep, typename KeepBlock>
  size_t Walk(size_t c, size_t a, size_t b, const Keep& keep, const KeepBlock& keepBlock, Extremes* passed) const;

  // Every row of rows, one column per converter, side by side.
  void Convert(const COMeasColumns& rows, const std::vector<COValueConverter>& by);
  // The rows of rows beyond those converted.
  void ConvertAdded(const COMeasColumns& rows, const std::vector<COValueConverter>& by);
  void DropFront(size_t n);
  void DropBack(size_t n);
  void Clear();
  bool operator==(const COConvertedValues& o) const;

 private:
  struct Column {
    platform::RowArray<float> values;
    // The extremes of each block of kSmall and of kLarge values from the
    // first place held on; the last of each may be partial.
    std::vector<Extremes> small, large;
  };
  // Summarises the blocks from the one holding place from on.
  static void Summarize(Column& c, size_t from);
  // The same for the blocks of the indices [a, b) into the column as it is
  // held, a and b on the edges of large blocks (or b its end), the blocks'
  // room made.
  static void SummarizeBlocks(Column& c, size_t a, size_t b);
  size_t m_begin = 0;  // the place of the first row
  size_t m_rows = 0;  // without columns
  std::vector<Column> m_columns;
};

template <typename Keep, typename KeepBlock>
size_t COConvertedValues::Walk(size_t c, size_t a, size_t b, const Keep& keep, const KeepBlock& keepBlock,
                               Extremes* passed) const {
  const Column& col = m_columns[c];
  // Indices into the column as it is held, which its blocks count from.
  const float* v = col.values.From(col.values.Base());
  const size_t begin = m_begin - col.values.Base();
  size_t i = begin + a;
  const size_t end = begin + b;
  while (i < end) {
    if (i % kLarge == 0 && i + kLarge <= end && keepBlock(col.large[i / kLarge], kLarge)) {
      passed->Add(col.large[i / kLarge]);
      i += kLarge;
    } else if (i % kSmall == 0 && i + kSmall <= end && keepBlock(col.small[i / kSmall], kSmall)) {
      passed->Add(col.small[i / kSmall]);
      i += kSmall;
    } else {
      // To the next block: at once when the rows pass as a whole, else row
      // by row to the row that fails.
      const size_t stop = std::min(end, (i / kSmall + 1) * kSmall);
      const Extremes part = Extremes::Of(v + i, stop - i);
      if (keepBlock(part, stop - i)) {
        passed->Add(part);
        i = stop;
        continue;
      }
      for (; i < stop; ++i) {
        if (!keep(v[i])) return i - begin;
        passed->Add(v[i]);
      }
    }
  }
  return b;
}

// Calls work(0) to work(count - 1), side by side on the kept threads
// (platform::RunSideBySide) when each goes over rows enough to be worth it;
// returns when all are done.
void ForEachColumn(size_t count, size_t rows, const std::function<void(size_t)>& work);

// What a column read needs of the program, copied on the user-interface
// thread so that the read may run elsewhere.
struct COMeasReadRequest {
  // Copies the interval, the task's file and the live measurement.
  COMeasReadRequest(DataContext& context, const COMeasInterval& interval);

  COMeasInterval interval;
  std::string file;  // the task's file, for the direct read
  bool calibration = false;
  // The measurement the database observer wrote last, while a task runs.
  std::optional<COMeas> live;
  // Whether the rows can be read directly: an interval without a rolling
  // average on a data source of the suite's own driver.
  bool direct = false;
  // From how many rows on the read goes in two halves side by side.
  long halves = 300000;
  // A follow's read of the rows it adds: from this time on, and by number
  // only count rows on (ties included).
  std::optional<platform::CTime> from;
  long count = -1;
};

// Reads the interval's rows as the measurement reader delivers them, the
// live measurement after them; false on a database failure (reason in
// *error) or when cancelled midway. Any thread, when request.direct.
bool ReadMeasColumns(const COMeasReadRequest& request, COMeasColumns& out, std::string* error,
                     const std::atomic<bool>* cancel = nullptr);

// Reads the rows as ReadMeasColumns does where the interval holds fewer than
// limit rows, on the connection that counted them (kRead; kFailed with the
// reason in *error), and reads nothing where it holds more (kLong): a long
// read is told from a short one before it starts. By number the interval's
// numbers tell the rows, by time their estimate, counted where it is not
// below the limit. For a direct request.
enum class COShortRead { kRead, kLong, kFailed };
COShortRead ReadMeasColumnsUpTo(const COMeasReadRequest& request, long limit, COMeasColumns& out,
                                std::string* error);
