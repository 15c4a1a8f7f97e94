#pragma once
// Answer bodies in the content codings Qt inflates as it reads (gzip and
// deflate), and compressed answers that inflate to a given size (a small
// body that unpacks past a bound: a decompression bomb).

#include <QByteArray>

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace nurv::testing {

inline std::uint32_t crc32Of(const QByteArray& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) crc = (crc >> 8) ^ table[(crc ^ static_cast<unsigned char>(c)) & 0xFF];
    return ~crc;
}

// `plain` compressed as the answer's Content-Encoding spells it.
inline QByteArray compressedAs(const std::string& encoding, const QByteArray& plain) {
    const QByteArray zlib = qCompress(plain, 9).mid(4);  // a zlib stream, its length prefix taken off
    if (encoding == "deflate") return zlib;
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    gzip += zlib.mid(2, zlib.size() - 6);  // the raw deflate data
    const std::uint32_t crc = crc32Of(plain);
    const auto size = static_cast<std::uint32_t>(plain.size());
    for (int shift = 0; shift < 32; shift += 8) gzip += static_cast<char>((crc >> shift) & 0xFF);
    for (int shift = 0; shift < 32; shift += 8) gzip += static_cast<char>((size >> shift) & 0xFF);
    return gzip;
}

// Qt's own threshold past which it stops an inflation that grows many
// times over (QNetworkRequest's default).
inline constexpr std::int64_t kQtInflationThreshold = 10 * 1024 * 1024;

// A gzip answer that inflates to `inflated` bytes of an empty list padded
// with one long text (valid JSON once whole); made once per size.
inline const QByteArray& gzipBomb(std::int64_t inflated) {
    static std::map<std::int64_t, QByteArray> made;
    auto found = made.find(inflated);
    if (found != made.end()) return found->second;
    const QByteArray head = R"({"items":[],"pad":")";
    const QByteArray tail = R"("})";
    QByteArray plain = head;
    plain += QByteArray(static_cast<qsizetype>(inflated) - head.size() - tail.size(), 'x');
    plain += tail;
    return made.emplace(inflated, compressedAs("gzip", plain)).first->second;
}

}  // namespace nurv::testing
