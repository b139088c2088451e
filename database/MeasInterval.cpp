/*
 * Describes a window's curves and the stretch of measurements they show, and turns stored values
 * into shown ones. A CColumn holds one curve's channel, axis, unit and colour. A COMeasInterval
 * holds the stretch, counted either by measurement numbers or by times, and moves it. LoadData
 * takes rows and their converted values and derives the axes' automatic limits, the channel means,
 * the cursors' measurements and each column's figures between the cursors. COValueConverter picks
 * a conversion from the profile and the channel and turns whole columns or single values into the
 * column's unit. Converted column c belongs to m_columns[c], which is why MakeConverters keeps the
 * columns' order.
 */
#include "MeasInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <vector>

#include "COSequence.h"
#include "COSystemSetup.h"
#include "DBUtil.h"
#include "DataContext.h"
#include "core/VectorState.h"
#include "MeasColumns.h"
#include "MeasReader.h"
#include "TaskRecords.h"
#include "core/Shell.h"
#include "StringEx.h"
#include "core/Text.h"

// Seven colours, picked by a column's colour index; GetColor uses the custom colour for any index
// of 7 or more.
const platform::COLORREF kCurvePalette[7] = {0x0000FF, 0x00DF00, 0xFF0000, 0x00EFEF, 0xD8D800, 0xCF00EF, 0x000000};

// --- CColumn ---

CColumn::CColumn(DataContext& context) : m_context(&context) {
  if (context.Profile().signalChannels)
    m_unit = 1;  // µV
  else
    m_unit = static_cast<unsigned char>(context.Setup().GetGasConcUnit().GetUnit());
}

void CColumn::Copy(const CColumn& other) {
  m_context = other.m_context;
  m_axis = other.m_axis;
  m_channel = other.m_channel;
  m_unit = other.m_unit;
  m_colorIndex = other.m_colorIndex;
  m_customColor = other.m_customColor;
  m_penStyle = other.m_penStyle;
  m_owner = other.m_owner;
  m_sequence = other.m_sequence;
}

// Channels 0 to 4 take the gas unit, or µV in a signal profile, where channel 5 does too. Channel
// 5 otherwise takes the humidity unit, channel 6 the temperature unit only when the profile has a
// temperature column, and channel 7 the pressure unit. Any other case leaves m_unit as it was.
void CColumn::SetDefaultUnit() {
  const COSystemSetup& setup = m_context->Setup();
  const ProgramProfile& program = m_context->Profile();
  const bool bySignal = program.signalChannels;
  if (m_channel <= 4 || (bySignal && m_channel == 5))
    m_unit = bySignal ? 1 : static_cast<unsigned char>(setup.GetGasConcUnit().GetUnit());
  else if (m_channel == 5)
    m_unit = static_cast<unsigned char>(setup.GetHumidityUnit().GetUnit());
  else if (m_channel == 6 && program.temperatureColumn)
    m_unit = static_cast<unsigned char>(setup.GetTempUnit().GetUnit());
  else if (m_channel == 7)
    m_unit = static_cast<unsigned char>(setup.GetPressureUnit().GetUnit());
}

platform::COLORREF CColumn::GetColor() const {
  return m_colorIndex < 7 ? kCurvePalette[m_colorIndex] : m_customColor;
}

// Channels 0 to 4 become 'A' to 'E'; any channel above 7 becomes 'Z'.
char CColumn::GetChannelLetter() const {
  if (m_channel <= 4) return static_cast<char>('A' + m_channel);
  switch (m_channel) {
    case 5: return 'W';
    case 6: return 'T';
    case 7: return 'P';
    default: return 'Z';
  }
}

const ProgramProfile& CColumn::GetProgram() const { return m_context->Profile(); }

std::string CColumn::GetChannelName() const { return m_sequence ? m_sequence->ChannelName(m_channel) : std::string(); }

std::string CColumn::GetUnitText() const {
  const COSystemSetup& setup = m_context->Setup();
  // Only channel 6 reads the column's own unit as a temperature unit; every other channel passes
  // the setup's temperature unit. The one unit byte is handed over as each unit type, and
  // GetChannelUnitText chooses among them by channel.
  const COTempUnit temp = m_channel == 6 ? COTempUnit(m_unit) : setup.GetTempUnit();
  return GetChannelUnitText(m_context->Profile(), m_channel, COConcUnit(m_unit), COHumiUnit(m_unit), temp,
                            COPresUnit(m_unit), COSignalUnit(m_unit));
}

