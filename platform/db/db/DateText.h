#pragma once
// Dates as the databases store them: "YYYY-MM-DD HH:MM:SS" in local time.
// Rows are read and written by the hundred thousand, so the conversion keeps
// the hour it met last and calls the C library only for a new hour.
#include <cstddef>
#include <cstring>
#include <string>

#include "core/Time.h"
#include "db/Statement.h"

namespace platform::db {

// Writes the 19 characters and a terminating zero into out (20 bytes).
void DateToText(const CTime& time, char* out);
std::string DateToText(const CTime& time);
// Reads the first 19 characters; anything after them (".000") is ignored.
// A date alone is its midnight.
bool DateFromText(const char* text, size_t length, CTime* out);

// One local hour: its first second and its calendar fields. Valid only when
// the whole hour has one offset from UTC, which is true of every hour but
// those that a change of daylight saving time cuts.
struct LocalHour {
  bool valid = false;
  time_t start = 0;
  int year = 0, month = 0, day = 0, hour = 0;
  char text[13] = {0};  // "YYYY-MM-DD HH" as read, when it was
};

// DateFromText for one reader of many rows in order: it keeps the two hours
// it met last, and a date in one of them costs a comparison and four digits.
class DateReader {
 public:
  bool Read(const char* text, size_t length, CTime* out) {
    if (length >= 19 && text[13] == ':' && text[16] == ':') {
      for (int k = 0; k < 2; ++k) {
        const LocalHour& h = m_hours[k];
        if (!h.valid || std::memcmp(text, h.text, sizeof h.text) != 0) continue;
        const int minute = Two(text + 14), second = Two(text + 17);
        if (minute < 0 || minute > 59 || second < 0 || second > 60) break;
        m_last = k;
        *out = CTime(h.start + minute * 60 + second);
        return true;
      }
    }
    return ReadNewHour(text, length, out);
  }

 private:
  // Two digits; negative when either is none.
  static int Two(const char* p) {
    const unsigned a = static_cast<unsigned char>(p[0]) - '0', b = static_cast<unsigned char>(p[1]) - '0';
    return a <= 9 && b <= 9 ? static_cast<int>(a * 10 + b) : -1;
  }
  bool ReadNewHour(const char* text, size_t length, CTime* out);
  // Two hours: a set that requeries to its first row after writing at its
  // end reads two hours by turns.
  LocalHour m_hours[2];
  int m_last = 0;
};
// The same, as calendar fields.
bool ParseTimestamp(const char* text, size_t length, Timestamp* out);

}  // namespace platform::db
