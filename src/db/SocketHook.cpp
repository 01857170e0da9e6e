// The client library connects its sockets through connect() and closes them through close(); this program's
// own definitions come first in the lookup of every library, so that the socket of an attachment still being
// made is known to the link watch, which may have to shut it down, and is forgotten by it before its number
// is free for another socket to take. Everything else goes on to the system's functions unchanged.

#ifndef _WIN32

#include "db/LinkWatch.h"

#include <dlfcn.h>
#include <sys/socket.h>

extern "C" int connect(int socket, const struct sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const struct sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    envio::LinkWatch::connecting(socket);
    return next(socket, address, length);
}

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static const auto next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    envio::LinkWatch::closing(fd);
    return next(fd);
}

namespace envio {
// Referenced by the attachments, so that the definition above is linked into every program that attaches.
void linkSocketHook() {}
} // namespace envio

#else

namespace envio {
void linkSocketHook() {}
} // namespace envio

#endif
