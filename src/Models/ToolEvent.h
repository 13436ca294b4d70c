#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// One tool call as shown to the user beside a message.
struct ToolEvent {
    enum class Status {
        Running,
        Success,
        Failure,
    };

    Uuid id = Uuid::generate();
    std::string name;
    std::string summary;
    Status status = Status::Running;

    bool operator==(const ToolEvent&) const = default;

    Json toJson() const;
    // Strict: every key present with its type; "status" exactly one of the raw values.
    static std::optional<ToolEvent> fromJson(const Json& json);
};

inline constexpr std::array kAllToolEventStatuses{
    ToolEvent::Status::Running,
    ToolEvent::Status::Success,
    ToolEvent::Status::Failure,
};

std::string_view rawValue(ToolEvent::Status status);
std::optional<ToolEvent::Status> toolEventStatusFromRawValue(std::string_view text);

}  // namespace qv
