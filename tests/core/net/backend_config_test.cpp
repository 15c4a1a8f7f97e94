#include "core/net/backend_config.h"

#include "support/temp_dir.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fstream>

namespace nurv {
namespace {

namespace fs = std::filesystem;

const std::string kBom = "\xEF\xBB\xBF";

class BackendConfigTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sources.executableFolder = tempPath("exe");
        sources.workingFolder = tempPath("work");
        fs::create_directories(sources.executableFolder / "scripts");
        fs::create_directories(sources.workingFolder / "scripts");
        sources.build.baseUrl = "https://server.test/desk";
        sources.build.updateChannel = "stable";
    }

    void write(const fs::path& path, const std::string& bytes) {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream << bytes;
    }
    void writeExe(const std::string& name, const std::string& bytes) { write(sources.executableFolder / name, bytes); }
    void writeWork(const std::string& name, const std::string& bytes) { write(sources.workingFolder / name, bytes); }

    BackendConfig build() const { return BackendConfig(sources); }

    BackendConfigSources sources;
};

TEST_F(BackendConfigTest, WithoutVariablesOrFilesUsesTheDefaults) {
    const BackendConfig config = build();
    EXPECT_EQ(config.backendKind(), BackendKind::next);
    EXPECT_EQ(config.apiKey(), "");
    EXPECT_EQ(config.baseUrl(), "https://server.test/desk");
    EXPECT_EQ(config.updateChannel(), "stable");
    EXPECT_EQ(enumText(config.backendKind()), "BackendKind.next");
    EXPECT_EQ(enumText(BackendKind::legacy), "BackendKind.legacy");
}

TEST_F(BackendConfigTest, BackendWordsSelectTheGeneration) {
    struct Case {
        std::string text;
        BackendKind expected;
    };
    const Case cases[] = {
        {"next", BackendKind::next},    {"  NEW \r\n", BackendKind::next}, {"Api-Admin", BackendKind::next},
        {"clean", BackendKind::next},   {"legacy", BackendKind::legacy},   {"old", BackendKind::legacy},
        {"next2", BackendKind::legacy}, {"n e w", BackendKind::legacy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseBackendKind(c.text), c.expected) << c.text;
        writeExe("backend.txt", c.text);
        EXPECT_EQ(build().backendKind(), c.expected) << c.text;
    }
}

TEST_F(BackendConfigTest, BackendSourcesInOrderOfPrecedence) {
    writeWork("backend.txt", "legacy");
    EXPECT_EQ(build().backendKind(), BackendKind::legacy);
    // The file beside the executable comes before the working directory's.
    writeExe("backend.txt", "next");
    EXPECT_EQ(build().backendKind(), BackendKind::next);
    // Empty files, and files of a byte order mark and blanks, are skipped.
    writeExe("backend.txt", "");
    EXPECT_EQ(build().backendKind(), BackendKind::legacy);
    writeExe("backend.txt", kBom + "  \n\t ");
    EXPECT_EQ(build().backendKind(), BackendKind::legacy);
    writeExe("backend.txt", kBom + " new ");
    EXPECT_EQ(build().backendKind(), BackendKind::next);
    // The variable comes first, unless it is blank.
    sources.environment["KARISTO_BACKEND"] = "  legacy ";
    EXPECT_EQ(build().backendKind(), BackendKind::legacy);
    sources.environment["KARISTO_BACKEND"] = " \t ";
    EXPECT_EQ(build().backendKind(), BackendKind::next);
}

TEST_F(BackendConfigTest, ApiKeyFilesInOrderOfPrecedence) {
    writeWork("scripts/api-key.local.ps1", "work-script");
    EXPECT_EQ(build().apiKey(), "work-script");
    writeWork("api-key.txt", "work-text");
    EXPECT_EQ(build().apiKey(), "work-text");
    writeExe("scripts/api-key.local.ps1", "exe-script");
    EXPECT_EQ(build().apiKey(), "exe-script");
    writeExe("api-key.txt", "  exe-text\n");
    EXPECT_EQ(build().apiKey(), "exe-text");
    // A blank file is skipped and the search goes on.
    writeExe("api-key.txt", kBom + " ");
    EXPECT_EQ(build().apiKey(), "exe-script");
    sources.environment["KARISTO_API_KEY"] = "  env-key  ";
    EXPECT_EQ(build().apiKey(), "env-key");
    sources.environment["KARISTO_API_KEY"] = "   ";
    EXPECT_EQ(build().apiKey(), "exe-script");
}

