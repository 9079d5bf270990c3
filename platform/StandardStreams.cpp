#include "platform/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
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

std::string readStandardInput() {
#ifdef _WIN32
    ::_setmode(::_fileno(stdin), _O_BINARY);
#endif
    std::string bytes;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, count);
    if (std::ferror(stdin))
        throw std::system_error(errno, std::generic_category());
    return bytes;
}

} // namespace wtarvel::platform
