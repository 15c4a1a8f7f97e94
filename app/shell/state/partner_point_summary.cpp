/*
 * Builds the partner summary text from one stored JSON value. The account, point and period form
 * the key of that value; missing inputs, a changed account, an absent value or an unconfirmed one
 * each end in their own line of text. Amounts are formatted only after the summary is known to be
 * complete, and a malformed amount throws instead of being shown.
 */
#include "shell/state/partner_point_summary.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_double.h"
#include "core/json/loose_json.h"
#include "core/records/money_value.h"
#include "shell/state/app_shell_runtime.h"

#include <chrono>
#include <regex>

namespace nurv {
namespace {

// If the zeroed fields give no valid instant, the moment itself is used in local time.
Instant localMidnightOf(const Instant& moment) {
    CalendarFields fields = moment.toLocal().fields();
    fields.hour = fields.minute = fields.second = fields.microsecond = 0;
    return Instant::fromLocalFields(fields).value_or(moment.toLocal());
}

// The stored amount as the server wrote it: exactly two decimals.
std::string summaryMoneyText(const Json& summary, const char* key) {
    // "12.50" and "-3.00" pass; "12", "12.5", "+1.00" and a JSON number do not, and a missing
    // member fails the same way.
    static const std::regex money(R"(^-?\d+\.\d{2}$)");
    const Json* value = findMember(summary, key);
    const std::optional<Money> amount =
        value != nullptr && value->is_string() && std::regex_match(value->get<std::string>(), money)
            ? parseExactMoney(*value)
            : std::nullopt;
    if (!amount) throw FormatError("Некорректная денежная сумма сервера");
    return formatRublesExact(*amount);
}

// Unlike the amounts, a missing or unreadable time does not fail the summary; it is shown as
// unknown.
std::string summaryAsOf(const Json& summary) {
    const Json* value = findMember(summary, "as_of");
    if (value == nullptr || !value->is_string()) return "неизвестно";
    const std::optional<Instant> moment = Instant::parseIso8601(trimText(value->get<std::string>()));
    if (!moment) return "неизвестно";
    const CalendarFields f = moment->toLocal().fields();
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::to_string(f.year) + "-" + two(f.month) + "-" + two(f.day) + " " + two(f.hour) + ":" + two(f.minute);
}

}  // namespace

// The time of day in either bound does not matter. At UTC+3, a period of just 5 March starts at
// 21:00 UTC on 4 March and ends at 21:00 UTC on 5 March.
std::string partnerPointSummaryKey(const std::string& account, const std::string& pointServerId, const Instant& from,
                                   const Instant& to) {
    const Instant start = localMidnightOf(from).toUtc();
    const Instant end = (localMidnightOf(to) + std::chrono::hours(24)).toUtc();
    return "partner.point.summary:" + account + ":" + pointServerId + ":" + start.toIso8601() + ":" + end.toIso8601();
}

std::string loadPartnerPointSummary(const PartnerSummarySources& sources) {
    // Without an id source the account stays empty, which leads to the "choose a point" line
    // below.
    const std::string account = sources.accountId ? trimText(sources.accountId()) : std::string();
    const std::string pointId =
        sources.point ? trimText(sources.point->external_id.value_or(std::string())) : std::string();
    if (sources.backend != BackendKind::next || account.empty() || pointId.empty() || !sources.periodFrom ||
        !sources.periodTo || sources.database == nullptr)
        return kPartnerSummaryChoosePoint;
    // The key is compared across the database read, so a value read while the account changed is
    // dropped. Without a key source the account id stands in on both sides and the comparison
    // passes.
    const std::string before = sources.accountKey ? sources.accountKey() : account;
    const std::optional<std::string> stored = readAppMetaValue(
        *sources.database, partnerPointSummaryKey(account, pointId, *sources.periodFrom, *sources.periodTo));
    const std::string after = sources.accountKey ? sources.accountKey() : account;
    if (before != after) return kPartnerSummaryAccountChanged;
    if (!stored || stored->empty()) return kPartnerSummaryNotLoaded;
    Json parsed;
    try {
        parsed = Json::parse(*stored);
    } catch (const Json::exception&) {
        // Text that does not parse becomes a JSON null and goes on to the decoding below, which
        // treats it like any stored value that is no object.
        parsed = Json();
    }
    const Json summary = decodeServerJsonObject(parsed);
    const Json* complete = findMember(summary, "complete");
    // Only a boolean true confirms the sums; a missing member, the text "true" or the number 1
    // does not.
    if (complete == nullptr || !complete->is_boolean() || !complete->get<bool>()) return kPartnerSummaryUnconfirmed;
    // All four amounts are checked before any text is joined, so one bad amount prevents a partial
    // summary.
    const std::string received = summaryMoneyText(summary, "partner_rent_paid_net");
    const std::string accrued = summaryMoneyText(summary, "partner_accrued");
    const std::string own = summaryMoneyText(summary, "own_share");
    const std::string paidOut = summaryMoneyText(summary, "partner_paid_out");
    return joinTexts({"Партнёрский прокат · " + sources.point->name, "Последнее подтверждение: " + summaryAsOf(summary),
                      "Получено за партнёрский прокат: " + received, "Начислено партнёрам: " + accrued,
                      "Наша доля партнёрского проката: " + own, "Фактически выплачено партнёрам: " + paidOut,
                      "Выплаты уже учтены в расходах кассы, повторно не вычитаются."},
                     "\n");
}

// Collects the sources from the running shell. The two lambdas refer to the shell's state and are
// called only during this call.
std::string loadPartnerPointSummary(AppShellRuntime& runtime) {
    AppShellState& shell = runtime.state;
    PartnerSummarySources sources;
    sources.backend = shell.backend;
    sources.database = &runtime.services.syncTransport.get().database();
    sources.accountId = [&shell] { return shell.currentUserIdOrEmpty(); };
    sources.accountKey = [&shell] { return shell.sessionIdentityKey(); };
    sources.point = shell.selectedPoint;
    const ReportCacheState& reports = runtime.lists.reportCache();
    sources.periodFrom = reports.periodFrom;
    sources.periodTo = reports.periodTo;
    return loadPartnerPointSummary(sources);
}

}  // namespace nurv
