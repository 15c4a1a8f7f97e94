#include "standin_route_table.h"

#include "core/base/text.h"
#include "server_answers/server_answers.h"

#include <QUrlQuery>

#include <stdexcept>

namespace nurv::standin {

namespace {

std::vector<std::string> segmentsOf(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        segments.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return segments;
}

}  // namespace

void StandinRouteTable::add(std::string method, std::string pattern, RouteAccess access, RouteHandler handler) {
    routes_.push_back({std::move(method), std::move(pattern), access, std::move(handler)});
}

std::optional<StandinRouteTable::Match> StandinRouteTable::find(const std::string& method,
                                                                const std::string& path) const {
    for (const Route& route : routes_) {
        if (route.method == method && route.pattern == path) return Match{&route, {}};
    }
    const std::vector<std::string> wanted = segmentsOf(path);
    for (const Route& route : routes_) {
        if (route.method != method || route.pattern.find("{}") == std::string::npos) continue;
        const std::vector<std::string> pattern = segmentsOf(route.pattern);
        if (pattern.size() != wanted.size()) continue;
        Match match{&route, {}};
        bool fits = true;
        for (std::size_t i = 0; i < pattern.size() && fits; ++i) {
            if (pattern[i] == "{}") {
                fits = !wanted[i].empty();
                match.captures.push_back(QUrl::fromPercentEncoding(QByteArray::fromStdString(wanted[i])).toStdString());
            } else {
                fits = pattern[i] == wanted[i];
            }
        }
        if (fits) return match;
    }
    return std::nullopt;
}

std::vector<std::string> StandinRouteTable::patterns() const {
    std::vector<std::string> list;
    for (const Route& route : routes_) list.push_back(route.method + " " + route.pattern);
    return list;
}

serving::ServerResponse standinProblem(int status, const std::string& title, const std::string& detail) {
    return serving::ServerResponse::json(status, serving::problemAnswer(status, title, detail));
}

std::string standinQueryValue(const serving::ServerRequest& request, const char* name) {
    const std::size_t mark = request.target.find('?');
    if (mark == std::string::npos) return {};
    const QUrlQuery query(QString::fromStdString(request.target.substr(mark + 1)));
    return query.queryItemValue(QString::fromUtf8(name), QUrl::FullyDecoded).toStdString();
}

Json standinRequestBody(const serving::ServerRequest& request) {
    if (request.body.isEmpty()) return Json::object();
    const std::optional<Json> parsed = tryParseJson(request.body.toStdString());
    if (!parsed || !parsed->is_object()) throw std::invalid_argument("Тело запроса не объект JSON.");
    return *parsed;
}

std::string standinCallerRole(const RouteCall& call) {
    const Json user = call.account.is_object() ? call.account.value("user", Json::object()) : Json::object();
    return user.is_object() ? user.value("role", std::string()) : std::string();
}

bool isStandinAdministrator(const RouteCall& call) {
    const std::string role = standinCallerRole(call);
    return role == "admin" || role == "super_admin";
}

std::string standinAccountName(const Json& account) {
    const Json user = account.is_object() ? account.value("user", Json::object()) : Json::object();
    if (!user.is_object()) return {};
    for (const char* key : {"full_name", "login", "username"}) {
        const auto found = user.find(key);
        if (found != user.end() && found->is_string() && !found->get<std::string>().empty())
            return found->get<std::string>();
    }
    return account.value("login", std::string());
}

}  // namespace nurv::standin
