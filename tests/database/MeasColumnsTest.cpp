// The column read beside the measurement reader on the same task: every
// row, value and event, and every figure of a statistics pass, alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

#include "DBFiles.h"
#include "DataTestSupport.h"
#include "MeasColumns.h"
#include "MeasReader.h"
#include "ObserverSteps.h"

namespace {

using kovo::test::DataTest;
using kovo::test::MakeMeas;

std::string Describe(const COMeas& m) {
  std::string s = std::to_string(m.GetMeasNo()) + "@" + std::to_string(m.GetMeasTime().GetTime());
  for (int ch = 0; ch < COMeas::channelCount; ++ch) {
    const float v = m.GetValue(ch);
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    s += " " + std::to_string(bits);
  }
  for (const COEvent& e : m.GetEvents())
    s += " [" + std::to_string(e.GetType()) + " " + e.GetText() + " " + std::to_string(e.GetValue()) + "]";
  return s;
}

// Every figure of a pass the same to the bit: the axes' limits, the
// channels' means, the cursors' measurements and each column's statistics.
void ExpectSameFigures(COMeasInterval& a, COMeasInterval& b) {
  for (int axis = 0; axis < 2; ++axis) {
    EXPECT_EQ(a.GetDataMin(axis), b.GetDataMin(axis)) << axis;
    EXPECT_EQ(a.GetDataMax(axis), b.GetDataMax(axis)) << axis;
  }
  for (int ch = 0; ch < 7; ++ch) EXPECT_EQ(a.GetChannelMean(ch), b.GetChannelMean(ch)) << ch;
  EXPECT_EQ(Describe(*a.GetLeftCursorMeas()),
            Describe(*b.GetLeftCursorMeas()));
  EXPECT_EQ(Describe(*a.GetRightCursorMeas()),
            Describe(*b.GetRightCursorMeas()));
  ASSERT_EQ(a.GetColumns().size(), b.GetColumns().size());
  for (size_t c = 0; c < a.GetColumns().size(); ++c) {
    const COMeasStatistics& x = a.GetColumns()[c].GetStatistics();
    const COMeasStatistics& y = b.GetColumns()[c].GetStatistics();
    EXPECT_EQ(x.m_count, y.m_count) << c;
    EXPECT_EQ(x.GetMinimum(), y.GetMinimum()) << c;
    EXPECT_EQ(x.GetMaximum(), y.GetMaximum()) << c;
    EXPECT_EQ(x.GetAverage(), y.GetAverage()) << c;
    EXPECT_EQ(x.GetStdDev(), y.GetStdDev()) << c;
    EXPECT_EQ(x.GetSlope(), y.GetSlope()) << c;
  }
}

class MeasColumnsTest : public DataTest {
 protected:
  // Measurements at two a second for a while with gaps, absent and NULL
  // values, twins sharing a time, and events: on rows, on a twin, between
  // rows, and one text longer than a column holds.
  MeasColumnsTest() {
    NewTask("columns");
    kovo::test::ObserverSteps store(*context);
    for (int i = 1; i <= 300; ++i) {
      const int seconds = i / 2 + (i > 200 ? 40 : 0);
      COMeas m = MakeMeas(base, seconds, i, 10.0f + static_cast<float>(i % 17) * 0.37f);
      m.SetValue(1, static_cast<float>(i * i) / 100.0f);
      if (i % 11 == 0) m.SetValue(2, MeasValue::kNoValue);
      if (i % 50 == 0) m.AddEvent(COEvent(COEvent::typeAlarm, "alarm", 1.0f));
      if (i % 70 == 0) m.AddEvent(COEvent(COEvent::typeComment, "note " + std::to_string(i), 0.0f));
      if (i == 120) m.AddEvent(COEvent(COEvent::typeTaskStopped, "stop", 0.0f));
      store.Write(m);
    }
    store.Close();
    platform::CDatabase db;
    db.Open(dbfiles::ConnectString(setup->GetDatabaseName()));
    db.ExecuteSQL("UPDATE [Meas] SET [FilterValues4] = NULL WHERE [MeasNo] % 13 = 0");
    db.ExecuteSQL("INSERT INTO [Event] VALUES ('" + (base + platform::CTimeSpan(33)).Format("%Y-%m-%d %H:%M:%S") +
                  "', 3, 'C', 2.5)");
    db.ExecuteSQL("INSERT INTO [Event] VALUES ('" + (base + platform::CTimeSpan(125)).Format("%Y-%m-%d %H:%M:%S") +
                  "', 0, '" + std::string(300, 'x') + "', 0)");
    // An event at no measurement's time: no row takes it.
    db.ExecuteSQL("INSERT INTO [Event] VALUES ('" + (base + platform::CTimeSpan(105)).Format("%Y-%m-%d %H:%M:%S") +
                  "', 7, 'P', 0)");
  }

