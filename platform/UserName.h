#pragma once

#include <QString>

namespace wtarvel::platform {

// The signed-in user's account name, as the operating system knows it; empty
// when it cannot be found.
QString currentUserName();

} // namespace wtarvel::platform