// --- COMeasInterval ---

COMeasInterval::COMeasInterval(DataContext& context) : m_context(&context) {
  const ShownSequence* sequence = &context.WindowSequence();
  const ProgramProfile& program = context.Profile();
  // By default the interval is the last 100 numbers, first and last included, and the hour before
  // the end time.
  m_last = sequence->GetStopNum();
  // A sequence without a sample still carries its placeholder stop time.
  m_endTime = std::max(sequence->GetStopTime(), sequence->GetStartTime());
  m_first = m_last - 99;
  m_startTime = m_endTime - platform::CTimeSpan(3600);
  if (program.calibrationWindows) {
    m_mode = kByNumber;
    m_floats.assign(7, 0.0f);
  }
  // Channel 6 is looked at only when the profile has a temperature column, and it is then always
  // taken; the other channels are taken only when their filter is active.
  const int lastChannel = program.temperatureColumn ? 6 : 5;
  for (int ch = 0; ch <= lastChannel; ++ch) {
    bool take = ch == 6 || sequence->IsFilterActive(ch);
    if (!take) continue;
    CColumn c(context);
    c.SetChannel(static_cast<unsigned char>(ch));
    c.SetColorIndex(static_cast<unsigned char>(ch));
    // In a signal profile only temperature goes on axis 1, otherwise every channel above 4 does.
    c.SetAxis(program.signalChannels ? (ch == 6 ? 1 : 0) : (ch <= 4 ? 0 : 1));
    c.SetDefaultUnit();
    c.SetSequence(sequence, this);
    m_columns.push_back(c);
  }
}

COMeasInterval& COMeasInterval::operator=(const COMeasInterval& other) {
  if (this == &other) return *this;
  m_context = other.m_context;
  m_mode = other.m_mode;
  m_rollingAvgOn = other.m_rollingAvgOn;
  m_length = other.m_length;
  for (int a = 0; a < 2; ++a) {
    m_scaleMode[a] = other.m_scaleMode[a];
    m_fixedMax[a] = other.m_fixedMax[a];
    m_fixedMin[a] = other.m_fixedMin[a];
    m_autoMax[a] = other.m_autoMax[a];
    m_autoMin[a] = other.m_autoMin[a];
  }
  m_first = other.m_first;
  m_last = other.m_last;
  m_startTime = other.m_startTime;
  m_endTime = other.m_endTime;
  m_channelMask = other.m_channelMask;
  m_leftCursor = other.m_leftCursor;
  m_rightCursor = other.m_rightCursor;
  m_leftMeas = other.m_leftMeas;
  m_rightMeas = other.m_rightMeas;
  m_columns = other.m_columns;
  return *this;
}

platform::CTime COMeasInterval::GetStartTime() const {
  // Rebuilt from the local calendar fields of m_startTime, so comparisons and GetStart-style
  // arithmetic see it as a whole-second local time.
  struct tm t = m_startTime.GetLocalTm();
  return platform::CTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// Both ends are numbers in by-number mode and seconds in time mode, so GetEnd() - GetStart() is a
// length in that mode's own unit.
long COMeasInterval::GetStart() const {
  return m_mode == kByNumber ? m_first : static_cast<long>(m_startTime.GetTime());
}

long COMeasInterval::GetEnd() const {
  if (m_mode == kByNumber) return m_last;
  struct tm t = m_endTime.GetLocalTm();
  return static_cast<long>(platform::CTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec).GetTime());
}

long COMeasInterval::GetTimeSpan() const {
  // An end before the start reports one hour.
  return m_endTime < m_startTime ? 3600 : static_cast<long>((m_endTime - m_startTime).GetTotalSeconds());
}

bool COMeasInterval::Holds(const COMeas& meas) const {
  // Both ends count as inside.
  if (m_mode == kByNumber) return m_first <= meas.GetMeasNo() && meas.GetMeasNo() <= m_last;
  return GetStartTime() <= meas.GetMeasTime() && meas.GetMeasTime() <= m_endTime;
}

