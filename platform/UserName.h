#pragma once

#include <QString>

namespace wtarvel::platform {

// The signed-in user's account name, as the operating system knows it; empty
// when it cannot be found.
QString currentUserName();

// The signed-in user's full name as the account shows it (on Linux the first
// field of the account's comment); empty when the system has none.
QString currentUserDisplayName();

} // namespace wtarvel::platform
