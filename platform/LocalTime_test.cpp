#include "platform/LocalTime.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using wtarvel::platform::localTime;

namespace {

// The time zone of the process while it lives; the tests run one at a time.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* saved = std::getenv("TZ"))
            saved_ = saved;
        set(zone);
    }
    ~TimeZone() { set(saved_.empty() ? nullptr : saved_.c_str()); }

  private:
    static void set(const char* zone) {
#ifdef _WIN32
        ::_putenv_s("TZ", zone ? zone : ""); // empty removes it
        ::_tzset();
#else
        if (zone)
            ::setenv("TZ", zone, 1);
        else
            ::unsetenv("TZ");
        ::tzset();
#endif
    }
    std::string saved_;
};

// The zones in the C library's own notation: Windows' has no rules for
// summer time.
struct ZoneCase {
    const char* zone;
    std::time_t time;
    int year, month, day, hour, minute, second;
};
#ifdef _WIN32
const ZoneCase zoneCases[] = {
    {"UTC0", 0, 1970, 1, 1, 0, 0, 0},
    {"EET-2", 0, 1970, 1, 1, 2, 0, 0},
    // 2025-04-15 09:30:15 UTC
    {"EET-2", 1744709415, 2025, 4, 15, 11, 30, 15},
    {"EST5", 1744709415, 2025, 4, 15, 4, 30, 15},
    {"XYZ-10:30", 1744709415, 2025, 4, 15, 20, 0, 15},
    // the last second of 2024 in UTC is already 2025 two hours east
    {"EET-2", 1735689599, 2025, 1, 1, 1, 59, 59},
};
#else
const ZoneCase zoneCases[] = {
    {"UTC0", 0, 1970, 1, 1, 0, 0, 0},
    {"EET-2EEST,M3.5.0/3,M10.5.0/4", 0, 1970, 1, 1, 2, 0, 0},
    // 2025-04-15 09:30:15 UTC, in summer time
    {"EET-2EEST,M3.5.0/3,M10.5.0/4", 1744709415, 2025, 4, 15, 12, 30, 15},
    {"<-05>5", 1744709415, 2025, 4, 15, 4, 30, 15},
    // the last second of 2024 in UTC is already 2025 two hours east
    {"EET-2EEST,M3.5.0/3,M10.5.0/4", 1735689599, 2025, 1, 1, 1, 59, 59},
};
#endif

TEST(LocalTime, FieldsFollowTheZoneAndItsSummerTime) {
    for (const ZoneCase& c : zoneCases) {
        SCOPED_TRACE(c.zone);
        const TimeZone zone(c.zone);
        const std::tm fields = localTime(c.time);
        EXPECT_EQ(fields.tm_year + 1900, c.year);
        EXPECT_EQ(fields.tm_mon + 1, c.month);
        EXPECT_EQ(fields.tm_mday, c.day);
        EXPECT_EQ(fields.tm_hour, c.hour);
        EXPECT_EQ(fields.tm_min, c.minute);
        EXPECT_EQ(fields.tm_sec, c.second);
    }
}

} // namespace
