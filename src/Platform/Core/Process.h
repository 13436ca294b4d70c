#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Task.h"

namespace qv {

struct ProcessOptions {
    // Passed to the program as they are: no shell ever sees them.
    std::vector<std::string> argv;
    std::optional<std::filesystem::path> workingDirectory;
    std::vector<std::pair<std::string, std::string>> setEnvironment;
    std::vector<std::string> unsetEnvironment;
    std::optional<std::string> input;
    // Zero means no limit. When it passes the process is killed and the result is TimedOut.
    std::chrono::milliseconds timeout{0};
};

struct ProcessResult {
    bool exited = false;   // false when ended by a signal
    int exitStatus = -1;   // valid when exited
    std::string out;
    std::string err;
    bool success() const { return exited && exitStatus == 0; }
};

namespace process {

// Runs to completion and collects its output. Errors: Process (could not start), Cancelled and
// TimedOut (the process is killed first).
Task<Result<ProcessResult>> run(ProcessOptions options, Cancellable cancel = Cancellable());

// Starts a program that outlives the call; its output goes nowhere.
Result<void> spawnDetached(const ProcessOptions& options);

// The absolute path of a program on PATH, if any.
std::optional<std::string> findProgram(const std::string& name);

}  // namespace process

}  // namespace qv
