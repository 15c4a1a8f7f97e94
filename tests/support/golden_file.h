#pragma once
// A test's golden file: the text the test builds compared with the one
// recorded beside it, byte for byte. NURV_RECORD_GOLDEN=1 writes the file
// anew from the text and skips the comparison.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace nurv::testing {

inline void expectGoldenFile(const std::string& path, const std::string& text) {
    if (std::getenv("NURV_RECORD_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "recorded " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::ostringstream recorded;
    recorded << file.rdbuf();
    EXPECT_EQ(text, recorded.str());
}

}  // namespace nurv::testing
