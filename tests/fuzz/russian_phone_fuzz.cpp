// normalizeRussianPhone over any text: the normal form is stable, and
// isValidRussianPhone holds exactly for "+7" and ten digits made of ten or
// eleven digits of the input.

#include "core/text/russian_phone.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string_view text = fuzz::inputText(data, size);
    const std::string phone = normalizeRussianPhone(text);
    fuzz::require(normalizeRussianPhone(phone) == phone, "phone normal form is not stable: " + phone);
    std::size_t digits = 0;
    for (char c : text) digits += c >= '0' && c <= '9' ? 1 : 0;
    const bool canonical =
        phone.size() == 12 && phone.starts_with("+7") && phone.find_first_not_of("0123456789", 1) == std::string::npos;
    fuzz::require(isValidRussianPhone(text) == canonical, "validity disagrees with the normal form: " + phone);
    if (canonical) fuzz::require(digits == 10 || digits == 11, "a phone of other length became canonical: " + phone);
    return 0;
}
