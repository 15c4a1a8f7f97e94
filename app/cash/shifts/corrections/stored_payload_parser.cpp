/*
 * Turns the JSON library's parse events into one value and accepts only an object at the root. The
 * builder keeps a stack of open containers. Each scalar or new container goes through add, which
 * places it at the root, at the end of the open array, or in the member slot that the last key
 * event chose. The raw pointers on that stack stay valid because only the innermost open container
 * grows, so its ancestors never move while they are on it.
 */
#include "cash/shifts/corrections/stored_payload_parser.h"

#include "core/base/errors.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

namespace {

// The library's reader of a whole value (json_sax_dom_parser), but for the
// growth of an object's members: they move to a list twice as long instead
// of being copied.
class PayloadBuilder {
public:
    explicit PayloadBuilder(Json& root) : root_(root) {}

    bool null() {
        add(nullptr);
        return true;
    }
    bool boolean(bool value) {
        add(value);
        return true;
    }
    bool number_integer(Json::number_integer_t value) {
        add(value);
        return true;
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        add(value);
        return true;
    }
    bool number_float(Json::number_float_t value, const std::string&) {
        add(value);
        return true;
    }
    bool string(std::string& value) {
        add(value);
        return true;
    }
    bool binary(Json::binary_t& value) {
        add(std::move(value));
        return true;
    }
    bool start_object(std::size_t) {
        open_.push_back(add(Json::value_t::object));
        return true;
    }
    bool key(std::string& name) {
        Json::object_t& members = open_.back()->get_ref<Json::object_t&>();
        // A repeated name keeps its first place and takes the last value.
        const auto held =
            std::find_if(members.begin(), members.end(), [&name](const auto& member) { return member.first == name; });
        // The slot is reused and add overwrites it: {"a":1,"b":2,"a":3} gives a = 3, then b = 2.
        if (held != members.end()) {
            member_ = &held->second;
            return true;
        }
        // Growing before the append means emplace_back never reallocates by itself, which would
        // copy the members.
        if (members.size() == members.capacity()) grow(members);
        member_ = &members.emplace_back(name, Json()).second;
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back(add(Json::value_t::array));
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    // Keeps the error's own type through the throw, so the catch in parseStoredPayloadText can
    // match it; a half-built value is never returned.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    using Members = std::vector<Json::object_t::value_type>;

    // Returns the address of the stored value, which the start events push as the new innermost
    // container. Inside an object a key event must have set member_ first.
    template <typename Value>
    Json* add(Value&& value) {
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        if (open_.back()->is_array()) {
            Json::array_t& items = open_.back()->get_ref<Json::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }

    // The members moved to a longer list; only the names are copied.
    static void grow(Json::object_t& members) {
        // Capacity runs 8, 16, 32 and so on. Swapping the lists invalidates member_, so key sets
        // it again right after.
        Members longer;
        longer.reserve(std::max<std::size_t>(8, members.capacity() * 2));
        for (auto& member : members) longer.emplace_back(member.first, std::move(member.second));
        static_cast<Members&>(members).swap(longer);
    }

    Json& root_;
    std::vector<Json*> open_;
    Json* member_ = nullptr;
};

}  // namespace

Json parseStoredPayloadText(std::string_view text) {
    Json payload;
    PayloadBuilder builder(payload);
    try {
        Json::sax_parse(text, &builder);
    } catch (const Json::parse_error& error) {
        throw FormatError(error.what());
    }
    // Valid JSON such as [] or 5 parses without error and is refused here.
    if (!payload.is_object()) throw FormatError("Invalid entity payload");
    return payload;
}

}  // namespace nurv
