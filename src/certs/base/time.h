// Points in time. An Instant counts seconds and nanoseconds since the Unix
// epoch in UTC and covers the years 0000 to 9999 (and more) without overflow.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace olvanta {

struct CivilTime {
  int64_t year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0, minute = 0, second = 0;
  int32_t nanos = 0;
};

class Instant {
 public:
  constexpr Instant() = default;
  // `nanos` must lie in [0, 1e9).
  static constexpr Instant FromUnix(int64_t seconds, int32_t nanos = 0) {
    Instant t;
    t.seconds_ = seconds;
    t.nanos_ = nanos;
    return t;
  }
  // The civil time given is taken as UTC. Fields are not validated here.
  static Instant FromCivil(const CivilTime& c);
  // The current time of the system clock.
  static Instant Now();

  constexpr int64_t UnixSeconds() const { return seconds_; }
  constexpr int32_t Nanos() const { return nanos_; }
  CivilTime ToCivil() const;

  // The same instant without its fraction of a second (towards the past).
  constexpr Instant TruncateToSecond() const { return FromUnix(seconds_, 0); }
  Instant AddSeconds(int64_t s) const { return FromUnix(seconds_ + s, nanos_); }

  // (this - other) in nanoseconds, clamped to the range of int64.
  int64_t NanosSince(Instant other) const;

  // RFC 3339 in UTC, "2025-03-07T09:05:00Z", with a fraction only when non-zero.
  std::string Rfc3339() const;
  // "2025-03-07 09:05" (no zone word; callers append " UTC").
  std::string DateMinute() const;

  // Parses RFC 3339 ("2025-03-07T09:05:00Z", "...T10:05:00.5+01:00").
  static std::optional<Instant> ParseRfc3339(std::string_view text);

  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;

 private:
  int64_t seconds_ = 0;
  int32_t nanos_ = 0;
};

// The civil time of `t` in the system's local time zone.
CivilTime LocalCivil(Instant t);

// Days since 1970-01-01 for a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d);
void CivilFromDays(int64_t days, int64_t& y, int& m, int& d);

}  // namespace olvanta
