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
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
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

// A route the application sends: its method when the call names it as a
// text (empty otherwise), its path with "{}" for each value the caller
// fills in, and the file that builds it.
struct ApplicationRoute {
    std::string method;
    std::string path;
    std::string file;
    bool operator<(const ApplicationRoute& other) const {
        return std::tie(method, path) < std::tie(other.method, other.path);
    }
};

// The end of the C++ expression starting at `from`: the first ",", ")",
// ";" or "}" outside brackets and text literals.
qsizetype expressionEnd(const QString& text, qsizetype from) {
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ')' || c == ';' || c == '}' || c == ']')) {
            return i;
        }
    }
    return text.size();
}

// The terms of an expression split at its outermost "+".
std::vector<QString> sumTerms(const QString& expression) {
    std::vector<QString> terms;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression[i];
        if (c == '"') {
            for (++i; i < expression.size() && expression[i] != '"'; ++i)
                if (expression[i] == '\\') ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (depth == 0 && c == '+') {
            terms.push_back(expression.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    terms.push_back(expression.mid(start).trimmed());
    return terms;
}

// The path a sum of texts and values builds: a text literal (or a named
// path text) as it stands, any other value as "{}"; a bracketed choice
// (an optional tail) ends it, and so do a query and a placeholder.
std::optional<std::string> builtPath(const QString& expression, const std::map<QString, QString>& constants) {
    static const QRegularExpression literal(QStringLiteral(R"re(^(?:std::string\()?"([^"]*)"\)?$)re"));
    std::string path;
    for (const QString& term : sumTerms(expression)) {
        if (term.isEmpty()) return std::nullopt;
        if (const QRegularExpressionMatch m = literal.match(term); m.hasMatch()) {
            path += m.captured(1).toStdString();
        } else if (const auto named = constants.find(term); named != constants.end()) {
            path += named->second.toStdString();
        } else if (term.startsWith('(')) {
            break;
        } else {
            path += "{}";
        }
    }
    const std::size_t query = path.find_first_of("?<");
    if (query != std::string::npos) path.resize(query);
    return path;
}

// The method text given as the argument just before `position`, if any.
std::string methodBefore(const QString& text, qsizetype position) {
    static const QRegularExpression method(QStringLiteral(R"re("(GET|POST|PUT|PATCH|DELETE)"\s*,\s*$)re"));
    const QRegularExpressionMatch m =
        method.match(text.mid(std::max<qsizetype>(0, position - 40), position - std::max<qsizetype>(0, position - 40)));
    return m.hasMatch() ? m.captured(1).toStdString() : std::string();
}

// The arguments of the call whose "(" is at `open`.
std::vector<QString> callArguments(const QString& text, qsizetype open) {
    std::vector<QString> arguments;
    qsizetype start = open + 1;
    while (start < text.size()) {
        const qsizetype end = expressionEnd(text, start);
        arguments.push_back(text.mid(start, end - start).trimmed());
        if (end >= text.size() || text[end] != ',') break;
        start = end + 1;
    }
    return arguments;
}

// The name and parameter names of the function whose body holds `position`.
std::optional<std::pair<QString, std::vector<QString>>> enclosingFunction(const QString& text, qsizetype position) {
    static const QRegularExpression definition(
        QStringLiteral(R"re((\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*(?:const\s*)?\{)re"));
    std::optional<std::pair<QString, std::vector<QString>>> found;
    static const std::set<QString> statements{"if", "for", "while", "switch", "catch", "return", "sizeof"};
    for (auto it = definition.globalMatch(text.left(position)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (statements.contains(m.captured(1))) continue;
        // A definition declares each parameter with its type.
        std::vector<QString> parameters;
        for (const QString& parameter : m.captured(2).split(',')) {
            static const QRegularExpression declared(QStringLiteral(R"re([\w:>&*]\s*[&*]?\s*(\w+)\s*(?:=.*)?$)re"));
            const QRegularExpressionMatch d = declared.match(parameter.trimmed());
            parameters.push_back(d.hasMatch() && parameter.trimmed().contains(QRegularExpression("[\\s&*]"))
                                     ? d.captured(1)
                                     : QString());
        }
        found = std::make_pair(m.captured(1), parameters);
    }
    return found;
}

// The routes the application sends: every sum led by an "/api/..." text or
// a named path text (`kName = "/api/..."`), and where a function prepends
// a named path text to one of its parameters (`kPrefix + path`), every call
// of that function with a built path in that place.
std::set<ApplicationRoute> applicationRoutes(const std::vector<SourceFile>& files) {
    static const QRegularExpression definition(QStringLiteral(R"re(\b(k[A-Z]\w*)(?:\[\])?\s*=\s*"(/api/[^"\s]*)")re"));
    std::map<QString, QString> shared;
    for (const SourceFile& file : files) {
        if (!file.path.ends_with(".h")) continue;
        for (auto it = definition.globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            shared[m.captured(1)] = m.captured(2);
        }
    }
    std::set<ApplicationRoute> routes;
    struct Forwarder {
        QString function;
        std::size_t parameter;
        QString prefix;
        std::string file;
        std::string method;  // the method its own call names, if any
    };
    std::vector<Forwarder> forwarders;
    for (const SourceFile& file : files) {
        std::map<QString, QString> constants = shared;
        for (auto it = definition.globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            constants[m.captured(1)] = m.captured(2);
        }
        static const QRegularExpression start(QStringLiteral(R"re([(,=]\s*((?:"/api/|k[A-Z]\w*\b)))re"));
        for (auto it = start.globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype from = m.capturedStart(1);
            const QString expression = file.text.mid(from, expressionEnd(file.text, from) - from);
            if (!m.captured(1).startsWith('"') && !constants.contains(m.captured(1))) continue;
            const std::vector<QString> terms = sumTerms(expression);
            static const QRegularExpression identifier(QStringLiteral(R"re(^\w+$)re"));
            if (terms.size() == 2 && constants.contains(terms[0]) && identifier.match(terms[1]).hasMatch()) {
                if (const auto function = enclosingFunction(file.text, from)) {
                    const auto& parameters = function->second;
                    const auto found = std::find(parameters.begin(), parameters.end(), terms[1]);
                    if (found != parameters.end()) {
                        forwarders.push_back({function->first,
                                              static_cast<std::size_t>(found - parameters.begin()),
                                              constants[terms[0]],
                                              file.path,
                                              {}});
                        continue;
                    }
                }
            }
            if (const std::optional<std::string> path = builtPath(expression, constants);
                path && path->size() > std::string("/api/").size()) {
                routes.insert({methodBefore(file.text, from), *path, file.path});
            }
        }
    }
    // A call that hands one of its own function's parameters on in a
    // forwarder's place makes that function a forwarder too (a list reader
    // that names the method and passes its path on to the client).
    // Only a function defined in one file is followed so: a common name
    // (send) would take in every call of that name.
    const auto definedOnce = [&files](const QString& function) {
        const QRegularExpression defined(
            QStringLiteral(R"re(\b%1\s*\([^;(){}]*(?:\([^()]*\)[^;(){}]*)*\)\s*(?:const\s*)?\{)re").arg(function));
        int count = 0;
        for (const SourceFile& file : files) count += file.text.contains(defined) ? 1 : 0;
        return count == 1;
    };
    std::set<std::pair<QString, std::size_t>> known;
    for (const Forwarder& forwarder : forwarders) known.emplace(forwarder.function, forwarder.parameter);
    for (std::size_t next = 0; next < forwarders.size(); ++next) {
        const Forwarder forwarder = forwarders[next];
        const QRegularExpression call(QStringLiteral(R"re(\b%1\s*\()re").arg(forwarder.function));
        for (const SourceFile& file : files) {
            for (auto it = call.globalMatch(file.text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const std::vector<QString> arguments = callArguments(file.text, m.capturedEnd() - 1);
                if (arguments.size() <= forwarder.parameter) continue;
                std::string method = forwarder.method;
                for (const QString& argument : arguments) {
                    static const QRegularExpression verb(QStringLiteral(R"re(^"(GET|POST|PUT|PATCH|DELETE)"$)re"));
                    if (const QRegularExpressionMatch v = verb.match(argument); v.hasMatch())
                        method = v.captured(1).toStdString();
                }
                const QString& argument = arguments[forwarder.parameter];
                if (!argument.startsWith('"')) {
                    if (!definedOnce(forwarder.function)) continue;
                    static const QRegularExpression moved(QStringLiteral(R"re(^(?:std::move\()?(\w+)\)?$)re"));
                    const QRegularExpressionMatch name = moved.match(argument);
                    const auto function = enclosingFunction(file.text, m.capturedStart());
                    if (!name.hasMatch() || !function) continue;
                    const auto& parameters = function->second;
                    const auto found = std::find(parameters.begin(), parameters.end(), name.captured(1));
                    const auto index = static_cast<std::size_t>(found - parameters.begin());
                    if (found == parameters.end() || function->first == forwarder.function ||
                        !known.emplace(function->first, index).second)
                        continue;
                    forwarders.push_back({function->first, index, forwarder.prefix, file.path, method});
                    continue;
                }
                const std::optional<std::string> tail = builtPath(argument, {});
                if (tail) routes.insert({method, forwarder.prefix.toStdString() + *tail, file.path});
            }
        }
    }
    return routes;
}

// Whether a served pattern ("{}" for any one segment) takes the path ("{}"
// for a value the caller fills in).
bool patternTakes(const std::string& pattern, const std::string& path) {
    const QStringList want = QString::fromStdString(path).split('/');
    const QStringList have = QString::fromStdString(pattern).split('/');
    if (want.size() != have.size()) return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (have[i] == "{}") {
            if (want[i].isEmpty()) return false;
        } else if (have[i] != want[i]) {
            return false;
        }
    }
    return true;
}

using ServedRoute = std::pair<std::string, std::string>;  // method, pattern

// The stand-in's route that takes a route the application sends: one of its
// method (any, where the call names none) whose pattern takes the path. A
// plain text without values that the call names no method for may be a
// prefix the application checks or builds on: a route below it serves it.
// A path with a value in it is served only by a pattern that takes it, never
// by a neighbour that shares its stem.
std::optional<ServedRoute> handlerFor(const ApplicationRoute& route, const std::vector<ServedRoute>& served) {
    const auto taken = std::find_if(served.begin(), served.end(), [&route](const ServedRoute& pattern) {
        return (route.method.empty() || pattern.first == route.method) && patternTakes(pattern.second, route.path);
    });
    if (taken != served.end()) return *taken;
    if (!route.method.empty() || route.path.find("{}") != std::string::npos) return std::nullopt;
    const std::string stem = route.path.substr(0, route.path.find("..."));
    const auto below = std::find_if(served.begin(), served.end(),
                                    [&stem](const ServedRoute& pattern) { return pattern.second.starts_with(stem); });
    if (below != served.end()) return *below;
    return std::nullopt;
}

// The matching against a small set of served routes: what each shape of a
// sent route is served by, or that it is not.
TEST(StandinRouteMatching, ARouteIsServedOnlyByAPatternThatTakesIt) {
    const std::vector<ServedRoute> served = {
        {"GET", "/api/partner-rentals/capabilities"}, {"GET", "/api/bikes/{}"}, {"POST", "/api/cash/drawer/{}/count"}};
    struct Case {
        ApplicationRoute route;
        std::optional<ServedRoute> handler;
    };
    const std::vector<Case> cases = {
        // A value after the stem is no capabilities request.
        {{"", "/api/partner-rentals/{}", "a.cpp"}, std::nullopt},
        {{"", "/api/bikes/{}/photos", "a.cpp"}, std::nullopt},
        {{"POST", "/api/bikes/{}", "a.cpp"}, std::nullopt},
        {{"GET", "/api/bikes/{}", "a.cpp"}, ServedRoute{"GET", "/api/bikes/{}"}},
        {{"", "/api/bikes/{}", "a.cpp"}, ServedRoute{"GET", "/api/bikes/{}"}},
        // A plain prefix the application builds on is served below it.
        {{"", "/api/cash/drawer/", "a.cpp"}, ServedRoute{"POST", "/api/cash/drawer/{}/count"}},
        {{"GET", "/api/cash/drawer/", "a.cpp"}, std::nullopt},
        {{"", "/api/cash/shifts", "a.cpp"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handlerFor(c.route, served), c.handler) << c.route.method << " " << c.route.path;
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

// Every route the application sends, whether its path is written out, built
// around values, or built by a client that prepends its named prefix, is
// taken by one of the stand-in's routes (of its method, where the call names
// one). The list of routes and the handler's pattern that takes each is
// printed.
TEST_F(StandinCoverageTest, EveryRouteTheApplicationSendsHasAHandler) {
    const std::set<ApplicationRoute> routes = applicationRoutes(sources);
    const auto sent = [&routes](const std::string& method, const std::string& path) {
        return std::any_of(routes.begin(), routes.end(),
                           [&](const ApplicationRoute& route) { return route.method == method && route.path == path; });
    };
    // The reading sees prefix-built paths of clients and their callers.
    EXPECT_TRUE(sent("GET", "/api/rental-promotions/campaigns"));
    EXPECT_TRUE(sent("PUT", "/api/rental-promotions/campaigns/{}/state"));
    EXPECT_TRUE(sent("POST", "/api/nurv-settings/control/drafts/{}/publish"));
    EXPECT_TRUE(sent("GET", "/api/v3/catalogs"));
    ASSERT_GE(routes.size(), 60u);
    standin::StandinState state = emptyState();
    std::vector<ServedRoute> served;
    for (const std::string& route : standin::standinServedPaths(state, tempPath("requests.log"), Clock::system())) {
        const std::size_t space = route.find(' ');
        served.emplace_back(route.substr(0, space), route.substr(space + 1));
    }
    std::string listing;
    for (const ApplicationRoute& route : routes) {
        const std::optional<ServedRoute> handler = handlerFor(route, served);
        const std::string sentText = (route.method.empty() ? std::string("*") : route.method) + " " + route.path;
        if (!handler) {
            ADD_FAILURE() << "the application sends " << sentText << " (" << route.file
                          << ") and the stand-in has no handler for it";
            listing += sentText + " -> (none)\n";
        } else {
            listing += sentText + " -> " + handler->first + " " + handler->second + "\n";
        }
    }
    std::cout << listing;
}

}  // namespace
}  // namespace nurv::testing
