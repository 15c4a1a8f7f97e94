#pragma once
// One value bound to a statement: null, an integer, a real, a text or a blob.
// It is made from what a Json is made from, without the Json: a text moved
// in keeps its buffer and a short one lives in the value itself, so a
// statement's values cost no allocation of their own. A boolean binds as
// 0/1. A Json object or array, or an unsigned integer past the signed
// range, is held as refused and fails when bound.

#include "core/base/json.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace nurv {

class SqlValue {
public:
    enum class Kind : std::uint8_t { null, integer, real, text, blob, refused };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(bool value) : kind_(Kind::integer), integer_(value ? 1 : 0) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) SqlValue(T value) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::integer;
            integer_ = static_cast<std::int64_t>(value);
        } else {
            setUnsigned(static_cast<std::uint64_t>(value));
        }
    }
    template <std::floating_point T>
    SqlValue(T value) : kind_(Kind::real), real_(static_cast<double>(value)) {}
    SqlValue(const char* text);
    SqlValue(std::string_view text) : kind_(Kind::text), bytes_(text) {}
    SqlValue(const std::string& text) : kind_(Kind::text), bytes_(text) {}
    SqlValue(std::string&& text) : kind_(Kind::text), bytes_(std::move(text)) {}
    SqlValue(const Json& value);
    SqlValue(Json&& value);
    // Anything else a Json is made from (an enumeration).
    template <typename T>
    requires(!std::same_as<std::remove_cvref_t<T>, SqlValue> && !std::same_as<std::remove_cvref_t<T>, Json> &&
             !std::is_arithmetic_v<std::remove_cvref_t<T>> && !std::is_convertible_v<T, std::string_view> &&
             !std::is_null_pointer_v<std::remove_cvref_t<T>> && std::is_constructible_v<Json, T>) SqlValue(T&& value)
        : SqlValue(Json(std::forward<T>(value))) {}

    Kind kind() const { return kind_; }
    // The integer (kind integer), the real (kind real).
    std::int64_t integer() const { return integer_; }
    double real() const { return real_; }
    // The text's or the blob's bytes.
    const std::string& bytes() const { return bytes_; }
    // Why the value cannot be bound (kind refused), followed by the SQL.
    const char* refusal() const { return refusal_; }

    SqlValue(const SqlValue&) = default;
    SqlValue(SqlValue&&) noexcept = default;
    SqlValue& operator=(SqlValue&&) noexcept = default;
    // A copy into a value that held a text keeps its buffer; a number's copy
    // touches no text.
    SqlValue& operator=(const SqlValue& other) {
        kind_ = other.kind_;
        integer_ = other.integer_;
        real_ = other.real_;
        refusal_ = other.refusal_;
        if (kind_ == Kind::text || kind_ == Kind::blob) {
            bytes_ = other.bytes_;
        } else {
            bytes_.clear();
        }
        return *this;
    }

    friend bool operator==(const SqlValue& a, const SqlValue& b);

private:
    void setUnsigned(std::uint64_t value);

    Kind kind_ = Kind::null;
    std::int64_t integer_ = 0;
    double real_ = 0;
    const char* refusal_ = "";
    std::string bytes_;
};

}  // namespace nurv
