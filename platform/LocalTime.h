#pragma once

#include <ctime>

namespace wtarvel::platform {

// The calendar fields of a moment in the local time zone; safe to call from
// any thread, unlike std::localtime.
std::tm localTime(std::time_t time);

} // namespace wtarvel::platform
