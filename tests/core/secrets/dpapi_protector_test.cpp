#include "core/secrets/dpapi_protector.h"
#include "core/base/errors.h"
#include "core/platform/memory_data_protector.h"
#include "core/platform/sodium_data_protector.h"
#include "core/text/base64.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace nurv {
namespace {

namespace fs = std::filesystem;

const std::string kTexts[] = {
    "",
    "plain ascii token",
    "Сессия пользователя: Ёлкин Пётр",
    std::string(5000, 'x'),
    "{\"access_token\":\"a.b.c\",\"user\":{\"name\":\"Анна\"}}",
};

template <typename Fn>
std::string dpapiProtectorErrorText(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

// The protected value with one base64 character of its sealed bytes changed.
std::string tampered(const std::string& value) {
    std::string sealed = decodeBase64(value.substr(DpapiProtector::kPrefix.size()));
    sealed[sealed.size() / 2] = static_cast<char>(sealed[sealed.size() / 2] ^ 0x01);
    return std::string(DpapiProtector::kPrefix) + encodeBase64Url(sealed);
}

TEST(DpapiProtectorTest, RoundTripsTextsInThePrefixedUrlSafeForm) {
    const DpapiProtector protector(std::make_shared<MemoryDataProtector>());
    for (const std::string& text : kTexts) {
        const std::string value = protector.protect(text);
        EXPECT_TRUE(value.starts_with("dpapi:v1:")) << value;
        EXPECT_EQ(value.find_first_of("+/"), std::string::npos) << value;
        EXPECT_EQ(protector.unprotect(value), text);
    }
}

TEST(DpapiProtectorTest, RefusesValuesWithoutTheExactPrefix) {
    const DpapiProtector protector(std::make_shared<MemoryDataProtector>());
    const std::string value = protector.protect("secret");
    const std::string rest = value.substr(DpapiProtector::kPrefix.size());
    for (const std::string& candidate :
         {rest, "DPAPI:v1:" + rest, "dpapi:V1:" + rest, "dpapi:v2:" + rest, " " + value, std::string("dpapi:v1")}) {
        EXPECT_EQ(dpapiProtectorErrorText([&] { protector.unprotect(candidate); }), "Value is not protected by DPAPI")
            << candidate;
    }
}

TEST(DpapiProtectorTest, ReadsTheStandardAlphabetAndRefusesBadBase64) {
    const DpapiProtector protector(std::make_shared<MemoryDataProtector>());
    bool sawDash = false;
    bool sawUnderscore = false;
    for (int i = 0; i < 40; ++i) {
        const std::string text = "значение " + std::to_string(i);
        std::string value = protector.protect(text);
        for (std::size_t p = DpapiProtector::kPrefix.size(); p < value.size(); ++p) {
            if (value[p] == '-') value[p] = '+', sawDash = true;
            if (value[p] == '_') value[p] = '/', sawUnderscore = true;
        }
        EXPECT_EQ(protector.unprotect(value), text);
    }
    EXPECT_TRUE(sawDash && sawUnderscore);
    for (const char* bad : {"dpapi:v1:!!!!", "dpapi:v1:abc", "dpapi:v1:ab cd==", "dpapi:v1:abcd\n"}) {
        EXPECT_THROW(protector.unprotect(bad), FormatError) << bad;
    }
}

TEST(DpapiProtectorTest, ReportsProtectorFailuresWithTheirCode) {
    auto backend = std::make_shared<MemoryDataProtector>("anna");
    const DpapiProtector protector(backend);
    const std::string value = protector.protect("secret");

    const DpapiProtector otherUser(std::make_shared<MemoryDataProtector>("boris"));
    EXPECT_EQ(dpapiProtectorErrorText([&] { otherUser.unprotect(value); }), "DPAPI unprotect failed: 13");
    EXPECT_THROW(otherUser.unprotect(value), StateError);
    EXPECT_EQ(dpapiProtectorErrorText([&] { protector.unprotect(tampered(value)); }), "DPAPI unprotect failed: 13");
    EXPECT_EQ(dpapiProtectorErrorText([&] { protector.unprotect("dpapi:v1:"); }), "DPAPI unprotect failed: 13");
    // Refused bytes are told by type; a failure to answer with the same
    // number (13 is also EACCES) is not a refusal.
    EXPECT_THROW(otherUser.unprotect(value), UnprotectRefusedError);
    EXPECT_THROW(protector.unprotect(tampered(value)), UnprotectRefusedError);
    backend->setFailureCode(EACCES);
    EXPECT_EQ(dpapiProtectorErrorText([&] { protector.unprotect(value); }),
              "DPAPI unprotect failed: " + std::to_string(EACCES));
    try {
        protector.unprotect(value);
        ADD_FAILURE() << "must fail";
    } catch (const UnprotectRefusedError&) {
        ADD_FAILURE() << "an unreadable key is no refusal of the bytes";
    } catch (const StateError&) {
    }

    backend->setFailureCode(5);
    EXPECT_EQ(dpapiProtectorErrorText([&] { protector.protect("secret"); }), "DPAPI protect failed: 5");
    EXPECT_THROW(protector.protect("secret"), StateError);
}

TEST(DpapiProtectorTest, RefusesTextsThatAreNotUtf8EitherWay) {
    auto backend = std::make_shared<MemoryDataProtector>();
    const DpapiProtector protector(backend);
    EXPECT_THROW(protector.protect("\xff\xfe"), ArgumentError);
    const std::string value = std::string(DpapiProtector::kPrefix) + encodeBase64Url(backend->protectBytes("\xc3\x28"));
    EXPECT_THROW(protector.unprotect(value), FormatError);
}

class SodiumDataProtectorTest : public testing::TempDirTest {
protected:
    fs::path keyPath() const { return tempPath("config") / "NURV" / "data-protection.key"; }
    static fs::perms mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }
    static std::string content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

TEST_F(SodiumDataProtectorTest, CreatesAnOwnerOnlyKeyFileAndRoundTrips) {
    const DpapiProtector protector(std::make_shared<SodiumDataProtector>(keyPath()));
    EXPECT_FALSE(fs::exists(keyPath()));
    for (const std::string& text : kTexts) {
        const std::string value = protector.protect(text);
        EXPECT_TRUE(value.starts_with("dpapi:v1:"));
        EXPECT_EQ(value.find_first_of("+/"), std::string::npos) << value;
        EXPECT_EQ(protector.unprotect(value), text);
    }
    EXPECT_EQ(fs::file_size(keyPath()), 32u);
    EXPECT_EQ(mode(keyPath()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(keyPath().parent_path()), fs::perms::owner_all);

    // The same text protects differently each time, and the key stays.
    const std::string key = content(keyPath());
    EXPECT_NE(protector.protect("same"), protector.protect("same"));
    EXPECT_EQ(content(keyPath()), key);
}

TEST_F(SodiumDataProtectorTest, AnotherProtectorOfTheSameKeyFileReadsTheValue) {
    const std::string value =
        DpapiProtector(std::make_shared<SodiumDataProtector>(keyPath())).protect("ключ устройства");
    EXPECT_EQ(DpapiProtector(std::make_shared<SodiumDataProtector>(keyPath())).unprotect(value), "ключ устройства");
}

TEST_F(SodiumDataProtectorTest, ChangedValuesAndOtherKeysAreRefused) {
    const DpapiProtector protector(std::make_shared<SodiumDataProtector>(keyPath()));
    const std::string value = protector.protect("secret");
    const std::string expected = "DPAPI unprotect failed: " + std::to_string(EBADMSG);
    EXPECT_EQ(dpapiProtectorErrorText([&] { protector.unprotect(tampered(value)); }), expected);
    EXPECT_EQ(dpapiProtectorErrorText([&] { protector.unprotect(value.substr(0, value.size() - 4)); }), expected);
    EXPECT_EQ(dpapiProtectorErrorText([&] { protector.unprotect("dpapi:v1:"); }), expected);

    const DpapiProtector otherUser(std::make_shared<SodiumDataProtector>(tempPath("other.key")));
    otherUser.protect("makes its own key");
    EXPECT_EQ(dpapiProtectorErrorText([&] { otherUser.unprotect(value); }), expected);
}

// Only bytes that fail the key's authentication are a refusal; a key that
// cannot be read now (missing, or no regular file) is not, so callers keep
// what they protected.
TEST_F(SodiumDataProtectorTest, OnlyBytesThatFailAuthenticationAreRefused) {
    const DpapiProtector protector(std::make_shared<SodiumDataProtector>(keyPath()));
    const std::string value = protector.protect("secret");
    EXPECT_THROW(protector.unprotect(tampered(value)), UnprotectRefusedError);
    EXPECT_THROW(protector.unprotect("dpapi:v1:"), UnprotectRefusedError);

    const auto outcome = [&](const DpapiProtector& reader) {
        try {
            reader.unprotect(value);
        } catch (const UnprotectRefusedError&) {
            return "refused";
        } catch (const StateError&) {
            return "cannot answer";
        }
        return "opened";
    };
    const fs::path folderKey = tempPath("folder.key");
    fs::create_directories(folderKey);
    EXPECT_STREQ(outcome(DpapiProtector(std::make_shared<SodiumDataProtector>(folderKey))), "cannot answer");
    EXPECT_STREQ(outcome(DpapiProtector(std::make_shared<SodiumDataProtector>(tempPath("none.key")))), "cannot answer");
    EXPECT_STREQ(outcome(protector), "opened");
}

TEST_F(SodiumDataProtectorTest, MissingKeyFileFailsToUnprotectWithoutMakingOne) {
    const std::string value = DpapiProtector(std::make_shared<SodiumDataProtector>(keyPath())).protect("secret");
    fs::remove(keyPath());
    const DpapiProtector protector(std::make_shared<SodiumDataProtector>(keyPath()));
    EXPECT_EQ(dpapiProtectorErrorText([&] { protector.unprotect(value); }),
              "DPAPI unprotect failed: " + std::to_string(ENOENT));
    EXPECT_FALSE(fs::exists(keyPath()));
}

TEST_F(SodiumDataProtectorTest, KeyFileOfTheWrongSizeIsRefusedAndKept) {
    fs::create_directories(keyPath().parent_path());
    for (const std::string& bad : {std::string(31, 'k'), std::string(33, 'k'), std::string()}) {
        std::ofstream(keyPath(), std::ios::binary | std::ios::trunc) << bad;
        const DpapiProtector protector(std::make_shared<SodiumDataProtector>(keyPath()));
        EXPECT_EQ(dpapiProtectorErrorText([&] { protector.protect("secret"); }),
                  "DPAPI protect failed: " + std::to_string(EINVAL));
        EXPECT_THROW(protector.unprotect("dpapi:v1:" + encodeBase64Url(std::string(64, 'x'))), StateError);
        EXPECT_EQ(content(keyPath()), bad);
    }
}

}  // namespace
}  // namespace nurv
