#pragma once

#include <optional>
#include <string>

#include "Platform/Core/Error.h"
#include "Platform/Core/Task.h"

namespace qv::test {

struct ClientScript {
    std::string first;                  // sent right after connecting
    std::optional<std::string> second;  // sent after the first line of the answer has arrived
    bool closeSendSide = false;         // shut down our sending side after the last write
};

// A real TCP client on 127.0.0.1: runs the script and returns everything the server sent until it
// closed the connection.
Task<Result<std::string>> exchange(int port, ClientScript script);

// Open file descriptors of this process, to check that nothing leaks.
int openDescriptorCount();

}  // namespace qv::test
