#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace qv {

// Mixes the hash of `value` into `seed`; an absent optional hashes apart from any value.
template <class T>
void hashCombine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

template <class T>
void hashCombine(std::size_t& seed, const std::optional<T>& value) {
    hashCombine(seed, value.has_value());
    if (value) {
        hashCombine(seed, *value);
    }
}

}  // namespace qv
