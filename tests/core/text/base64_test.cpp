#include "core/text/base64.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(Base64Test, WritesTheUrlSafeAlphabetWithPadding) {
    EXPECT_EQ(encodeBase64Url(""), "");
    EXPECT_EQ(encodeBase64Url("f"), "Zg==");
    EXPECT_EQ(encodeBase64Url("fo"), "Zm8=");
    EXPECT_EQ(encodeBase64Url("foo"), "Zm9v");
    EXPECT_EQ(encodeBase64Url(std::string("\xfb\xff\xbf", 3)), "-_-_");
}

TEST(Base64Test, WritesTheStandardAlphabetWithPadding) {
    EXPECT_EQ(toBase64(""), "");
    EXPECT_EQ(toBase64("f"), "Zg==");
    EXPECT_EQ(toBase64("fo"), "Zm8=");
    EXPECT_EQ(toBase64("foo"), "Zm9v");
    EXPECT_EQ(toBase64(std::string("\xfb\xff\xbf", 3)), "+/+/");
}

TEST(Base64Test, StandardTextReadsBackToTheSameBytes) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{64}, bytes.size()}) {
        const std::string part = bytes.substr(0, length);
        EXPECT_EQ(decodeBase64(toBase64(part)), part) << length;
    }
    EXPECT_EQ(toBase64(std::string(64, '\0')).size(), 88u);
}

TEST(Base64Test, ReadsEitherAlphabet) {
    const std::string bytes("\xfb\xff\xbf\x00", 4);
    EXPECT_EQ(decodeBase64("-_-_AA=="), bytes);
    EXPECT_EQ(decodeBase64("+/+/AA=="), bytes);
    EXPECT_EQ(decodeBase64("-/+_AA=="), bytes);
    EXPECT_EQ(decodeBase64(""), "");
}

TEST(Base64Test, RefusesBrokenText) {
    for (const char* text : {"Zg", "Zg=", "Z===", "Zm9v!", "Zm 9v", "Zm9v\n", "=Zm9", "Zm9vZg==Zg=="}) {
        EXPECT_THROW(decodeBase64(text), FormatError) << text;
    }
}

}  // namespace
}  // namespace nurv
