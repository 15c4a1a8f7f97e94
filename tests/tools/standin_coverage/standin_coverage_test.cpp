// Every business operation kind the application builds and every server path
// it calls is served by the stand-in. The kinds and paths are read from the
// application's sources as they stand, so a section that adds one fails
// here until the stand-in carries it out.

#include "standin_operations.h"
#include "standin_routes.h"
#include "standin_state.h"

#include "core/base/clock.h"
#include "core/json/canonical_json.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QString>

#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;

struct SourceFile {
    std::string path;
    QString text;
};

std::vector<SourceFile> applicationSources() {
    std::vector<SourceFile> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(NURV_APP_SOURCE_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream stream(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        files.push_back({fs::relative(entry.path(), NURV_APP_SOURCE_DIR).string(), QString::fromStdString(text)});
    }
    return files;
}

std::vector<QString> captures(const QString& text, const QRegularExpression& pattern, int group = 1) {
    std::vector<QString> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) found.push_back(it.next().captured(group));
    return found;
}

// The kinds an operation payload is given where the application builds one:
// `payload["kind"] = ...` (every kind literal of the expression, or the
// text of a named constant), a staged command's `.kind = "..."`, the kind
// argument of a payload or command head, and `{"kind", "..."}`.
std::map<std::string, std::string> applicationOperationKinds(const std::vector<SourceFile>& files) {
    static const QRegularExpression assigned(QStringLiteral(R"re(\["kind"\]\s*=\s*([^;]+);)re"));
    static const QRegularExpression staged(QStringLiteral(R"re(\bstaging\.kind\s*=\s*"([a-z][a-z0-9_]*)")re"));
    static const QRegularExpression head(
        QStringLiteral(R"re(\b\w+(?:Payload|Command)Head\(\s*[^,()]+,\s*"([a-z][a-z0-9_]*)")re"));
    static const QRegularExpression pair(QStringLiteral(R"re(\{"kind",\s*"([a-z][a-z0-9_]*)"\})re"));
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9_]*)")re"));
    static const QRegularExpression constant(QStringLiteral(R"re(\b(k[A-Z]\w*Kind)\b)re"));
    std::map<std::string, QString> constants;
    for (const SourceFile& file : files) {
        static const QRegularExpression definition(
            QStringLiteral(R"re(\b(k[A-Z]\w*Kind)(?:\[\])?\s*=\s*"([a-z][a-z0-9_]*)")re"));
        for (auto it = definition.globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            constants[m.captured(1).toStdString()] = m.captured(2);
        }
    }
    std::map<std::string, std::string> kinds;
    for (const SourceFile& file : files) {
        if (!file.path.ends_with(".cpp")) continue;
        for (const QString& expression : captures(file.text, assigned)) {
            for (const QString& kind : captures(expression, literal)) kinds.emplace(kind.toStdString(), file.path);
            for (const QString& name : captures(expression, constant)) {
                if (const auto found = constants.find(name.toStdString()); found != constants.end()) {
                    kinds.emplace(found->second.toStdString(), file.path);
                }
            }
        }
        for (const QRegularExpression* pattern : {&staged, &head, &pair}) {
            for (const QString& kind : captures(file.text, *pattern)) kinds.emplace(kind.toStdString(), file.path);
        }
    }
    return kinds;
}

