#pragma once
// A golden text: what a test writes down compared byte for byte with the
// file recorded beside it (NURV_RECORD_GOLDEN=1 records it anew and skips),
// with its random ids masked as the n-th one met so that the file stays the
// same from run to run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace nurv::testing {

class RandomIds {
public:
    // Each random UUID, and the random tail of a legacy row's local id
    // ("vantle_expense_<ms>_<8 hex>"), as "<id-n>"; a fixed id (one of the
    // "-0000-4000-8000-" form the fixtures give) stays as it is.
    std::string masked(const std::string& text) {
        static const std::regex random(
            "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|(_[0-9]{13}_)([0-9a-f]{8})");
        std::string out;
        auto at = text.cbegin();
        for (std::sregex_iterator it(text.begin(), text.end(), random), end; it != end; ++it) {
            out.append(at, (*it)[0].first);
            const bool tail = (*it)[2].matched;
            if (tail) out += (*it)[1].str();
            const std::string id = tail ? (*it)[2].str() : it->str();
            const bool fixed = id.find("-0000-4000-8000-") != std::string::npos;
            if (fixed) {
                out += id;
            } else {
                auto [found, added] = names_.try_emplace(id, "<id-" + std::to_string(names_.size() + 1) + ">");
                out += found->second;
            }
            at = (*it)[0].second;
        }
        out.append(at, text.cend());
        return out;
    }

private:
    std::map<std::string, std::string> names_;
};

// `text` against the recorded file at `path`; with NURV_RECORD_GOLDEN set
// the file is written anew and the test skipped.
inline void expectGoldenText(const std::string& text, const std::string& path) {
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
