/*
 * Saves and restores tool events as JSON, with the status as text. Reading builds an event only
 * once all four fields have passed, so callers never get a partly filled one.
 */
#include "Models/ToolEvent.h"

namespace qv {

std::string_view rawValue(ToolEvent::Status status) {
    switch (status) {
        case ToolEvent::Status::Running:
            return "running";
        case ToolEvent::Status::Success:
            return "success";
        case ToolEvent::Status::Failure:
            return "failure";
    }
    return {};
}

// The search reuses rawValue(), so what toJson() writes for a listed status is what this accepts.
std::optional<ToolEvent::Status> toolEventStatusFromRawValue(std::string_view text) {
    for (ToolEvent::Status status : kAllToolEventStatuses) {
        if (rawValue(status) == text) {
            return status;
        }
    }
    return std::nullopt;
}

Json ToolEvent::toJson() const {
    Json json = Json::object();
    json["id"] = id.str();
    json["name"] = name;
    json["summary"] = summary;
    json["status"] = rawValue(status);
    return json;
}

std::optional<ToolEvent> ToolEvent::fromJson(const Json& json) {
    auto id = jsonUuid(json, "id");
    auto name = jsonString(json, "name");
    auto summary = jsonString(json, "summary");
    auto statusText = jsonString(json, "status");
    if (!id || !name || !summary || !statusText) {
        return std::nullopt;
    }
    // A well-formed text can still name no status: "Running" with a capital is refused, and the
    // whole event with it.
    auto status = toolEventStatusFromRawValue(*statusText);
    if (!status) {
        return std::nullopt;
    }
    return ToolEvent{*id, std::move(*name), std::move(*summary), *status};
}

}  // namespace qv