  std::vector<COMeas> OldRead(const COMeasInterval& interval) {
    COMeasLoader loader(*context);
    loader.SetInterval(&interval);
    std::vector<COMeas> rows;
    for (loader.MoveFirst(); !loader.IsEOF(); loader.MoveNext()) rows.push_back(loader.GetCurrent());
    loader.Close();
    return rows;
  }

  // halves: from how many rows on it reads two halves side by side.
  COMeasColumns NewRead(const COMeasInterval& interval, long halves = 300000) {
    COMeasColumns rows;
    COMeasReadRequest request(*context, interval);
    request.halves = halves;
    EXPECT_TRUE(request.direct);
    std::string error;
    EXPECT_TRUE(ReadMeasColumns(request, rows, &error)) << error;
    return rows;
  }

  COMeasInterval ByTime(int from, int to) const { return IntervalByTime(base, from, to); }

  std::vector<std::pair<std::string, COMeasInterval>> Intervals() const {
    return {
        {"the whole task by time", ByTime(-10, 1000)},
        {"by time, ends on twins", ByTime(20, 60)},
        {"by time, over the gap", ByTime(95, 150)},
        {"by time, nothing in it", ByTime(400, 500)},
        {"by number", IntervalByNumber(40, 90)},
        {"by number, from before the first", IntervalByNumber(-5, 10)},
        {"by number, past the last", IntervalByNumber(280, 400)},
        {"by number, wholly past the last", IntervalByNumber(350, 400)},
        {"by number, one", IntervalByNumber(77, 77)},
    };
  }

  void ExpectSame(const std::vector<COMeas>& old, const COMeasColumns& rows) {
    ASSERT_EQ(rows.Size(), old.size());
    for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(Describe(rows.Row(i)), Describe(old[i])) << "row " << i;
  }

