// The link watch shuts down the socket of an attachment still being made, never another connection's.

#include "db/LinkWatch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace envio {
void linkSocketHook();
} // namespace envio

using namespace envio;

namespace {

TEST(LinkWatch, ASocketClosedDuringTheAttachIsNotShutDownOnceItsNumberIsTakenAgain) {
    linkSocketHook();
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    LinkWatch::Slot slot("servidor", std::chrono::seconds(0));
    int other[2] = {-1, -1};
    {
        const LinkWatch::Attaching attaching(&slot);
        // The client library's socket: connected, then closed (a failed attach, say).
        const int library = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(library, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(library);
        // Another connection of the process takes the number.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
        ASSERT_EQ(other[0], library);
        // The attach's deadline passes while it is still being made.
        slot.arm();
        for (int i = 0; i < 50 && !slot.cut(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(slot.cut());
        slot.disarm();
    }

    char got = 0;
    EXPECT_TRUE(::send(other[1], "x", 1, MSG_NOSIGNAL) == 1 && ::recv(other[0], &got, 1, MSG_DONTWAIT) == 1)
        << "the watch shut down a socket that was not the attachment's";
    ::close(other[0]);
    ::close(other[1]);
    ::close(listener);
}

} // namespace
