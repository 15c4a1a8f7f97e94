// The organisation's bank links at the stand-in: the demo company's business
// accounts at Т-Бизнес and СберБизнес, for a super-administrator. The
// Т-Бизнес connect answers the connected accounts; the СберБизнес connect
// answers a login link on this machine.

#include "core/records/money_value.h"
#include "server_answers/server_answers.h"
#include "standin_route_table.h"

#include <string>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// The amount is written in roubles, as a JSON number, with its currency beside it.
Json standinMoney(Money amount) { return Json{{"amount", moneyJsonReal(amount)}, {"currency", "RUB"}}; }

// The number is passed in already masked and goes out as given; nothing here shortens it.
Json standinAccount(const std::string& number, const std::string& name, Money balance, Money credit, Money debit) {
    return Json{{"display_number", number},
                {"name", name},
                {"currency", "RUB"},
                {"closing_balance", standinMoney(balance)},
                {"credit_turnover", standinMoney(credit)},
                {"debit_turnover", standinMoney(debit)}};
}

// The status fields are constant: the answer always reports a connected, fresh link without an
// error. Only the accounts and the update time vary.
Json standinBankAnswer(const Json& accounts, const std::string& updatedAt) {
    return Json{{"connected", true},    {"organization", "Демо-прокат"},
                {"accounts", accounts}, {"last_updated_at", updatedAt},
                {"stale", false},       {"last_error", ""}};
}

bool standinSuperAdministrator(const RouteCall& call) { return standinCallerRole(call) == "super_admin"; }

// Shared by all four routes, so a caller without the role gets the same 403 whichever bank is
// asked.
ServerResponse refusedBankCall() {
    return standinProblem(403, "Forbidden", "Счета компании видит только суперадминистратор.");
}

}  // namespace

void addBankLinkRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    // The handlers are kept in the table and run after this function returns, so they copy a
    // pointer to the clock. The clock has to outlive the table.
    const Clock* clock = &context.clock;
    auto tbank = [clock](const RouteCall& call) {
        // The routes themselves only demand a signed-in caller; the role is checked here, before
        // any account is built.
        if (!standinSuperAdministrator(call)) return refusedBankCall();
        // Amounts are in kopecks: 125430050 is 1 254 300.50 roubles, and the last one, 21450025,
        // is 214 500.25.
        const Json accounts =
            Json::array({standinAccount("40702•••1234", "Расчётный счёт", Money::fromKopecks(125430050),
                                        Money::fromKopecks(38000000), Money::fromKopecks(21450025))});
        return ServerResponse::json(200, standinBankAnswer(accounts, clock->now().toUtc().toIso8601()));
    };
    auto sber = [clock](const RouteCall& call) {
        if (!standinSuperAdministrator(call)) return refusedBankCall();
        const Json accounts = Json::array(
            {standinAccount("40702•••5678", "Расчётный счёт", Money::fromKopecks(84210000),
                            Money::fromKopecks(12900000), Money::fromKopecks(9800000)),
             standinAccount("40702•••9012", "Депозитный счёт", Money::fromKopecks(50000000), Money(), Money())});
        // The time is read at each call, so last_updated_at moves on although the figures stay the
        // same.
        return ServerResponse::json(200, standinBankAnswer(accounts, clock->now().toUtc().toIso8601()));
    };
    table.add("GET", "/api/tbank/accounts", RouteAccess::signedIn, tbank);
    // Connecting runs the same handler as reading, so it answers with the accounts at once and
    // stores nothing.
    table.add("POST", "/api/tbank/connect", RouteAccess::signedIn, tbank);
    table.add("GET", "/api/sber/accounts", RouteAccess::signedIn, sber);
    // Here connecting answers only a login link. No state is kept, so the accounts route gives the
    // same accounts whether or not this was called before.
    table.add("POST", "/api/sber/connect", RouteAccess::signedIn, [](const RouteCall& call) {
        if (!standinSuperAdministrator(call)) return refusedBankCall();
        return ServerResponse::json(200, Json{{"authorization_url", "https://localhost/sber/demo-login"}});
    });
}

}  // namespace nurv::standin