// Keeps both the time span and the number count. For example, with first 101 and last 200,
// MoveTo(t, 500) gives first 401 and last 500.
void COMeasInterval::MoveTo(const platform::CTime& endTime, int lastNumber) {
  platform::CTimeSpan span = m_endTime - m_startTime;
  int count = m_last - m_first;
  m_endTime = endTime;
  m_last = lastNumber;
  m_startTime = m_endTime - span;
  m_first = m_last - count;
}

bool COMeasInterval::IsChannelShown(int channel) const {
  // Every channel is shown unless the profile allows locked filters only, in which case the
  // channel's bit in m_channelMask decides.
  return !m_context->Profile().lockedFiltersOnly || IsBitSet(m_channelMask, channel);
}

void COMeasInterval::ResetCursors() {
  m_leftCursor = m_rightCursor = 0;
  m_leftMeas = COMeas();
  m_rightMeas = COMeas();
}

void COMeasInterval::SetChannelShown(int channel, bool shown) { SetBitFlag32(&m_channelMask, channel, shown); }

bool COMeasInterval::IsBeforeInterval(const COMeas& meas) const {
  if (m_mode == kByNumber) return meas.GetMeasNo() < m_first && meas.GetMeasNo() <= m_last;
  return meas.GetMeasTime() < GetStartTime() && meas.GetMeasTime() <= m_endTime;
}

float COMeasInterval::GetAxisMin(int axis) const {
  const int a = Axis(axis);
  // Scale mode 2 uses the fixed limits, and mode 1 fixes the minimum at zero with an automatic
  // maximum. Any other mode uses both automatic limits.
  if (m_scaleMode[a] == 2) return m_fixedMin[a];
  return m_scaleMode[a] == 1 ? 0.0f : m_autoMin[a];
}

float COMeasInterval::GetAxisMax(int axis) const {
  const int a = Axis(axis);
  return m_scaleMode[a] == 2 ? m_fixedMax[a] : m_autoMax[a];
}

void COMeasInterval::ZoomTo(COMeas a, COMeas b) {
  // The two measurements are ordered by number even in time mode, where their times then become
  // the ends.
  if (b.GetMeasNo() < a.GetMeasNo()) std::swap(a, b);
  if (m_mode == kByNumber) {
    m_first = a.GetMeasNo();
    m_last = b.GetMeasNo();
  } else {
    m_startTime = a.GetMeasTime();
    m_endTime = b.GetMeasTime();
  }
}

// Only the start moves, back by half the length. For example, first 101 and last 200 give a length
// of 99, and 99 >> 1 = 49 moves the first number to 52. Lengths below 2 are raised to 2 numbers or
// 40 seconds.
void COMeasInterval::ZoomOut() {
  long length = GetEnd() - GetStart();
  if (length < 2) length = m_mode == kByNumber ? 2 : 40;
  if (m_mode == kByNumber)
    m_first -= static_cast<int>(length >> 1);
  else
    m_startTime = m_startTime - platform::CTimeSpan(length >> 1);
}

void COMeasInterval::Shift(long by) {
  if (m_mode == kByNumber) {
    m_first += static_cast<int>(by);
    m_last += static_cast<int>(by);
  } else {
    m_startTime = m_startTime + platform::CTimeSpan(by);
    m_endTime = m_endTime + platform::CTimeSpan(by);
  }
}

// Scrolling clears the cursors, since their measurements may no longer lie in the interval.
void COMeasInterval::ScrollBack() {
  Shift(-HalfSpan());
  ResetCursors();
}

void COMeasInterval::ScrollForward() {
  Shift(HalfSpan());
  ResetCursors();
}

// The recordset fills row as it moves. The first row's number or time starts the interval, and the
// earlier length is kept. With no rows, or on a database exception, the interval stays as it was,
// and the cursors are cleared either way.
void COMeasInterval::MoveToFirst() {
  const long length = GetEnd() - GetStart();
  try {
    COMeas row;
    CORecMeas rs(*m_context);
    rs.SetTarget(&row);
    rs.Open();
    if (!rs.IsEOF()) {
      if (m_mode == kByNumber) {
        m_first = row.GetMeasNo();
        m_last = m_first + static_cast<int>(length);
      } else {
        m_startTime = row.GetMeasTime();
        m_endTime = m_startTime + platform::CTimeSpan(length);
      }
    }
  } catch (const platform::CException&) {
  }
  ResetCursors();
}

