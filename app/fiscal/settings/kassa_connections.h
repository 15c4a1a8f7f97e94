#pragma once
// The organisation's register provider accounts as the server describes
// them: the providers with the account data they need, the connection of
// each (source, state, revision, last check) and one check's result, with
// the texts the connections screen shows. Secrets never reach these texts.

#include "core/base/json.h"

#include <QCoroTask>
#include <QDateTime>

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

struct KassaProviderField {
    std::string name;
    std::string title;
    std::string hint;
    bool secret = true;
    bool optional = false;
    bool multiline = false;
    std::vector<std::pair<std::string, std::string>> choices;  // value, title
    std::string defaultValue;
};

struct KassaProvider {
    std::string code;
    std::string title;
    std::string help;
    std::vector<KassaProviderField> fields;
    bool isCloud = false;
    std::vector<std::string> steps;
    std::optional<std::string> site;
    std::optional<std::string> note;
};

struct KassaConnection {
    std::string provider;
    std::optional<std::string> source;
    bool connected = false;
    bool enabled = false;
    std::int64_t revision = 0;
    std::optional<std::string> hint;
    std::optional<QDateTime> checkedAt;
    std::optional<std::string> checkProblem;
    std::map<std::string, std::string> values;

    bool isOrganizationConnection() const { return source == std::optional<std::string>("organization"); }
};

struct KassaConnectionCheck {
    bool ok = false;
    std::optional<std::string> seen;
    std::optional<std::string> problem;
};

// The register settings page's actions name the same records so.
using RegisterProvider = KassaProvider;
using ProviderField = KassaProviderField;
using ProviderConnection = KassaConnection;
using ConnectionCheck = KassaConnectionCheck;

KassaProviderField readKassaProviderField(const Json& value);
KassaProvider readKassaProvider(const Json& value);
KassaConnection readKassaConnection(const Json& value);
// From the object under "check" of a check answer.
KassaConnectionCheck readKassaConnectionCheck(const Json& answer);

std::string kassaConnectionStateText(const std::optional<KassaConnection>& connection);
std::string kassaConnectionValuesText(const KassaProvider& provider, const KassaConnection& connection);
// None for a connection never checked that is not the organisation's.
std::optional<std::string> kassaConnectionCheckText(const KassaConnection& connection);
std::string kassaCheckResultText(const KassaConnectionCheck& check);
// The failure's short text without a final point.
std::string kassaErrorText(const std::exception_ptr& failure);
// The card messages under the page actions' names.
inline std::string describeConnectionCheck(const ConnectionCheck& check) { return kassaCheckResultText(check); }
inline std::string shortErrorText(const std::exception_ptr& failure) { return kassaErrorText(failure); }

// A failure that mapServerError reads as a register refusal is raised as
// that refusal (code and message); other failures pass unchanged.
void rethrowWithKassaErrorMapping(const std::exception_ptr& failure);

template <typename T>
QCoro::Task<T> withKassaErrorMapping(QCoro::Task<T> call) {
    std::exception_ptr failure;
    try {
        co_return co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowWithKassaErrorMapping(failure);
    throw std::logic_error("unreachable");
}

// The connect form: the starting text of each field (secrets empty, other
// fields the stored value or their default), the guide line under a field,
// whether the form may be saved, and the keys it sends (trimmed, empty ones
// left out).
std::map<std::string, std::string> initialKassaFieldTexts(const KassaProvider& provider,
                                                          const std::optional<KassaConnection>& connection);
std::string kassaFieldGuideText(const KassaProvider& provider, const KassaProviderField& field,
                                const std::optional<KassaConnection>& connection);
bool canSaveKassaConnection(const KassaProvider& provider, const std::optional<KassaConnection>& connection,
                            const std::map<std::string, std::string>& texts);
std::map<std::string, std::string> kassaConnectionKeys(const KassaProvider& provider,
                                                       const std::map<std::string, std::string>& texts);

}  // namespace nurv
