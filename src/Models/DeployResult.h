#pragma once

#include <string>

namespace qv {

// The outcome of a deployment; `note()` is the sentence the user sees.
struct DeployResult {
    enum class Kind {
        Triggered,     // the hook answered 2xx
        AutoDeployed,  // the host builds on every push
        Manual,        // the site is synced by hand
        NoHook,        // a hook host without a usable hook URL
        Failed,        // `message` says why; it never holds the hook URL
    };

    Kind kind = Kind::NoHook;
    std::string message;

    static DeployResult triggered() { return {Kind::Triggered, {}}; }
    static DeployResult autoDeployed() { return {Kind::AutoDeployed, {}}; }
    static DeployResult manual() { return {Kind::Manual, {}}; }
    static DeployResult noHook() { return {Kind::NoHook, {}}; }
    static DeployResult failed(std::string message) { return {Kind::Failed, std::move(message)}; }

    std::string note() const;

    bool operator==(const DeployResult&) const = default;
};

}  // namespace qv