void COMeasInterval::MoveToLast() {
  const long length = GetEnd() - GetStart();
  try {
    COMeas row;
    CORecMeas rs(*m_context);
    rs.SetTarget(&row);
    rs.Open();
    if (!rs.IsEOF()) {
      // MoveLast refills row with the last stored row, which then ends the interval.
      rs.MoveLast();
      if (m_mode == kByNumber) {
        m_last = row.GetMeasNo();
        m_first = m_last - static_cast<int>(length);
      } else {
        m_endTime = row.GetMeasTime();
        m_startTime = m_endTime - platform::CTimeSpan(length);
      }
    }
  } catch (const platform::CException&) {
  }
  ResetCursors();
}

namespace {

// A column's sums over the rows between the cursors.
struct CursorSums {
  // Running sums for a least-squares line of y over x; min and max start from the first point.
  uint32_t count = 0;
  double x = 0, xx = 0, y = 0, yy = 0, xy = 0, min = 0, max = 0;
  void Add(double px, double py) {
    if (count++ == 0) {
      min = max = py;
    } else {
      min = std::min(min, py);
      max = std::max(max, py);
    }
    x += px;
    xx += px * px;
    y += py;
    yy += py * py;
    xy += px * py;
  }
  // The slope is sxy / sxx and the spread is the sample deviation (n - 1). Both are set only when
  // the x values differ. For example, the points (1, 2) and (2, 4) give mx 1.5, my 3, sxx 5 -
  // 2·2.25 = 0.5 and sxy 10 - 2·4.5 = 1, so the slope is 2. A single point gives count, extremes
  // and average only.
  COMeasStatistics Figures() const {
    COMeasStatistics st;
    if (count == 0) return st;
    const double n = count;
    const double mx = x / n;
    const double my = y / n;
    const double sxx = xx - n * mx * mx;
    // Rounding can leave a constant column's sum of squares slightly below
    // zero; its spread is none, not NaN.
    const double syy = std::max(0.0, yy - n * my * my);
    const double sxy = xy - n * mx * my;
    st.SetCount(count);
    st.SetMaximum(max);
    st.SetMinimum(min);
    st.SetAverage(my);
    if (sxx != 0.0) {
      if (count > 1) st.SetStdDev(std::sqrt(syy / (n - 1)));
      st.SetSlope(sxy / sxx);
    }
    return st;
  }
};

}  // namespace

// The buffer supplies its own converted values for the converters of the current columns.
void COMeasInterval::LoadData(COMeasBuffer& buffer) { LoadData(buffer.Rows(), buffer.Converted(MakeConverters())); }

void COMeasInterval::LoadData(const COMeasColumns& rows) {
  COConvertedValues converted;
  converted.Convert(rows, MakeConverters());
  LoadData(rows, converted);
}

void COMeasInterval::LoadData(const std::vector<COMeas>& measurements) {
  // Measurements handed one by one are gone over on the user-interface
  // thread: from the thousandth on the pass shows that it works.
  std::optional<platform::WaitCursor> wait;
  if (measurements.size() >= 1000) wait.emplace();
  COMeasColumns rows;
  for (const COMeas& m : measurements) rows.Append(m);
  LoadData(rows);
}

