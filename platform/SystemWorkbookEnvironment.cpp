#include "platform/SystemWorkbookEnvironment.h"

#include "platform/UserName.h"

namespace wtarvel::platform {

std::u16string SystemWorkbookEnvironment::userDisplayName() const {
    return currentUserDisplayName().toStdU16String();
}

std::u16string SystemWorkbookEnvironment::userLogonName() const {
    return currentUserName().toStdU16String();
}

UtcTime SystemWorkbookEnvironment::currentUtcTime() const {
    return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

} // namespace wtarvel::platform
