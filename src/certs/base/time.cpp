/*
 * Converts between Unix time and calendar dates, and formats and parses timestamps. FromCivil and
 * ToCivil rest on DaysFromCivil and CivilFromDays, and the text methods go through those two.
 * Division in C++ truncates toward zero, so times before 1970 need the explicit corrections that
 * round down. Everything is in UTC except LocalCivil, which asks the system for its time zone.
 */
#include "certs/base/time.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <limits>

namespace olvanta {

// Howard Hinnant's civil-date algorithms (public domain formulation).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years start in March here, which puts the leap day at the very end; January and February count
  // to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down: year -1
  // gives -400 / 400 = -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March is month 0, and (153 * month + 2) / 5 is the number of days before a month: for April
  // 155 / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Shifts day 0 from 0000-03-01 to 1970-01-01. For the latter, era 4 gives 584388 and doe is
  // 135080, together 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term keeps the final day of an era,
  // 146096, in year 399: 145999 / 365 is 399, while 146000 / 365 would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
}

Instant Instant::FromCivil(const CivilTime& c) {
  int64_t days = DaysFromCivil(c.year, c.month, c.day);
  return FromUnix(days * 86400 + c.hour * 3600 + c.minute * 60 + c.second, c.nanos);
}

Instant Instant::Now() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  int64_t s = ns / 1000000000;
  int64_t n = ns % 1000000000;
  // The remainder has the sign of the dividend, so -1 ns becomes second -1 with 999999999
  // nanoseconds.
  if (n < 0) {
    n += 1000000000;
    --s;
  }
  return FromUnix(s, static_cast<int32_t>(n));
}

CivilTime Instant::ToCivil() const {
  int64_t days = seconds_ / 86400;
  int64_t rem = seconds_ % 86400;
  // Second -1 becomes day -1 with 86399 seconds, which is 1969-12-31 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  CivilTime c;
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(rem / 3600);
  c.minute = static_cast<int>(rem / 60 % 60);
  c.second = static_cast<int>(rem % 60);
  c.nanos = nanos_;
  return c;
}

int64_t Instant::NanosSince(Instant other) const {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Seconds differences of real times fit easily; only the product can overflow.
  __int128 ns =
      static_cast<__int128>(seconds_ - other.seconds_) * 1000000000 + (nanos_ - other.nanos_);
  // An int64_t of nanoseconds spans about 292 years either way; a larger gap is clamped, so its
  // sign stays right.
  if (ns > kMax) return kMax;
  if (ns < kMin) return kMin;
  return static_cast<int64_t>(ns);
}

CivilTime LocalCivil(Instant t) {
  time_t secs = static_cast<time_t>(t.UnixSeconds());
  struct tm tm;
  // Falls back to the UTC fields when the system cannot convert the time.
  if (!localtime_r(&secs, &tm)) return t.ToCivil();
  return CivilTime{tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,           tm.tm_sec,     t.Nanos()};
}

std::string Instant::Rfc3339() const {
  CivilTime c = ToCivil();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute, c.second);
  std::string out(buf);
  if (c.nanos) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%09d", c.nanos);
    std::string f(frac);
    // Stops at a nonzero digit, which exists because nanos is not 0: .500000000 becomes .5.
    while (f.back() == '0')
      f.pop_back();
    out += f;
  }
  out += 'Z';
  return out;
}

// Seconds are cut off, not rounded, and the text does not name its zone, UTC.
std::string Instant::DateMinute() const {
  CivilTime c = ToCivil();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute);
  return buf;
}

namespace {
// Checks the bounds itself and leaves `out` unset on failure.
bool Digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}
}  // namespace

std::optional<Instant> Instant::ParseRfc3339(std::string_view s) {
  int y, mo, d, h, mi, se;
  // The length test must come before the direct s[...] reads. 20 is the shortest form: 19
  // characters of date and time and a Z.
  if (!Digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
      !Digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !Digits(s, 11, 2, h) || s[13] != ':' || !Digits(s, 14, 2, mi) || s[16] != ':' ||
      !Digits(s, 17, 2, se))
    return std::nullopt;
  // Second 60, a leap second, is accepted here and stored as 59 below.
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 60) return std::nullopt;
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int maxDay = kMonthDays[mo - 1] - (mo == 2 && !leap ? 1 : 0);
  if (d > maxDay) return std::nullopt;
  std::size_t pos = 19;
  int32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    std::size_t start = pos;
    int64_t scale = 100000000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // ".5" gives 5 * 100000000 nanoseconds. After nine digits scale is 0, so further ones are
      // read but dropped.
      if (scale > 0) nanos += static_cast<int32_t>((s[pos] - '0') * scale);
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  if (pos >= s.size()) return std::nullopt;
  int64_t offset = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh, om;
    if (!Digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !Digits(s, pos + 4, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = (oh * 3600 + om * 60) * (s[pos] == '+' ? 1 : -1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  CivilTime c{y, mo, d, h, mi, se > 59 ? 59 : se, nanos};
  // The offset is how far the written time is ahead of UTC, so it is subtracted: 12:00+02:00 is
  // 10:00Z.
  return FromCivil(c).AddSeconds(-offset);
}

}  // namespace olvanta
