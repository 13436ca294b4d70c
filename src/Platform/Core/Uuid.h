#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Json.h"

namespace qv {

// Written upper-case (8-4-4-4-12), read in either case.
class Uuid {
public:
    Uuid() = default;  // the nil UUID
    static Uuid generate();
    static std::optional<Uuid> parse(std::string_view text);

    std::string str() const;
    bool isNil() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

// The member `key` of `object` as a UUID; nothing when missing, not a string or malformed.
std::optional<Uuid> jsonUuid(const Json& object, std::string_view key);

// Throws nlohmann::json::type_error for a non-string or malformed UUID, like other strict reads.
void to_json(Json& j, const Uuid& u);
void from_json(const Json& j, Uuid& u);
void to_json(nlohmann::json& j, const Uuid& u);
void from_json(const nlohmann::json& j, Uuid& u);

}  // namespace qv

template <>
struct std::hash<qv::Uuid> {
    size_t operator()(const qv::Uuid& u) const noexcept;
};