  platform::CTime base{2024, 3, 9, 23, 50, 0};
};

TEST_F(MeasColumnsTest, TheColumnReadGivesWhatTheReaderGives) {
  for (const auto& [what, interval] : Intervals()) {
    SCOPED_TRACE(what);
    const std::vector<COMeas> old = OldRead(interval);
    if (what.find("nothing") == std::string::npos && what.find("wholly") == std::string::npos) {
      EXPECT_GT(old.size(), 0u);
    }
    for (long halves : {300000L, 2L, 40L}) {
      SCOPED_TRACE(halves);
      ExpectSame(old, NewRead(interval, halves));
    }
  }
}

TEST_F(MeasColumnsTest, TheLiveMeasurementComesAfterTheRowsAsTheReaderDeliversIt) {
  monitor.hasLastMeas = true;
  COMeas& live = *context->DBObs().GetLastMeas();
  const std::pair<const char*, COMeas> cases[] = {
      {"newer, inside", MakeMeas(base, 190, 301, 5.0f)},
      {"already stored", MakeMeas(base, 150, 300, 5.0f)},
      {"outside", MakeMeas(base, 5000, 302, 5.0f)},
  };
  for (const auto& [what, m] : cases) {
    SCOPED_TRACE(what);
    live = m;
    live.AddEvent(COEvent(COEvent::typeComment, "own", 0.0f));
    for (const auto& interval :
         {ByTime(150, 200), ByTime(186, 195), IntervalByNumber(290, 305), IntervalByNumber(150, 305)})
      for (long halves : {300000L, 2L}) ExpectSame(OldRead(interval), NewRead(interval, halves));
  }
}

// A read by time ends where the rows' times pass its end as SQLite orders
// them: a time with more than seconds lies after its second, and a time
// that is no text, which a foreign file may hold, after every text.
TEST_F(MeasColumnsTest, ARowAfterTheEndAsSqliteOrdersTimesIsLeftOutAsTheReaderLeavesIt) {
  platform::CDatabase db;
  db.Open(dbfiles::ConnectString(setup->GetDatabaseName()));
  const auto at = [&](int seconds) { return (base + platform::CTimeSpan(seconds)).Format("%Y-%m-%d %H:%M:%S"); };
  const std::string blob = "X'" + std::string(38, '3') + "'";
  db.ExecuteSQL("INSERT INTO [Meas] ([MeasTime], [MeasNo], [FilterValues1], [Pressure]) VALUES ('" + at(195) +
                "', 301, 1.5, 1000)");
  db.ExecuteSQL("INSERT INTO [Meas] ([MeasTime], [MeasNo], [FilterValues1], [Pressure]) VALUES ('" + at(200) +
                ".5', 302, 2.5, 1000)");
  db.ExecuteSQL("INSERT INTO [Meas] ([MeasTime], [MeasNo], [FilterValues1], [Pressure]) VALUES (" + blob +
                ", 303, 3.5, 1000)");
  db.ExecuteSQL("INSERT INTO [Event] VALUES ('" + at(200) + ".5', 2, 'late', 0)");
  db.ExecuteSQL("INSERT INTO [Event] VALUES (" + blob + ", 2, 'no time', 0)");
  db.Close();
  for (const auto& [what, interval] : std::vector<std::pair<std::string, COMeasInterval>>{
           {"ends on the second of a longer time", ByTime(150, 200)},
           {"ends after it", ByTime(150, 201)},
           {"the whole task", ByTime(-10, 1000)}}) {
    SCOPED_TRACE(what);
    const std::vector<COMeas> old = OldRead(interval);
    for (long halves : {300000L, 2L}) {
      const COMeasColumns rows = NewRead(interval, halves);
      ExpectSame(old, rows);
      for (size_t i = 0; i < rows.Size(); ++i) EXPECT_NE(rows.Number(i), 303);
    }
  }
}

TEST_F(MeasColumnsTest, AStatisticsPassOverTheColumnsGivesEveryFigureOfOneOverTheMeasurements) {
  for (const auto& [what, interval] : Intervals()) {
    for (const bool cursors : {false, true}) {
      SCOPED_TRACE(what + (cursors ? " with cursors" : ""));
      COMeasInterval a = interval, b = interval;
      for (COMeasInterval* i : {&a, &b}) {
        i->GetColumns().clear();
        for (int ch : {0, 1, 2, 3, 5, 7}) {
          CColumn c(*context);
          c.SetChannel(static_cast<unsigned char>(ch));
          c.SetAxis(ch < 3 ? 0 : 1);
          c.SetDefaultUnit();
          i->GetColumns().push_back(c);
        }
        if (cursors) {
          i->SetLeftCursor(60);
          i->SetRightCursor(250);
        }
      }
      // A pass made for other cursors first leaves nothing of theirs behind
      // once the cursors are set anew.
      COMeasInterval moved = b;
      moved.SetLeftCursor(10);
      moved.SetRightCursor(20);
      const COMeasColumns rows = NewRead(interval);
      COConvertedValues converted;
      converted.Convert(rows, moved.MakeConverters());
      moved.LoadData(rows, converted);
      moved.ResetCursors();
      moved.SetLeftCursor(b.GetLeftCursor());
      moved.SetRightCursor(b.GetRightCursor());
      moved.LoadData(rows, converted);
      a.LoadData(OldRead(interval));
      b.LoadData(NewRead(interval));
      for (COMeasInterval* other : {&b, &moved}) {
        SCOPED_TRACE(other == &b ? "one pass" : "cursors moved");
        ExpectSameFigures(a, *other);
      }
    }
  }
}

TEST_F(MeasColumnsTest, AFollowConvertsOnlyWhatItAddedAndGivesWhatAFreshConversionGives) {
  COMeasInterval moving = ByTime(20, 60);
  COMeasBuffer buffer(*context);
  buffer.SetInterval(&moving);
  for (int ch : {0, 2, 5, 7}) {
    CColumn c(*context);
    c.SetChannel(static_cast<unsigned char>(ch));
    c.SetDefaultUnit();
    moving.GetColumns().push_back(c);
  }
  const std::vector<COValueConverter> by = moving.MakeConverters();
  buffer.Converted(by);
  // Rows leave at the front, the last second is read again, rows come.
  for (int end : {70, 75, 150, 160}) {
    SCOPED_TRACE(end);
    moving.MoveTo(base + platform::CTimeSpan(end), 0);
    buffer.Follow(&moving);
    COConvertedValues fresh;
    fresh.Convert(buffer.Rows(), by);
    EXPECT_TRUE(buffer.Converted(by) == fresh);
  }
}

// A window following a running task over an interval of some thousand rows:
// after each follow its figures are those of a fresh read of the interval,
// to the bit. The means are summed over several blocks of numbers, the front
// one losing rows at each step; values of far apart sizes make the sums
// depend on the order they are added in.
TEST_F(MeasColumnsTest, AFollowedIntervalOfManyRowsGivesTheFiguresOfAFreshRead) {
  NewTask("long follow");
  kovo::test::ObserverSteps store(*context);
  // Two rows a second, and a pause of a minute now and then.
  auto seconds = [](int i) { return i / 2 + i / 3000 * 60; };
  int number = 0;
  auto measure = [&](int count) {
    for (int k = 0; k < count; ++k) {
      const int i = ++number;
      COMeas m = MakeMeas(base, seconds(i), 0, 10.0f + static_cast<float>(i % 17) * 0.37f);
      m.SetValue(1, static_cast<float>(i) * static_cast<float>(i) / 100.0f);
      m.SetValue(2, i % 11 == 0 ? MeasValue::kNoValue : 1000.0f / static_cast<float>(i % 29 + 1));
      m.SetValue(3, i % 5 == 0 ? 3.0e7f + static_cast<float>(i) : 1e-3f / static_cast<float>(i % 97 + 1));
      if (i / 700 % 3 == 1) m.SetValue(4, MeasValue::kNoValue);
      m.SetPressure(990.0f + static_cast<float>(i % 41) * 0.7f);
      if (i % 400 == 0) m.AddEvent(COEvent(COEvent::typeComment, "note", 0.0f));
      store.Write(m);
    }
  };
  measure(4000);
  COMeasInterval moving = IntervalByTime(base, seconds(number) - 1600, seconds(number));
  moving.GetColumns().clear();
  for (int ch : {0, 1, 2, 3, 4, 5, 7}) {
    CColumn c(*context);
    c.SetChannel(static_cast<unsigned char>(ch));
    c.SetAxis(ch < 4 ? 0 : 1);
    c.SetDefaultUnit();
    moving.GetColumns().push_back(c);
  }
  COMeasBuffer buffer(*context);
  buffer.SetInterval(&moving);

  auto expectFresh = [&] {
    // The cursors a little inside either end.
    const COMeasColumns& rows = buffer.Rows();
    ASSERT_GT(rows.Size(), 2100u);
    moving.SetLeftCursor(rows.Number(0) + 10);
    moving.SetRightCursor(rows.Number(rows.Size() - 1) - 5);
    moving.LoadData(buffer);
    COMeasInterval fresh = moving;
    COMeasBuffer freshBuffer(*context);
    freshBuffer.SetInterval(&fresh);
    fresh.LoadData(freshBuffer);
    const COMeasColumns& freshRows = freshBuffer.Rows();
    ASSERT_EQ(rows.Size(), freshRows.Size());
    for (size_t i = 0; i < rows.Size(); ++i)
      ASSERT_EQ(Describe(rows.Row(i)), Describe(freshRows.Row(i))) << "row " << i;
    // Figures there are: means of channels measured (the temperature
    // column is the Calibration program's alone), statistics between the
    // cursors.
    for (int ch = 0; ch < 7; ++ch)
      if (ch != COMeas::chTemperature) {
        EXPECT_NE(fresh.GetChannelMean(ch), COMeasInterval::kNoMean) << ch;
      }
    for (const CColumn& c : fresh.GetColumns()) EXPECT_GT(c.GetStatistics().m_count, 0u);
    ExpectSameFigures(moving, fresh);
  };
  expectFresh();
  // Steps of a row or two (the last second read again), of more rows than
  // a block of numbers, over a pause, and on until more rows were dropped
  // at the front than the interval keeps.
  for (int step : {1, 1, 700, 2600, 3, 1500, 1024, 2}) {
    SCOPED_TRACE("after " + std::to_string(number) + " rows, " + std::to_string(step) + " more");
    measure(step);
    moving.MoveTo(base + platform::CTimeSpan(seconds(number)), 0);
    ASSERT_TRUE(buffer.CanFollow(&moving));
    buffer.Follow(&moving);
    expectFresh();
  }
  store.Close();
}

// --- the converted values' blocks ---

class ConvertedValuesTest : public DataTest {};

// What a stretch holds, value by value.
COConvertedValues::Extremes Scan(const float* v, size_t a, size_t b) {
  COConvertedValues::Extremes e;
  for (size_t i = a; i < b; ++i) e.Add(v[i]);
  return e;
}

std::string Describe(const COConvertedValues::Extremes& e) {
  return "low " + std::to_string(e.low) + " high " + std::to_string(e.high) + " present " +
         std::to_string(e.present) + (e.nan ? " nan" : "");
}

bool Same(const COConvertedValues::Extremes& x, const COConvertedValues::Extremes& y) {
  return x.low == y.low && x.high == y.high && x.present == y.present && x.nan == y.nan;
}

// Range and Walk give what a scan of the values one by one gives, and Around
// at least that, for any stretch, from and to the edges of the blocks, while
// rows come and go at both ends and the dropped ones' space is given back.
// The same stored values go into a gas column in ppm (kept as they are: -inf
// is a value, NaN and +inf none) and into the pressure column in hPa
// (nothing up to 50, +inf a value).
TEST_F(ConvertedValuesTest, RangeAndWalkAgreeWithAScanOfTheValues) {
  using Extremes = COConvertedValues::Extremes;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float none = MeasValue::kNoValue;
  auto noise = [](size_t i) {
    uint32_t s = static_cast<uint32_t>(i) * 2654435761u;
    s ^= s >> 13;
    return static_cast<float>(s % 2000) / 10.0f - 50.0f;  // -50 to 150
  };
  const std::pair<const char*, std::function<float(size_t)>> shapes[] = {
      {"noise straddling the range", noise},
      {"absent runs, a whole large block among them",
       [&](size_t i) {
         if ((i >= 40 && i < 75) || (i >= 1000 && i < 3100) || i % 97 == 0) return none;
         return noise(i);
       }},
      {"NaN and the infinities now and then, NaN on the blocks' edges",
       [&](size_t i) {
         if (i % 1024 == 0 || (i < 2048 && i % 32 == 31)) return nan;
         if (i % 37 == 5) return -inf;
         if (i % 41 == 7) return inf;
         if (i % 43 == 9) return -3e38f;
         if (i % 47 == 11) return 1e31f;
         return noise(i);
       }},
      {"inside the range with lone values beyond it at the blocks' edges",
       [&](size_t i) {
         for (size_t at : {31u, 32u, 1023u, 1024u, 2047u, 4100u, 6143u})
           if (i == at) return i % 2 ? 150.0f : -20.0f;
         return 60.0f + static_cast<float>(i % 13);
       }},
      {"at the range's limits and just beyond them",
       [&](size_t i) {
         const float at[] = {0.0f, 100.0f, std::nextafter(0.0f, -1.0f), std::nextafter(100.0f, 200.0f), 55.0f};
         return i < 2500 ? at[i % 2] : at[(i / 3) % 5];
       }},
      {"constant", [&](size_t i) { return i % 500 == 499 ? none : 75.0f; }},
  };

  // What a curve asks of a stretch (Curve.cpp), over two ranges, and the
  // trivial questions that a whole walk and a walk row by row answer.
  struct Question {
    std::string what;
    std::function<bool(float)> keep;
    std::function<bool(const Extremes&, size_t)> keepBlock;
  };
  std::vector<Question> questions;
  for (const auto& [low, high] : {std::pair<float, float>{0.0f, 100.0f}, {-inf, inf}}) {
    const std::string range = "[" + std::to_string(low) + ", " + std::to_string(high) + "] ";
    questions.push_back({range + "on the axis",
                         [low = low, high = high](float v) { return v != none && v >= low && v <= high; },
                         [low = low, high = high](const Extremes& e, size_t count) {
                           return e.present == count && !e.nan && e.low >= low && e.high <= high;
                         }});
    questions.push_back({range + "off the axis",
                         [low = low, high = high](float v) { return v == none || (v == v && (v < low || v > high)); },
                         [low = low, high = high](const Extremes& e, size_t) {
                           return !e.nan && (e.present == 0 || e.low > high || e.high < low);
                         }});
  }
  questions.push_back({"every row, whole blocks", [](float) { return true; }, [](const Extremes&, size_t) { return true; }});
  questions.push_back({"every row, one by one", [](float) { return true; }, [](const Extremes&, size_t) { return false; }});
  questions.push_back({"present rows", [](float v) { return v != none && v == v; },
                       [](const Extremes& e, size_t count) { return e.present == count && !e.nan; }});

  for (const auto& shaped : shapes) {
    SCOPED_TRACE(shaped.first);
    const std::function<float(size_t)>& shape = shaped.second;
    std::vector<COValueConverter> by{COValueConverter(*context, 0, COConcUnit::ppm),
                                     COValueConverter(*context, COMeas::chPressure, COPresUnit::hpa)};
    COMeasColumns rows;
    size_t made = 0;  // rows made so far, to go on with the shape
    auto add = [&](size_t count) {
      for (size_t k = 0; k < count; ++k, ++made) {
        float values[COMeas::channelCount] = {};
        values[0] = values[COMeas::chPressure] = shape(made);
        rows.Append(static_cast<int>(made) + 1, static_cast<time_t>(1000 + made), values);
      }
    };
    add(6200);
    COConvertedValues kept;
    kept.Convert(rows, by);
    size_t dropped = 0;  // from the front so far, which sets where the blocks' edges fall
    auto dropFront = [&](size_t count) {
      rows.DropFront(count);
      kept.DropFront(count);
      dropped += count;
    };
    auto dropBack = [&](size_t count) {
      rows.DropBack(count);
      kept.DropBack(count);
    };

    auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      ASSERT_EQ(kept.Size(), rows.Size());
      COConvertedValues fresh;
      fresh.Convert(rows, by);
      ASSERT_TRUE(kept == fresh);
      // Stretches from and to the rows on and beside the blocks' edges,
      // counted from the first row and as the blocks lie after the drops.
      const size_t size = rows.Size();
      std::set<size_t> at{0, 1, 31, 32, 33, 1023, 1024, 1025, size / 2, size - 1, size};
      for (size_t block : {COConvertedValues::kSmall, COConvertedValues::kLarge}) {
        const size_t edge = (block - dropped % block) % block;
        for (size_t e = edge; e < size + 1 && e < edge + 3 * block; e += block)
          for (size_t d : {e - 1, e, e + 1}) at.insert(d);
      }
      std::vector<size_t> positions;
      for (size_t p : at)
        if (p <= size) positions.push_back(p);
      for (size_t c = 0; c < by.size(); ++c) {
        SCOPED_TRACE(c == 0 ? "gas" : "pressure");
        const float* v = kept.Values(c);
        for (size_t ai = 0; ai < positions.size(); ++ai)
          for (size_t bi = ai; bi < positions.size(); ++bi) {
            const size_t a = positions[ai], b = positions[bi];
            const Extremes scanned = Scan(v, a, b);
            const Extremes ranged = kept.Range(c, a, b);
            if (!Same(ranged, scanned)) {
              ADD_FAILURE() << "Range(" << a << ", " << b << ") " << Describe(ranged) << ", scanned "
                            << Describe(scanned);
              return;
            }
            // What the blocks about a stretch hold, at least the stretch.
            const Extremes about = kept.Around(c, a, b);
            if (about.low > scanned.low || about.high < scanned.high || about.present < scanned.present ||
                (scanned.nan && !about.nan)) {
              ADD_FAILURE() << "Around(" << a << ", " << b << ") " << Describe(about) << ", scanned "
                            << Describe(scanned);
              return;
            }
            for (const Question& q : questions) {
              size_t stop = a;
              while (stop < b && q.keep(v[stop])) ++stop;
              Extremes passed;
              const size_t walked = kept.Walk(c, a, b, q.keep, q.keepBlock, &passed);
              const Extremes expected = Scan(v, a, stop);
              if (walked != stop || !Same(passed, expected)) {
                ADD_FAILURE() << q.what << ": Walk(" << a << ", " << b << ") stops at " << walked << " passing "
                              << Describe(passed) << ", a scan at " << stop << " passing " << Describe(expected);
                return;
              }
            }
          }
      }
    };
    check("converted whole");
    dropFront(1000);
    add(700);
    kept.ConvertAdded(rows, by);
    dropBack(333);
    check("rows gone at both ends, some added");
    // More rows dropped than kept and more than four large blocks: the
    // space before the first row is given back.
    dropFront(3500);
    check("the dropped rows' space given back");
    add(2999);
    kept.ConvertAdded(rows, by);
    dropFront(37);
    dropBack(1);
    check("rows added after the space was given back");
    dropFront(rows.Size() - 40);
    add(1100);
    kept.ConvertAdded(rows, by);
    check("all but a few rows dropped, then a large block added");
  }
}

