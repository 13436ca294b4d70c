#pragma once

#include <string_view>

#include "Platform/Core/LoopbackAddress.h"

namespace qv {

// Who would take a connection to a loopback address, as the kernel's socket tables tell it.
enum class ListenerOwner {
    ThisUser,     // every listening socket that could take it belongs to the given user
    AnotherUser,  // at least one of them belongs to someone else
    NoListener,
};

namespace listener_ownership {

// Reads the text of /proc/net/tcp and /proc/net/tcp6. A listener counts when it is bound to the
// address itself or to a wildcard that covers it (an IPv6 wildcard may take IPv4 connections too).
ListenerOwner owner(std::string_view tcpTable, std::string_view tcp6Table,
                    const LoopbackAddress& address, unsigned uid);

// The same, from this process's own tables and user. Blocking file reads: call it off the main
// thread. Tables that cannot be read leave NoListener.
ListenerOwner ownerNow(const LoopbackAddress& address);

}  // namespace listener_ownership

}  // namespace qv
