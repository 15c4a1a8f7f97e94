#pragma once
// The value equality of small immutable records. A record is equal to
// another of the same type when every field is equal: texts by content,
// numbers by value (a NaN field is never equal, not even to itself), enum
// values and flags by identity, nested records by their own equality, lists
// element by element in order. A defaulted operator== gives exactly this;
// records that compare by an identifying field alone write their own.
//
// The hash combines the hashes of the same fields in the same order:
//     std::size_t hash() const { return hashFields(a, b, c); }
// and ValueHash makes such a record usable as an unordered_map key.

#include "core/base/instant.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace nurv {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
std::size_t valueHash(const T& value);

template <typename... Fields>
std::size_t hashFields(const Fields&... fields) {
    std::size_t seed = 0;
    (hashCombine(seed, valueHash(fields)), ...);
    return seed;
}

namespace value_equality_detail {

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace value_equality_detail

template <typename T>
std::size_t valueHash(const T& value) {
    using namespace value_equality_detail;
    if constexpr (requires {
                      { value.hash() } -> std::convertible_to<std::size_t>;
                  }) {
        return value.hash();
    } else if constexpr (IsVector<T>::value) {
        std::size_t seed = std::hash<std::size_t>{}(value.size());
        for (const auto& element : value) hashCombine(seed, valueHash(element));
        return seed;
    } else if constexpr (IsOptional<T>::value) {
        return value ? hashFields(true, *value) : std::hash<bool>{}(false);
    } else if constexpr (std::is_floating_point_v<T>) {
        // 0.0 and -0.0 are equal and must hash alike.
        return value == 0 ? std::size_t{0} : std::hash<T>{}(value);
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, Instant>) {
        return std::hash<std::int64_t>{}(value.microsSinceEpoch());
    } else {
        return std::hash<T>{}(value);
    }
}

struct ValueHash {
    template <typename T>
    std::size_t operator()(const T& value) const {
        return valueHash(value);
    }
};

}  // namespace nurv
