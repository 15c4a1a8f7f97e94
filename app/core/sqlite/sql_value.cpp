#include "core/sqlite/sql_value.h"

#include <cstdint>

namespace nurv {

namespace {

constexpr const char* kObjectRefused = "SQL values cannot be JSON objects or arrays: ";
constexpr const char* kRangeRefused = "SQL integer value out of range: ";

}  // namespace

SqlValue::SqlValue(const char* text) {
    if (text == nullptr) return;
    kind_ = Kind::text;
    bytes_ = text;
}

void SqlValue::setUnsigned(std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(INT64_MAX)) {
        kind_ = Kind::refused;
        refusal_ = kRangeRefused;
    } else {
        kind_ = Kind::integer;
        integer_ = static_cast<std::int64_t>(value);
    }
}

SqlValue::SqlValue(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            break;
        case Json::value_t::boolean:
            kind_ = Kind::integer;
            integer_ = value.get<bool>() ? 1 : 0;
            break;
        case Json::value_t::number_integer:
            kind_ = Kind::integer;
            integer_ = value.get<std::int64_t>();
            break;
        case Json::value_t::number_unsigned:
            setUnsigned(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            kind_ = Kind::real;
            real_ = value.get<double>();
            break;
        case Json::value_t::string:
            kind_ = Kind::text;
            bytes_ = *value.get_ptr<const std::string*>();
            break;
        case Json::value_t::binary: {
            const auto& blob = value.get_binary();
            kind_ = Kind::blob;
            bytes_.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
            break;
        }
        case Json::value_t::object:
        case Json::value_t::array:
            kind_ = Kind::refused;
            refusal_ = kObjectRefused;
            break;
    }
}

SqlValue::SqlValue(Json&& value) {
    if (std::string* text = value.get_ptr<std::string*>()) {
        kind_ = Kind::text;
        bytes_ = std::move(*text);
    } else {
        *this = SqlValue(static_cast<const Json&>(value));
    }
}

bool operator==(const SqlValue& a, const SqlValue& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case SqlValue::Kind::null:
            return true;
        case SqlValue::Kind::integer:
            return a.integer_ == b.integer_;
        case SqlValue::Kind::real:
            return a.real_ == b.real_;
        case SqlValue::Kind::text:
        case SqlValue::Kind::blob:
            return a.bytes_ == b.bytes_;
        case SqlValue::Kind::refused:
            return a.refusal_ == b.refusal_;
    }
    return false;
}

}  // namespace nurv