// The columns keep a repeated text once: every event still reads its own,
// when texts come back after many others, after a copy of the rows onto
// others and after rows went at either end.
TEST(MeasColumns, EachEventKeepsItsTextAndValue) {
  COMeasColumns rows;
  const float values[COMeas::channelCount] = {};
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    rows.Append(i + 1, 1000 + i, values);
    // Twelve texts in turn, more than are looked for among the last ones.
    const std::string text = i % 3 == 0 ? "CO: 25.000 ppm (Limit 1)" : "note " + std::to_string(i % 12);
    rows.AddEvent(i % 3 == 0 ? COEvent::typeAlarm : COEvent::typeComment, text, static_cast<float>(i));
    expected.push_back(text);
  }
  auto expectTexts = [&](const COMeasColumns& c, size_t firstRow, size_t count) {
    ASSERT_EQ(c.EventCount(), count);
    for (size_t e = 0; e < count; ++e) {
      const size_t i = firstRow + e;
      EXPECT_EQ(c.EventRow(e), e);
      EXPECT_EQ(c.Event(e).GetText(), expected[i]) << "event " << i;
      EXPECT_EQ(c.EventValue(e), static_cast<float>(i));
      EXPECT_EQ(c.EventType(e), i % 3 == 0 ? COEvent::typeAlarm : COEvent::typeComment);
    }
  };
  expectTexts(rows, 0, 40);

  COMeasColumns more;
  more.Append(0, 900, values);
  more.AddEvent(COEvent::typeComment, "before", 0.0f);
  more.Append(rows);
  ASSERT_EQ(more.EventCount(), 41u);
  EXPECT_EQ(more.EventText(0), "before");
  for (size_t e = 1; e < 41; ++e) EXPECT_EQ(more.EventText(e), expected[e - 1]) << "event " << e;
  EXPECT_EQ(more.Row(5).GetEvents().at(0).GetText(), expected[4]);

  rows.DropFront(5);
  rows.DropBack(5);
  expectTexts(rows, 5, 30);
}

}  // namespace
