#include "core/text/base64.h"

#include "core/base/errors.h"

#include <sodium.h>

namespace nurv {

namespace {

std::string base64WithVariant(std::string_view bytes, int variant) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    out.resize(out.size() - 1);  // the encoder's terminating zero
    return out;
}

}  // namespace

std::string encodeBase64Url(std::string_view bytes) { return base64WithVariant(bytes, sodium_base64_VARIANT_URLSAFE); }

std::string toBase64(std::string_view bytes) { return base64WithVariant(bytes, sodium_base64_VARIANT_ORIGINAL); }

std::string decodeBase64(std::string_view text) {
    std::string urlSafe(text);
    for (char& c : urlSafe) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), urlSafe.data(), urlSafe.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_URLSAFE) != 0) {
        throw FormatError("Invalid base64 data.");
    }
    out.resize(length);
    return out;
}

}  // namespace nurv
