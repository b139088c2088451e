/*
 * Turns a CTime into "YYYY-MM-DD HH:MM:SS" local-time text and parses such text back. Both
 * directions cache a local hour's starting time_t so that other times in that hour come from plain
 * arithmetic instead of a time-zone conversion. Writing keeps one cached hour per thread, and
 * DateReader keeps two. An hour is cached as valid only when its whole span has one local offset.
 */
#include "db/DateText.h"

#include <cstring>
#include <ctime>

namespace platform::db {
namespace {

// True when the hour's last second still reads 59:59 on the same day with the same DST flag. For
// example, a clock change at 02:30 fails this test, so start plus seconds gives the wall time only
// when it passes.
bool SameOffsetAllHour(time_t start, const struct tm& first) {
  struct tm last = {};
  time_t end = start + 3599;
  localtime_r(&end, &last);
  return last.tm_hour == first.tm_hour && last.tm_mday == first.tm_mday && last.tm_isdst == first.tm_isdst &&
         last.tm_min == 59 && last.tm_sec == 59;
}

thread_local LocalHour t_writeHour;

// Writes the value right-aligned and zero-padded in exactly that many characters, so 7 with 2
// digits gives "07".
void Put(char* p, int value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Needs exactly n ASCII digits with no sign, and leaves *out untouched on failure.
bool Digits(const char* p, int n, int* out) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

void DateToText(const CTime& time, char* out) {
  time_t t = time.GetTime();
  LocalHour& c = t_writeHour;
  int year, month, day, hour, minute, second;
  // Fast path: the seconds since the hour's start split into minute and second, so 1985 gives
  // 33:05.
  if (c.valid && t >= c.start && t < c.start + 3600) {
    int s = static_cast<int>(t - c.start);
    year = c.year, month = c.month, day = c.day, hour = c.hour;
    minute = s / 60;
    second = s % 60;
  } else {
    struct tm lt = {};
    localtime_r(&t, &lt);
    year = lt.tm_year + 1900, month = lt.tm_mon + 1, day = lt.tm_mday, hour = lt.tm_hour;
    minute = lt.tm_min, second = lt.tm_sec;
    // Rounds down to the hour, so 14:33:05 gives 14:00:00.
    time_t start = t - minute * 60 - second;
    struct tm first = {};
    localtime_r(&start, &first);
    c.valid = first.tm_hour == hour && first.tm_min == 0 && first.tm_sec == 0 && SameOffsetAllHour(start, first);
    c.start = start, c.year = year, c.month = month, c.day = day, c.hour = hour;
  }
  if (year < 0 || year > 9999) year = year < 0 ? 0 : 9999;
  Put(out, year, 4);
  out[4] = '-';
  Put(out + 5, month, 2);
  out[7] = '-';
  Put(out + 8, day, 2);
  out[10] = ' ';
  Put(out + 11, hour, 2);
  out[13] = ':';
  Put(out + 14, minute, 2);
  out[16] = ':';
  Put(out + 17, second, 2);
  // The caller's buffer needs 20 bytes.
  out[19] = '\0';
}

std::string DateToText(const CTime& time) {
  char buf[20];
  DateToText(time, buf);
  return std::string(buf, 19);
}

bool ParseTimestamp(const char* text, size_t length, Timestamp* out) {
  // Accepts a date alone (length 10) or a date and time separated by a space or 'T'. Lengths 11 to
  // 18 fail, and text past 19 characters is ignored.
  if (text == nullptr || length < 10) return false;
  Timestamp t;
  if (!Digits(text, 4, &t.year) || text[4] != '-' || !Digits(text + 5, 2, &t.month) || text[7] != '-' ||
      !Digits(text + 8, 2, &t.day))
    return false;
  if (length >= 19) {
    if ((text[10] != ' ' && text[10] != 'T') || !Digits(text + 11, 2, &t.hour) || text[13] != ':' ||
        !Digits(text + 14, 2, &t.minute) || text[16] != ':' || !Digits(text + 17, 2, &t.second))
      return false;
  } else if (length != 10) {
    return false;
  }
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60)
    return false;
  *out = t;
  return true;
}

bool DateReader::ReadNewHour(const char* text, size_t length, CTime* out) {
  Timestamp fields;
  if (!ParseTimestamp(text, length, &fields)) return false;
  const int year = fields.year, month = fields.month, day = fields.day, hour = fields.hour;
  const int minute = fields.minute, second = fields.second;
  // A hit makes that slot the most recent, so the other slot is the one replaced next.
  for (int k = 0; k < 2; ++k) {
    const LocalHour& c = m_hours[k];
    if (c.valid && c.year == year && c.month == month && c.day == day && c.hour == hour) {
      m_last = k;
      *out = CTime(c.start + minute * 60 + second);
      return true;
    }
  }
  // A new hour takes the place of the one used less recently.
  m_last = 1 - m_last;
  LocalHour& c = m_hours[m_last];
  CTime exact(year, month, day, hour, minute, second);
  CTime start(year, month, day, hour, 0, 0);
  struct tm first = {};
  time_t s = start.GetTime();
  localtime_r(&s, &first);
  // A repeated, skipped or split hour stays invalid. It still returns the exact time, but later
  // reads in that hour are not served from the cache.
  c.valid = first.tm_year + 1900 == year && first.tm_mon + 1 == month && first.tm_mday == day &&
            first.tm_hour == hour && first.tm_min == 0 && SameOffsetAllHour(s, first) &&
            exact.GetTime() == s + minute * 60 + second;
  c.start = s, c.year = year, c.month = month, c.day = day, c.hour = hour;
  if (length >= 19)
    std::memcpy(c.text, text, sizeof c.text);
  else
    c.text[0] = '\0';
  *out = exact;
  return true;
}

bool DateFromText(const char* text, size_t length, CTime* out) {
  // Rows come in order, so the next date is mostly in an hour just read.
  thread_local DateReader reader;
  return reader.Read(text, length, out);
}

}  // namespace platform::db