// The server paths the application names: every "/api/..." text, cut
// before a query, a placeholder or an ellipsis (what follows is built by the
// caller).
std::map<std::string, std::string> applicationServerPaths(const std::vector<SourceFile>& files) {
    static const QRegularExpression path(QStringLiteral(R"re("(/api/[^"\s]*)")re"));
    std::map<std::string, std::string> paths;
    for (const SourceFile& file : files) {
        for (const QString& found : captures(file.text, path)) {
            std::string text = found.toStdString();
            const std::size_t cut = text.find_first_of("?{<");
            if (cut != std::string::npos) text.resize(cut);
            if (const std::size_t dots = text.find("..."); dots != std::string::npos) text.resize(dots);
            if (text.size() > std::string("/api/").size()) paths.emplace(text, file.path);
        }
    }
    return paths;
}

// The server paths the application builds around one value: a literal
// "/api/.../" + the value + a literal tail, as "/api/.../{}" + the tail (cut
// before a query).
std::map<std::string, std::string> applicationBuiltServerPaths(const std::vector<SourceFile>& files) {
    static const QRegularExpression built(QStringLiteral(R"re("(/api/[^"\s]*/)"\s*\+[^;"]*?\+\s*"(/[^"\s?]*))re"));
    std::map<std::string, std::string> paths;
    for (const SourceFile& file : files) {
        for (auto it = built.globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            paths.emplace(m.captured(1).toStdString() + "{}" + m.captured(2).toStdString(), file.path);
        }
    }
    return paths;
}

class StandinCoverageTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sources = applicationSources();
        ASSERT_GT(sources.size(), 100u) << "the application's sources are not at " << NURV_APP_SOURCE_DIR;
    }
    // A state with no organisation in it.
    standin::StandinState emptyState() const {
        return standin::StandinState::create(tempPath("state.json"), Json{{"format", 1},
                                                                          {"accounts", Json::array()},
                                                                          {"entities", Json::object()},
                                                                          {"cursor", 0},
                                                                          {"sessions", Json::array()},
                                                                          {"devices", Json::object()},
                                                                          {"events", Json::object()}});
    }

    std::vector<SourceFile> sources;
};

TEST_F(StandinCoverageTest, EveryOperationKindTheApplicationBuildsIsCarriedOut) {
    const std::map<std::string, std::string> kinds = applicationOperationKinds(sources);
    // The reading finds the kinds of every area, not a handful.
    ASSERT_GE(kinds.size(), 25u);
    for (const char* known : {"rental_create", "rental_close", "partial_rental_return", "cash_shift_open",
                              "booking_activate", "repair_issue", "client_resolve_or_create"}) {
        EXPECT_TRUE(kinds.contains(known)) << known;
    }
    const std::vector<std::string> served = standin::standinOperationKinds();
    for (const auto& [kind, file] : kinds) {
        EXPECT_NE(std::find(served.begin(), served.end(), kind), served.end())
            << "the application builds \"" << kind << "\" (" << file << ") and the stand-in does not carry it out";
    }
}

// Every kind the stand-in lists reaches its handler: an empty command of
// that kind is refused for what it lacks, never as an unknown kind.
TEST_F(StandinCoverageTest, EveryServedKindReachesItsHandler) {
    standin::StandinState state = emptyState();
    for (const std::string& kind : standin::standinOperationKinds()) {
        Json payload{{"id", "op-" + kind}, {"kind", kind}};
        const Json command{{"event_id", "ev-" + kind},
                           {"operation_id", "op-" + kind},
                           {"kind", kind},
                           {"operation", "create"},
                           {"payload", payload},
                           {"payload_hash", canonicalJsonSha256(payload)},
                           {"revision", 1}};
        const Json answer = standin::applySubmittedCommands(state, {{"commands", {command}}}, Clock::system().now());
        const Json& result = answer.at("results").at(0);
        EXPECT_NE(result.value("outcome", std::string()), "applied") << kind << ": " << result.dump();
        EXPECT_NE(result.value("error", Json::object()).value("code", std::string()), "unsupported_operation") << kind;
    }
    EXPECT_EQ(state.cursor(), 0) << "a refused command changed the state";
}

TEST_F(StandinCoverageTest, EveryServerPathTheApplicationCallsIsServed) {
    // Fixed paths (cut where the caller builds on) and paths built around one
    // value, which must be served with their tails.
    std::map<std::string, std::string> paths = applicationServerPaths(sources);
    ASSERT_GE(paths.size(), 40u);
    EXPECT_TRUE(paths.contains("/api/cash/drawer/"));
    const std::map<std::string, std::string> built = applicationBuiltServerPaths(sources);
    ASSERT_TRUE(built.contains("/api/support/devices/{}/remote-sessions"));
    paths.insert(built.begin(), built.end());
    standin::StandinState state = emptyState();
    std::vector<std::string> served;
    for (const std::string& route : standin::standinServedPaths(state, tempPath("requests.log"), Clock::system())) {
        served.push_back(route.substr(route.find(' ') + 1));
    }
    for (const auto& [path, file] : paths) {
        const bool found = std::any_of(served.begin(), served.end(),
                                       [&path](const std::string& route) { return route.starts_with(path); });
        EXPECT_TRUE(found) << "the application calls " << path << " (" << file
                           << ") and the stand-in does not serve it";
    }
}

}  // namespace
}  // namespace nurv::testing
