// The client library connects its sockets through connect(); this program's own definition comes first in
// the lookup of every library, so that the socket of an attachment still being made is known to the link
// watch, which may have to shut it down. Everything else goes on to the system's connect() unchanged.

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

namespace envio {
// Referenced by the attachments, so that the definition above is linked into every program that attaches.
void linkSocketHook() {}
} // namespace envio

#else

namespace envio {
void linkSocketHook() {}
} // namespace envio

#endif
