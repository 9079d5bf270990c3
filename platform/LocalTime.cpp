#include "platform/LocalTime.h"

namespace wtarvel::platform {

std::tm localTime(std::time_t time) {
    std::tm fields{};
#ifdef _WIN32
    localtime_s(&fields, &time);
#else
    localtime_r(&time, &fields);
#endif
    return fields;
}

} // namespace wtarvel::platform
