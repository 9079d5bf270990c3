#pragma once

#include "login/TableSet.h"

#include <QByteArray>

namespace wtarvel {

// Reads a remembered-login document back into a table set. Members are
// expected in the order the writer uses; a member whose key does not come
// next (keys compare without regard to ASCII letter case) takes its default,
// and members left over at the end of an object are passed over. A leading
// byte-order mark is optional. Throws JsonStorageError: 719 with the byte
// position for malformed text, 712 where an expected object or array is not
// found, 715 for an element of an unknown kind.
class JsonStorageReader {
  public:
    // How deep objects and arrays may nest in a member that is passed over;
    // the bracket that opens one level more is malformed (719 at the byte
    // just past it). The writer's own members never nest there at all.
    static constexpr int MaxNesting = 128;

    static TableSet read(const QByteArray& document);
};

} // namespace wtarvel