void COMeasInterval::LoadData(const COMeasColumns& rows, const COConvertedValues& converted) {
  platform::ClearVectorState();
  const size_t n = rows.Size();
  // Only columns that have both a curve and converted values take part.
  const size_t columns = std::min(m_columns.size(), converted.Columns());
  // The axes' limits: the extremes of every value shown on them.
  for (int a = 0; a < 2; ++a) {
    m_autoMax[a] = -FLT_MAX;
    m_autoMin[a] = FLT_MAX;
  }
  // Each column's extremes over all rows come from its block summaries, so this costs a few steps
  // per column rather than a pass over every row.
  for (size_t c = 0; c < columns && n != 0; ++c) {
    const COConvertedValues::Extremes e = converted.Range(c, 0, n);
    if (e.present == 0) continue;
    const int a = m_columns[c].GetAxis() == 0 ? 0 : 1;
    m_autoMin[a] = std::min(m_autoMin[a], e.low);
    m_autoMax[a] = std::max(m_autoMax[a], e.high);
  }
  // An axis with no present value falls back to its fixed limits, or to 0 and -1 when it is not
  // fixed. A span under 0.01 is widened about its values. For example, low and high of 5 become
  // 4.9975 and 5.005.
  for (int a = 0; a < 2; ++a) {
    const bool fixed = m_scaleMode[a] == 2;
    if (m_autoMax[a] == -FLT_MAX) m_autoMax[a] = fixed ? m_fixedMax[a] : -1.0f;
    if (m_autoMin[a] == FLT_MAX) m_autoMin[a] = fixed ? m_fixedMin[a] : 0.0f;
    const float d = std::fabs(m_autoMax[a] - m_autoMin[a]);
    if (d < 0.01f) {
      m_autoMax[a] += (0.01f - d) / 2;
      m_autoMin[a] -= (0.01f - std::fabs(m_autoMax[a] - m_autoMin[a])) / 2;
    }
  }

  // The means are of the stored values, not the converted ones; a channel with no valid value gets
  // kNoMean.
  const COMeasColumns::ChannelSums sums = rows.SumChannels();
  for (int ch = 0; ch < 7; ++ch) m_channelMeans[ch] = sums.count[ch] ? sums.sum[ch] / sums.count[ch] : kNoMean;

  // The cursors' measurements, and each column's figures over the rows
  // between them, row by row.
  if (const size_t left = rows.LastNumbered(m_leftCursor); left < n) m_leftMeas = rows.Row(left);
  // A cursor's measurement is replaced only when a row carries its number; otherwise the previous
  // one stays.
  if (const size_t right = rows.LastNumbered(m_rightCursor); right < n) m_rightMeas = rows.Row(right);
  size_t begin = 0, end = 0;
  if (n != 0) rows.NumberRange(m_leftCursor, m_rightCursor, &begin, &end);
  const int* numbers = rows.Numbers();
  const time_t* times = rows.Times();
  // In time mode x is seconds since the first row, which keeps the squared sums small.
  const time_t t0 = n != 0 ? rows.Time(0) : 0;
  const bool byNumber = m_mode == kByNumber;
  std::vector<CursorSums> cursorSums(columns);
  // Each call writes only its own slot of cursorSums, so the columns can be summed side by side.
  // Within [begin, end) every row is still checked against the cursors by number.
  ForEachColumn(columns, end - begin, [&](size_t c) {
    const float* y = converted.Values(c);
    CursorSums s;
    for (size_t i = begin; i < end; ++i) {
      if (!MeasValue(y[i]).IsValid()) continue;
      const int no = numbers[i];
      if (no < m_leftCursor || no > m_rightCursor) continue;
      s.Add(byNumber ? static_cast<double>(no) : static_cast<double>(times[i] - t0), y[i]);
    }
    cursorSums[c] = s;
  });
  // Curves without converted values get empty figures.
  for (size_t c = 0; c < m_columns.size(); ++c)
    m_columns[c].m_statistics = c < columns ? cursorSums[c].Figures() : COMeasStatistics();
}

namespace {

// Each stored value that counts as measured in the unit, kNoValue for the
// others.
template <typename Valid, typename Convert>
void ConvertEach(const float* v, size_t count, float* out, const Valid& valid, const Convert& convert) {
  for (size_t i = 0; i < count; ++i) out[i] = valid(v[i]) ? convert(v[i]) : MeasValue::kNoValue;
}

}  // namespace

void COValueConverter::ConvertInto(const COMeasColumns& rows, size_t from, platform::RowArray<float>& out) const {
  const size_t n = rows.Size();
  // A start past the last row converts nothing.
  const size_t count = n > from ? n - from : 0;
  // Each value written once; a fresh column takes its room at once, with
  // room for a follow as the rows have (COMeasColumns::Reserve).
  if (out.Empty()) out.Reserve(2 * count + 4096);
  ConvertRows(rows, from, count, out.Grow(count));
}

