#include "core/text/base64.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(Base64Test, WritesTheUrlSafeAlphabetWithPadding) {
    EXPECT_EQ(toBase64Url(""), "");
    EXPECT_EQ(toBase64Url("f"), "Zg==");
    EXPECT_EQ(toBase64Url("fo"), "Zm8=");
    EXPECT_EQ(toBase64Url("foo"), "Zm9v");
    EXPECT_EQ(toBase64Url(std::string("\xfb\xff\xbf", 3)), "-_-_");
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
