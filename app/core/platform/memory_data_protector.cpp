#include "core/platform/memory_data_protector.h"

#include "core/base/errors.h"

#include <QCryptographicHash>

namespace nurv {

namespace {

// A check value over identity and bytes, so that a change to either shows.
std::string checkValue(const std::string& identity, std::string_view bytes) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(identity.data(), static_cast<qsizetype>(identity.size())));
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArray digest = hash.result();
    return std::string(digest.constData(), static_cast<std::size_t>(digest.size()));
}

constexpr std::size_t kCheckBytes = 32;

}  // namespace

std::string MemoryDataProtector::protectBytes(std::string_view plain) {
    if (failureCode_) throw OperatingSystemError("Data protection failed", *failureCode_);
    // Not secret: the bytes are only inverted, which keeps the plain text
    // out of sight in test output while staying trivially reversible.
    std::string sealed(plain);
    for (char& c : sealed) c = static_cast<char>(~c);
    return checkValue(identity_, plain) + sealed;
}

std::string MemoryDataProtector::unprotectBytes(std::string_view sealed) {
    if (failureCode_) throw OperatingSystemError("Data protection failed", *failureCode_);
    if (refusing_) throw DataProtectionRefusedError("The protected value is damaged", kBadDataCode);
    if (sealed.size() < kCheckBytes) throw DataProtectionRefusedError("The protected value is damaged", kBadDataCode);
    std::string plain(sealed.substr(kCheckBytes));
    for (char& c : plain) c = static_cast<char>(~c);
    if (checkValue(identity_, plain) != sealed.substr(0, kCheckBytes)) {
        throw DataProtectionRefusedError("The protected value is damaged or belongs to another user", kBadDataCode);
    }
    return plain;
}

}  // namespace nurv