void COValueConverter::ConvertRows(const COMeasColumns& rows, size_t from, size_t count, float* to) const {
  // A converter without a kind, or with a channel outside the stored ones, yields a column of
  // kNoValue.
  if (m_kind == kNone || m_channel < 0 || m_channel >= COMeas::channelCount) {
    std::fill(to, to + count, MeasValue::kNoValue);
    return;
  }
  const float* v = rows.Values(m_channel) + from;
  const int channel = m_channel;
  // The test of a stored value, as COMeas::IsStoredValueValid makes it, and
  // the conversion, each a few steps where they can be.
  const auto convert = [&](const auto& valid) {
    // When m_same is set the stored unit is already the wanted one, so valid values are copied
    // unchanged.
    if (m_same)
      ConvertEach(v, count, to, valid, [](float x) { return x; });
    else
      ConvertEach(v, count, to, valid, [this](float x) { return ConvertValue(x).GetValue(); });
  };
  if (channel <= COMeas::chWater)
    convert([](float x) { return COMeas::IsConcentrationValid(x); });
  else if (channel == COMeas::chPressure)
    convert([](float x) { return COMeas::IsPressureValid(x); });
  else
    convert([channel](float x) { return COMeas::IsStoredValueValid(channel, x); });
}

// One converter per column, in column order, so converted column c matches m_columns[c].
std::vector<COValueConverter> COMeasInterval::MakeConverters() const {
  std::vector<COValueConverter> converters;
  for (const CColumn& c : m_columns) converters.emplace_back(*m_context, c.GetChannel(), c.GetUnit());
  return converters;
}

// Takes the results of a LoadData pass made on another interval: axis limits, cursor measurements,
// figures and channel means.
void COMeasInterval::TakeFigures(const COMeasInterval& pass) {
  for (int a = 0; a < 2; ++a) {
    m_autoMin[a] = pass.m_autoMin[a];
    m_autoMax[a] = pass.m_autoMax[a];
  }
  m_leftMeas = pass.m_leftMeas;
  m_rightMeas = pass.m_rightMeas;
  for (size_t c = 0; c < m_columns.size() && c < pass.m_columns.size(); ++c)
    m_columns[c].m_statistics = pass.m_columns[c].m_statistics;
  std::copy(std::begin(pass.m_channelMeans), std::end(pass.m_channelMeans), std::begin(m_channelMeans));
}

// --- conversion and formatting ---

namespace {

constexpr float kNormPressure = 101.33f;  // kPa

float NormTempC(DataContext& context) {
  return static_cast<float>(context.Setup().GetNormTempIn(COTempUnit(COTempUnit::celsius)));
}

}  // namespace

COValueConverter::COValueConverter(DataContext& context, int channel, int unit)
    : m_channel(channel), m_unit(unit), m_tempUnit(context.Setup().GetTempUnit()) {
  // In a signal profile, channels 0 to 5 are signals, 6 is temperature and 7 is pressure. No
  // conversion is needed for µV signals, Celsius temperature, or pressure in hPa or mbar.
  if (context.Profile().signalChannels) {
    if (channel >= 0 && channel <= 5)
      m_kind = kSignal;
    else if (channel == 6)
      m_kind = kTemperature;
    else if (channel == 7)
      m_kind = kPressure;
    m_same = (m_kind == kSignal && m_unit == COSignalUnit::microvolt) ||
             (m_kind == kTemperature && m_tempUnit.GetUnit() == COTempUnit::celsius) ||
             (m_kind == kPressure && (m_unit == COPresUnit::hpa || m_unit == COPresUnit::mbar));
    return;
  }
  // Gas channels take their molar weight from the active sequence, and gas and water convert at
  // the norm temperature in Celsius and kNormPressure. Channel 6 gets no kind here.
  if (channel >= 0 && channel <= 4) {
    m_kind = kGas;
    m_mw = context.ActiveSequence().GetMW(channel);
  } else if (channel == 5) {
    m_kind = kWater;
  } else if (channel == 7) {
    m_kind = kPressure;
  }
  if (m_kind == kGas || m_kind == kWater) m_normTemp = NormTempC(context);
  if (m_kind == kGas)
    m_gas.emplace(COConcUnit(COConcUnit::ppm), COConcUnit(m_unit), m_mw, m_normTemp, kNormPressure);
  if (m_kind == kWater)
    m_water.emplace(COHumiUnit(COConcUnit::ppm), COHumiUnit(m_unit), m_tempUnit, m_normTemp, kNormPressure);
  m_same = (m_kind == kGas && m_unit == COConcUnit::ppm) ||
           (m_kind == kPressure && (m_unit == COPresUnit::hpa || m_unit == COPresUnit::mbar));
}

