/*
 * Converts UUIDs between 16 raw bytes, 36-character text and JSON strings, and hashes them. Text
 * is checked in parse alone; generate, the lenient jsonUuid and the strict from_json overloads go
 * through it and so accept the same form.
 */
#include "Platform/Core/Uuid.h"

#include <glib.h>

#include <cstring>

#include "Platform/Core/Text.h"

namespace qv {

Uuid Uuid::generate() {
    gchar* text = g_uuid_string_random();
    Uuid u = *parse(text);
    g_free(text);
    return u;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid u;
    size_t byte = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // Each group between dashes has an even number of digits, so a pair never straddles a dash
        // and the last one starts at 34. "7f" gives 7 * 16 + 15 = 127.
        int hi = text::hexDigitValue(text[i]);
        int lo = text::hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes_[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}

std::string Uuid::str() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[bytes_[i] >> 4];
        out += kHex[bytes_[i] & 0xF];
    }
    return out;
}

bool Uuid::isNil() const {
    for (auto b : bytes_) {
        if (b != 0) return false;
    }
    return true;
}

namespace {

// A template because the two JSON types each have their own type_error.
template <class J>
void readUuid(const J& j, Uuid& u) {
    if (!j.is_string()) throw J::type_error::create(302, "UUID must be a string", &j);
    auto parsed = Uuid::parse(j.template get_ref<const std::string&>());
    if (!parsed) throw J::type_error::create(302, "malformed UUID", &j);
    u = *parsed;
}

}  // namespace

std::optional<Uuid> jsonUuid(const Json& object, std::string_view key) {
    std::optional<std::string> text = jsonString(object, key);
    return text ? Uuid::parse(*text) : std::nullopt;
}

void to_json(Json& j, const Uuid& u) { j = u.str(); }
void from_json(const Json& j, Uuid& u) { readUuid(j, u); }
void to_json(nlohmann::json& j, const Uuid& u) { j = u.str(); }
void from_json(const nlohmann::json& j, Uuid& u) { readUuid(j, u); }

}  // namespace qv

size_t std::hash<qv::Uuid>::operator()(const qv::Uuid& u) const noexcept {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, u.bytes().data(), 8);
    std::memcpy(&b, u.bytes().data() + 8, 8);
    // A plain XOR would give 0 whenever both halves are equal; multiplying one half first breaks
    // that symmetry.
    return static_cast<size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}
