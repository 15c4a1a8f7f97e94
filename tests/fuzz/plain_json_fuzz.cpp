// The application's JSON reader against the library's own parser: the same
// text gives the same value (number kinds and member order included), and a
// text the library refuses is refused, never read as something else.

#include "fuzz_support.h"

namespace nurv {
namespace {

// Equal values of equal kinds all the way down: the library's == takes 1 and
// 1.0, or a signed and an unsigned 5, as equal.
bool sameValue(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size()) return false;
            auto left = a.items().begin();
            auto right = b.items().begin();
            for (; left != a.items().end(); ++left, ++right) {
                if (left.key() != right.key() || !sameValue(left.value(), right.value())) return false;
            }
            return true;
        }
        case Json::value_t::array:
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (!sameValue(a[i], b[i])) return false;
            }
            return true;
        default:
            return a == b;
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string_view text = fuzz::inputText(data, size);
    const std::optional<Json> ours = tryParseJson(text);
    const Json library = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (library.is_discarded()) {
        fuzz::require(!ours, "a text the library refuses was read");
        return 0;
    }
    fuzz::require(ours.has_value(), "a text the library reads was refused");
    fuzz::require(sameValue(*ours, library), "read as another value than the library's");
    return 0;
}