TEST_F(BackendConfigTest, ApiKeyFromPowerShellAssignment) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"$ApiKey = \"secret-1\"", "secret-1"},
        {"# local key\r\n  $ApiKey   =   'secret-2'  \r\nWrite-Host done", "secret-2"},
        {"$ApiKey='  padded  '", "padded"},
        {"$Other = 'x'\n$ApiKey = \"first\"\n$ApiKey = \"second\"", "first"},
        {kBom + "$ApiKey = \"after-bom\"", "after-bom"},
        // No assignment line: the whole trimmed text is the key.
        {"  plain-key-text \n", "plain-key-text"},
        {"$apikey = 'lower'", "$apikey = 'lower'"},
        {"$ApiKey = 'it''s'", "$ApiKey = 'it''s'"},
        {"$ApiKey = ''", "$ApiKey = ''"},
        {"$ApiKey = 'open", "$ApiKey = 'open"},
        {"$ApiKeyX = 'x'", "$ApiKeyX = 'x'"},
    };
    for (const Case& c : cases) {
        writeExe("scripts/api-key.local.ps1", c.text);
        EXPECT_EQ(build().apiKey(), c.expected) << c.text;
    }
    // An assignment of blanks gives an empty key, which counts as absent.
    writeExe("scripts/api-key.local.ps1", "$ApiKey = '   '");
    writeWork("api-key.txt", "from-work");
    EXPECT_EQ(build().apiKey(), "from-work");
}

TEST_F(BackendConfigTest, BuildSettingsAreNormalised) {
    sources.build.apiKey = "  built ";
    sources.build.baseUrl = "  https://server.test/desk//  ";
    sources.build.updateChannel = " Stable ";
    BackendConfig config = build();
    EXPECT_EQ(config.apiKey(), "built");
    EXPECT_EQ(config.baseUrl(), "https://server.test/desk");
    EXPECT_EQ(config.updateChannel(), "stable");
    for (const std::string channel : {"canary", "beta", ""}) {
        sources.build.updateChannel = channel;
        EXPECT_EQ(build().updateChannel(), "canary") << channel;
    }
    writeWork("api-key.txt", "file-key");
    EXPECT_EQ(build().apiKey(), "file-key");
}

TEST_F(BackendConfigTest, MissingExecutableFolderSkipsItsCandidates) {
    writeExe("backend.txt", "legacy");
    writeWork("backend.txt", "next");
    sources.executableFolder.clear();
    EXPECT_EQ(build().backendKind(), BackendKind::next);
}

TEST_F(BackendConfigTest, UnreadableOrBrokenFilesFailTheConstruction) {
    writeExe("backend.txt", "ne\xffxt");
    EXPECT_THROW(build(), fs::filesystem_error);
    fs::remove(sources.executableFolder / "backend.txt");
    // A folder of that name is no file and is skipped.
    fs::create_directory(sources.executableFolder / "backend.txt");
    writeWork("backend.txt", "legacy");
    EXPECT_EQ(build().backendKind(), BackendKind::legacy);
    writeWork("api-key.txt", "\xC0\xAF");  // an overlong "/" is no UTF-8
    EXPECT_THROW(build(), fs::filesystem_error);
}

TEST_F(BackendConfigTest, FileWithoutReadPermissionFailsTheConstruction) {
    writeWork("api-key.txt", "key");
    fs::permissions(sources.workingFolder / "api-key.txt", fs::perms::none);
    std::ifstream probe(sources.workingFolder / "api-key.txt");
    if (probe) GTEST_SKIP() << "file permissions are not enforced for this user";
    EXPECT_THROW(build(), fs::filesystem_error);
}

TEST_F(BackendConfigTest, ResolveServerUrl) {
    const auto resolve = [&](std::optional<std::string> text) { return resolveServerUrl(text, sources); };
    EXPECT_EQ(resolve("photos/1.jpg"), "https://server.test/desk/photos/1.jpg");
    EXPECT_EQ(resolve("/photos/1.jpg"), "https://server.test/desk/photos/1.jpg");
    EXPECT_EQ(resolve("  /photos/1.jpg  "), "https://server.test/desk/photos/1.jpg");
    EXPECT_EQ(resolve("https://cdn.test/a.jpg"), "https://cdn.test/a.jpg");
    EXPECT_EQ(resolve("http://cdn.test/a.jpg"), "http://cdn.test/a.jpg");
    EXPECT_EQ(resolve("   "), std::nullopt);
    EXPECT_EQ(resolve(std::nullopt), std::nullopt);
    sources.build.baseUrl = "///";
    EXPECT_EQ(resolve("photos/1.jpg"), std::nullopt);
}

TEST(BackendConfigProcessTest, ProcessSourcesReadTheEnvironment) {
    qputenv("KARISTO_BACKEND", " legacy ");
    const BackendConfigSources sources = BackendConfigSources::fromProcess();
    qunsetenv("KARISTO_BACKEND");
    EXPECT_EQ(sources.environment.at("KARISTO_BACKEND"), " legacy ");
    EXPECT_FALSE(sources.workingFolder.empty());
    EXPECT_FALSE(sources.executableFolder.empty());
    EXPECT_EQ(sources.build.apiKey, "");
    EXPECT_EQ(BackendConfig(sources).backendKind(), BackendKind::legacy);
}

}  // namespace
}  // namespace nurv
