#pragma once
// Text forms of the application's enumerations. An enumeration declared with
// NURV_ENUM gets a table of its value names, taken from the declaration
// itself, so the names are written once: enumValueName(v) gives the
// lowerCamelCase value name, enumText(v) the text form "TypeName.valueName",
// and parseEnumValueName<E>(name) reads a value name back.
//
// A value whose name is a C++ keyword is declared with a trailing underscore
// (`delete_`, `export_`); the underscore is not part of its value name.

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace nurv {

// Specialised by NURV_ENUM for every enumeration with a text form.
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::typeName;
    EnumNames<E>::values;
};

namespace enum_text_detail {

constexpr std::size_t countNames(std::string_view list) {
    std::size_t count = 1;
    for (char c : list)
        if (c == ',') ++count;
    return count;
}

constexpr bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits the stringised enumerator list "a, b, delete_" into value names.
template <std::size_t N>
constexpr std::array<std::string_view, N> splitNames(std::string_view list) {
    std::array<std::string_view, N> names{};
    std::size_t index = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != ',') continue;
        std::size_t b = start;
        std::size_t e = i;
        while (b < e && isBlankChar(list[b])) ++b;
        while (e > b && isBlankChar(list[e - 1])) --e;
        if (e > b && list[e - 1] == '_') --e;
        names[index++] = list.substr(b, e - b);
        start = i + 1;
    }
    return names;
}

}  // namespace enum_text_detail

// The value name, for example "cashAndReports"; empty for a value outside the
// declaration.
template <NamedEnum E>
constexpr std::string_view enumValueName(E value) {
    const auto index = static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(value));
    const auto& values = EnumNames<E>::values;
    return index < values.size() ? values[index] : std::string_view{};
}

// The text form "TypeName.valueName".
template <NamedEnum E>
std::string enumText(E value) {
    std::string text(EnumNames<E>::typeName);
    text += '.';
    text += enumValueName(value);
    return text;
}

// The value with this exact value name, or nothing.
template <NamedEnum E>
constexpr std::optional<E> parseEnumValueName(std::string_view name) {
    const auto& values = EnumNames<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

// The value of another enumeration with the same value name, or nothing: how
// a value of one set maps to its namesake in a set kept apart.
template <NamedEnum To, NamedEnum From>
constexpr std::optional<To> sameNamedEnumValue(From value) {
    return parseEnumValueName<To>(enumValueName(value));
}

// All values in declaration order.
template <NamedEnum E>
constexpr auto enumValues() {
    std::array<E, EnumNames<E>::values.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<E>(i);
    return all;
}

template <NamedEnum E>
std::ostream& operator<<(std::ostream& out, E value) {
    return out << enumText(value);
}

}  // namespace nurv

// Declares `enum class Type` with the listed values in declaration order and
// its name table; the text form prints `printed` as the type name. Use inside
// namespace nurv.
#define NURV_ENUM_PRINTED(Type, printed, ...)                                                                       \
    enum class Type { __VA_ARGS__ };                                                                                \
    template <>                                                                                                     \
    struct EnumNames<Type> {                                                                                        \
        static constexpr std::string_view typeName = printed;                                                       \
        static constexpr auto values =                                                                              \
            ::nurv::enum_text_detail::splitNames<::nurv::enum_text_detail::countNames(#__VA_ARGS__)>(#__VA_ARGS__); \
    }

#define NURV_ENUM(Type, ...) NURV_ENUM_PRINTED(Type, #Type, __VA_ARGS__)
