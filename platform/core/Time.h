/*
 * CTime holds a time_t count of seconds, and CTimeSpan holds a signed count of seconds. Adding,
 * subtracting and comparing them is plain integer arithmetic on those counts, while the calendar
 * fields are worked out from the local time on each call.
 */
#pragma once
// Local wall-clock time with one-second resolution.
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

class CTimeSpan {
 public:
  CTimeSpan() = default;
  explicit CTimeSpan(int64_t seconds) : m_seconds(seconds) {}
  // No range checks: hours past 23 or negative parts simply add into the total.
  CTimeSpan(long days, int hours, int minutes, int seconds)
      : m_seconds(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

  int64_t GetTotalSeconds() const { return m_seconds; }
  int64_t GetTotalMinutes() const { return m_seconds / 60; }
  int64_t GetTotalHours() const { return m_seconds / 3600; }
  int64_t GetDays() const { return m_seconds / 86400; }
  // Each field is the remainder after the larger units: 90061 s gives 1 day, 1 h, 1 min, 1 s.
  // Division truncates toward zero, so a negative span yields negative parts.
  int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
  int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
  int GetSeconds() const { return static_cast<int>(m_seconds - GetTotalMinutes() * 60); }

  bool operator==(CTimeSpan o) const { return m_seconds == o.m_seconds; }

 private:
  int64_t m_seconds = 0;
};

class CTime {
 public:
  CTime() = default;
  explicit CTime(time_t t) : m_time(t) {}
  // Local time; daylight saving is worked out by the C library.
  CTime(int year, int month, int day, int hour, int minute, int second);

  static CTime GetCurrentTime();
  // Parses "YYYY-MM-DD HH:MM:SS" (the form dates are stored in); a date alone
  // means midnight. Returns false and leaves *out alone on anything else.
  static bool FromText(const std::string& text, CTime* out);

  time_t GetTime() const { return m_time; }
  // Every getter converts to local time anew; GetLocalTm gives all fields from one conversion.
  int GetYear() const { return Local().tm_year + 1900; }
  int GetMonth() const { return Local().tm_mon + 1; }
  int GetDay() const { return Local().tm_mday; }
  int GetHour() const { return Local().tm_hour; }
  int GetMinute() const { return Local().tm_min; }
  int GetSecond() const { return Local().tm_sec; }
  int GetDayOfWeek() const { return Local().tm_wday + 1; }  // 1 = Sunday
  struct tm GetLocalTm() const { return Local(); }

  // strftime, with "%X" always written as "%H:%M:%S".
  std::string Format(const std::string& fmt) const;
  // "YYYY-MM-DD HH:MM:SS".
  std::string ToText() const { return Format("%Y-%m-%d %H:%M:%S"); }

  // Adds raw seconds, so a 24-hour span across a daylight-saving change lands on a different
  // wall-clock hour.
  CTime operator+(CTimeSpan s) const { return CTime(m_time + static_cast<time_t>(s.GetTotalSeconds())); }
  CTime operator-(CTimeSpan s) const { return CTime(m_time - static_cast<time_t>(s.GetTotalSeconds())); }
  CTimeSpan operator-(CTime o) const { return CTimeSpan(static_cast<int64_t>(m_time - o.m_time)); }
  bool operator==(CTime o) const { return m_time == o.m_time; }
  bool operator!=(CTime o) const { return m_time != o.m_time; }
  bool operator<(CTime o) const { return m_time < o.m_time; }
  bool operator>(CTime o) const { return m_time > o.m_time; }
  bool operator<=(CTime o) const { return m_time <= o.m_time; }
  bool operator>=(CTime o) const { return m_time >= o.m_time; }

 private:
  struct tm Local() const;
  // Zero, the start of the time_t epoch, unless set.
  time_t m_time = 0;
};

}  // namespace platform
