#pragma once

#include "export/sheet/WorkbookEnvironment.h"

namespace wtarvel::platform {

// What an export workbook reads of this machine: the signed-in user's full
// and account names and the clock, in UTC to the millisecond.
class SystemWorkbookEnvironment : public WorkbookEnvironment {
  public:
    std::u16string userDisplayName() const override;
    std::u16string userLogonName() const override;
    UtcTime currentUtcTime() const override;
};

} // namespace wtarvel::platform
