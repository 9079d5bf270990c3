#pragma once

#include "export/sheet/DocumentProperties.h"

#include <string>

namespace wtarvel {

// What a workbook needs of the machine for its document properties; the
// platform layer supplies it, tests pin it.
class WorkbookEnvironment {
  public:
    virtual ~WorkbookEnvironment() = default;

    // The current user's display name; empty when the system reports none.
    virtual std::u16string userDisplayName() const = 0;
    // The current user's logon name.
    virtual std::u16string userLogonName() const = 0;
    // The current time in UTC.
    virtual UtcTime currentUtcTime() const = 0;
};

} // namespace wtarvel
