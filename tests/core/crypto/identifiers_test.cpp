/*
 * Checks how identifiers and digests are made: random and name-based UUIDs, hex text, SHA-256,
 * SHA-1 and the hash of canonical JSON. Random output is tested in two ways, by its form when it
 * comes from the default source and by exact value when a test passes in its own source.
 * Name-based UUIDs are compared with Qt's implementation, and digests with known vectors. Refused
 * input must raise the expected exception type.
 */
#include "core/crypto/identifiers.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <set>

namespace nurv {
namespace {

// An empty text passes too, so callers that care about length check it separately.
bool isLowerHexText(const std::string& text) { return text.find_first_not_of("0123456789abcdef") == std::string::npos; }

TEST(IdentifiersTest, Version4UuidsCarryVersionAndVariant) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = generateUuidV4();
        ASSERT_TRUE(isLowercaseUuidText(uuid)) << uuid;
        // Index 14 is the first digit of the third group (8 + 1 + 4 + 1), which holds the version.
        // Index 19 opens the fourth group, where the top bits 10 leave only 8, 9, a or b.
        EXPECT_EQ(uuid[14], '4') << uuid;
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(IdentifiersTest, Version4UuidFromAGivenSource) {
    std::uint32_t next = 0;
    std::vector<std::uint32_t> bounds;
    // Keeps each bound it was asked for and answers with multiples of 17, so every byte of the
    // result can be traced to its call.
    const RandomSource counting = [&](std::uint32_t bound) {
        bounds.push_back(bound);
        return next++ * 17 % bound;
    };
    // Bytes 0, 17, 34, ... 255 with the version and variant bits set.
    EXPECT_EQ(generateUuidV4(counting), "00112233-4455-4677-8899-aabbccddeeff");
    // One draw per byte, each from 0 to 255: sixteen calls with a bound of 256.
    EXPECT_EQ(bounds, std::vector<std::uint32_t>(16, 256));
    // With every byte ff, the forced bits stand out: byte 6 becomes 4f and byte 8 becomes bf.
    const RandomSource allOnes = [](std::uint32_t bound) { return bound - 1; };
    EXPECT_EQ(generateUuidV4(allOnes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    // Returns the bound itself, the first value outside the allowed range. It must be refused, not
    // cut down to a byte, where 256 would turn into 0.
    const RandomSource broken = [](std::uint32_t bound) { return bound; };
    EXPECT_THROW(generateUuidV4(broken), ArgumentError);
}

TEST(IdentifiersTest, HexBytesAndRandomHexStrings) {
    EXPECT_EQ(formatHexByte(0), "00");
    EXPECT_EQ(formatHexByte(10), "0a");
    EXPECT_EQ(formatHexByte(255), "ff");
    EXPECT_THROW(formatHexByte(256), ArgumentError);
    EXPECT_THROW(formatHexByte(-1), ArgumentError);

    EXPECT_EQ(randomHexString(0), "");
    // Seven is odd, so the text cannot be made of whole bytes at two digits each; one digit has to
    // be dropped or drawn singly.
    for (std::size_t length : {1u, 7u, 32u}) {
        const std::string text = randomHexString(length);
        EXPECT_EQ(text.size(), length);
        EXPECT_TRUE(isLowerHexText(text)) << text;
    }
    // Every digit shows up in a long string, so no half of the alphabet is lost.
    const std::string many = randomHexString(4096);
    EXPECT_EQ(std::set<char>(many.begin(), many.end()).size(), 16u);
    EXPECT_NE(randomHexString(32), randomHexString(32));
}

TEST(IdentifiersTest, NameBasedUuidMatchesAnIndependentVersion5Implementation) {
    const std::string namespaces[] = {
        "6ba7b810-9dad-11d1-80b4-00c04fd430c8",  // DNS
        "6ba7b811-9dad-11d1-80b4-00c04fd430c8",  // URL
        "00000000-0000-0000-0000-000000000000", "0f8fad5b-d9cb-469f-a165-70867728950e",
        "ffffffff-ffff-ffff-ffff-ffffffffffff",
    };
    const std::string names[] = {
        "", "python.org", "payment:1", "Прокат велосипеда №7", "ёлка", "\U0001F6B2 bike", std::string(300, 'x'),
    };
    // Runs all 5 x 7 pairs. The names are hashed as UTF-8 bytes on both sides, and the
    // 300-character one spans several 64-byte SHA-1 blocks.
    for (const std::string& ns : namespaces) {
        for (const std::string& name : names) {
            const QUuid expected =
                QUuid::createUuidV5(QUuid::fromString(QString::fromStdString(ns)), QByteArray::fromStdString(name));
            const std::string derived = deriveNameBasedUuid(ns, name);
            EXPECT_EQ(derived, expected.toString(QUuid::WithoutBraces).toStdString()) << ns << " " << name;
            EXPECT_EQ(derived[14], '5');
        }
    }
    // A published vector: the DNS namespace and "python.org".
    EXPECT_EQ(deriveNameBasedUuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"),
              "886313e1-3b8a-5372-9b90-0c9aee199e5d");
}

TEST(IdentifiersTest, NameBasedUuidNamespaceForms) {
    const std::string name = "операция";
    const std::string expected = deriveNameBasedUuid("0f8fad5b-d9cb-469f-a165-70867728950e", name);
    EXPECT_EQ(deriveNameBasedUuid("0F8FAD5B-D9CB-469F-A165-70867728950E", name), expected);
    EXPECT_EQ(deriveNameBasedUuid("0f8fad5bd9cb469fa16570867728950e", name), expected);
    EXPECT_EQ(deriveNameBasedUuid("0f8f-ad5b-d9cb469f-a165-7086-7728-950e", name), expected);
    EXPECT_NE(deriveNameBasedUuid("0f8fad5b-d9cb-469f-a165-70867728950f", name), expected);
    // Hyphens may stand anywhere, but exactly 32 hex digits must remain. These have 31, 33 or
    // none, or contain a blank, a letter past f or braces.
    for (const std::string bad : {"0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950e0", "",
                                  "0f8fad5b-d9cb-469f-a165-7086772895 e", "0f8fad5b-d9cb-469f-a165-70867728950g",
                                  "{0f8fad5b-d9cb-469f-a165-70867728950e}"}) {
        // Caught by hand so that the message is checked along with the type; an accepted value is
        // recorded as a failure and the loop goes on.
        try {
            deriveNameBasedUuid(bad, name);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Некорректный UUID бизнес-операции.");
        }
    }
}

TEST(DigestsTest, Sha256KnownVectors) {
    EXPECT_EQ(sha256HexOfText(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256HexOfText("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes plus the padding byte and the 8-byte length make 65, so the padding spills
    // into a second 64-byte block.
    EXPECT_EQ(sha256HexOfText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256HexOfText(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    const Sha1Digest sha1 = sha1Digest("abc");
    EXPECT_EQ(lowerHex(sha1.data(), sha1.size()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(DigestsTest, CanonicalJsonSha256HashesTheSortedKeyText) {
    const Json first = Json::parse(R"({"b":[2,1,{"y":true,"x":null}],"a":"ё","c":1.0})");
    const Json second = Json::parse(R"({"c":1.0,"a":"ё","b":[2,1,{"x":null,"y":true}]})");
    // Keys are sorted at every depth, while array elements keep their places, since their order
    // carries meaning.
    EXPECT_EQ(canonicalJsonSha256(first), canonicalJsonSha256(second));
    EXPECT_EQ(canonicalJsonSha256(first), sha256HexOfText(R"({"a":"ё","b":[2,1,{"x":null,"y":true}],"c":1.0})"));
    // The number's written form counts: 1 and 1.0 give different texts and so different hashes.
    EXPECT_NE(canonicalJsonSha256(Json::parse(R"({"c":1})")), canonicalJsonSha256(Json::parse(R"({"c":1.0})")));
    EXPECT_EQ(canonicalJsonSha256(Json("abc")), sha256HexOfText("\"abc\""));
    // JSON has no way to write NaN, so there is no canonical text to hash.
    EXPECT_THROW(canonicalJsonSha256(Json::array({std::nan("")})), FormatError);
}

}  // namespace
}  // namespace nurv
