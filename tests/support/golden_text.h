#pragma once
// A golden file beside a test: the text a test produces compared byte for
// byte with the recorded one, or recorded anew when NURV_RECORD_GOLDEN is
// set (the test is then skipped).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace nurv::testing {

inline void expectGoldenText(const std::string& goldenFile, const std::string& text) {
    if (std::getenv("NURV_RECORD_GOLDEN")) {
        std::ofstream(goldenFile, std::ios::binary) << text;
        GTEST_SKIP() << "recorded " << goldenFile;
    }
    std::ifstream file(goldenFile, std::ios::binary);
    ASSERT_TRUE(file) << goldenFile;
    std::ostringstream recorded;
    recorded << file.rdbuf();
    EXPECT_EQ(text, recorded.str());
}

}  // namespace nurv::testing