MeasValue COValueConverter::ConvertValue(float v) const {
  switch (m_kind) {
    case kSignal:
      return COSignalUnit(COSignalUnit::microvolt).Convert(COSignalUnit(m_unit), v);
    case kTemperature:
      return COTempUnit(COTempUnit::celsius).Convert(m_tempUnit, v);
    case kPressure:
      return COPresUnit(COPresUnit::hpa).Convert(COPresUnit(m_unit), v);
    case kGas:
      return (*m_gas)(v);
    case kWater: {
      // This particular result of the water conversion is reported as no value.
      const float r = (*m_water)(v);
      return r == -153.95f ? MeasValue() : MeasValue(r);
    }
    default:
      return MeasValue();
  }
}

MeasValue GetConvertedValue(DataContext& context, const COMeas& meas, int channel, int unit) {
  return COValueConverter(context, channel, unit).Convert(meas);
}

// The text stays "n/a" for invalid or unconvertible values and for channels outside 0 to 7.
// Pressure is shown only above 500, rounded to one decimal for kPa and to whole numbers otherwise.
std::string GetValueText(DataContext& context, const COMeas& meas, int channel, int unit) {
  CStringEx text;
  text.m_string = "n/a";
  if (channel >= 0 && channel <= 5) {
    if (!meas.IsValueValid(channel)) return text;
    const MeasValue v = GetConvertedValue(context, meas, channel, unit);
    if (!v.IsValid()) return text;
    if (channel == 5)
      text.TempFormat(v);
    else
      text.NumFormat(v);
  } else if (channel == 6) {
    if (meas.IsValueValid(6)) text.TempFormat(meas.GetValue(6));
  } else if (channel == 7) {
    const MeasValue p = meas.GetPressure();
    if (p.IsValid() && p.GetValue() > 500.0f)
      text.Round(COPresUnit(COPresUnit::hpa).Convert(COPresUnit(unit), p), unit == COPresUnit::kpa ? 1 : 0);
  }
  return text;
}

std::string FormatValue(DataContext& context, const COMeas& meas, int channel) {
  if (!meas.IsValueValid(channel)) return "n/a";
  const COSystemSetup& setup = context.Setup();
  float v = meas.GetValue(channel).GetValue();
  const ProgramProfile& program = context.Profile();
  const bool cali = program.signalChannels;
  // Units come from the setup rather than from a column. Channels from 6 up are read as pressure
  // in mbar unless the profile has a temperature column and the channel is 6. Gas and humidity
  // convert at 20 and kNormPressure.
  if (program.temperatureColumn && channel == 6) {
    v = COTempUnit(COTempUnit::celsius).Convert(setup.GetTempUnit(), v);
  } else if (channel >= 6) {
    v = COPresUnit(COPresUnit::mbar).Convert(setup.GetPressureUnit(), v);
  } else if (!cali && channel <= 4) {
    v = COConcUnit(COConcUnit::ppm)
            .Convert(setup.GetGasConcUnit(), v, context.ActiveSequence().GetMW(channel), 20.0f, kNormPressure);
  } else if (!cali && channel == 5) {
    v = COHumiUnit(COConcUnit::ppm).Convert(setup.GetHumidityUnit(), setup.GetTempUnit(), v, 20.0f, kNormPressure);
  }
  // Values between -1000 and 1000, and any pressure, get two decimals. Others go to "%.3e", so
  // 12345 becomes "1.235e+04" before RewriteExponent.
  if ((v > -1000.0f && v < 1000.0f) || channel == 7) return platform::Format("%.2f", v);
  return platform::RewriteExponent(platform::Format("%.3e", v), 2);
}
