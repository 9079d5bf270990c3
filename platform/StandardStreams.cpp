#include "platform/StandardStreams.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#endif

namespace wtarvel::platform {

void reserveStandardStreams() {
#ifndef _WIN32
    // An open takes the lowest free number: the stream found missing, since
    // those below it are open by now.
    for (int stream = 0; stream <= 2; ++stream)
        if (::fcntl(stream, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", O_RDONLY);
#endif
}

} // namespace wtarvel::platform
