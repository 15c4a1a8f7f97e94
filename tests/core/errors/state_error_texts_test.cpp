// Every refusal text the application raises as a StateError, read from its
// sources: what the shell's status line and error dialogs show of it
// (describeServerRejection of the caught failure) has Russian words and no
// English sentence; a Russian text keeps Russian words.

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/server_rejection.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace nurv {
namespace {

namespace fs = std::filesystem;

struct RaisedText {
    std::string file;
    std::string text;
};

bool hasCyrillic(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0xD0 && static_cast<unsigned char>(c) <= 0xD3) return true;
    return false;
}

// The first string literal of every StateError("...") in app/, on its line or the next.
std::vector<RaisedText> raisedStateErrorTexts() {
    const fs::path app =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / fs::path(NURV_APP_DIR_FROM_TEST);
    static const std::regex raised(R"re(StateError\(\s*"((?:[^"\\]|\\.)*)")re");
    std::vector<RaisedText> texts;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(app)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream in(entry.path());
        std::stringstream source;
        source << in.rdbuf();
        const std::string content = source.str();
        for (std::sregex_iterator it(content.begin(), content.end(), raised), end; it != end; ++it)
            texts.push_back({fs::relative(entry.path(), app).generic_string(), (*it)[1].str()});
    }
    return texts;
}

TEST(StateErrorTextsTest, NoRaisedRefusalReachesAPersonInEnglish) {
    const std::vector<RaisedText> texts = raisedStateErrorTexts();
    std::size_t english = 0;
    for (const RaisedText& raised : texts) {
        const std::string shown = describeServerRejection(std::make_exception_ptr(StateError(raised.text)));
        if (trimText(raised.text).empty()) continue;
        if (hasCyrillic(raised.text)) {
            EXPECT_TRUE(hasCyrillic(shown)) << raised.file << ": " << raised.text;
            continue;
        }
        ++english;
        EXPECT_TRUE(hasCyrillic(shown)) << raised.file << ": \"" << raised.text << "\" shown as \"" << shown << "\"";
        EXPECT_EQ(shown.find(raised.text), std::string::npos) << raised.file << ": " << raised.text;
    }
    // The sources were read: refusals of both kinds are raised.
    EXPECT_GT(texts.size(), english);
    EXPECT_GT(english, 0u);
    std::cout << texts.size() << " StateError texts, " << english << " of them English\n";
}

}  // namespace
}  // namespace nurv
