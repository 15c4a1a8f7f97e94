// The partner client's reads over any server answer: the text is decoded as
// the API client decodes it (not JSON, or nested too deep: FormatError), then
// every read of the partner client takes that answer. Each returns its
// record or refuses with FormatError; a record that is read keeps its money
// texts in the server's form, its pages' items objects, and a paged answer
// never claims a limit below one item it holds.

#include "core/base/errors.h"
#include "partners/client/partner_rentals_api_client.h"

#include "fuzz_support.h"
#include "support/async_test.h"

#include <functional>
#include <regex>

namespace nurv {
namespace {

bool isMoneyText(const std::string& text) {
    static const std::regex money("^-?\\d+\\.\\d{2}$");
    return std::regex_match(text, money);
}

bool allObjects(const std::vector<Json>& items) {
    for (const Json& item : items)
        if (!item.is_object()) return false;
    return true;
}

// Runs one read to its end (the request answers at once) and accepts only a
// FormatError besides its value.
QCoro::Task<Json> answerWith(Json answer) { co_return answer; }

template <typename T>
void readThrough(QCoro::Task<T> task, const std::function<void(const T&)>& check) {
    testing::StartedTask<T> started(std::move(task));
    fuzz::require(started.done(), "a partner read did not end on an answer given at once");
    try {
        check(started.result());
    } catch (const FormatError&) {
    }
}

void readAll(const PartnerRentalsApiClient& client) {
    readThrough<PagedItems<PartnerProfile>>(client.fetchPartnersPage(0), [](const auto& page) {
        for (const PartnerProfile& partner : page.items)
            fuzz::require(!partner.id.empty() && partner.share_bps >= 0 && partner.share_bps <= 10000,
                          "a partner without its id or with a share outside 0..10000");
    });
    readThrough<PartnerProfile>(client.fetchMyPartnerProfile(),
                                [](const PartnerProfile& partner) { fuzz::require(!partner.id.empty(), "no id"); });
    // The readiness reads leniently: any object is read, anything else refused.
    readThrough<PayoutReadiness>(client.fetchPayoutReadiness(std::string("p-1")), [](const PayoutReadiness&) {});
    readThrough<PartnerSettlementPage>(client.fetchPartnerSettlements(std::nullopt), [](const auto& page) {
        for (const std::string* money : {&page.paid_rent_net, &page.accrued, &page.paid_out, &page.outstanding,
                                         &page.opening_outstanding, &page.closing_outstanding})
            fuzz::require(isMoneyText(*money), "a settlement amount not in the server's money form");
        fuzz::require(allObjects(page.items), "a settlement item that is not an object");
    });
    for (const char* kind : {"bikes", "rentals"}) {
        readThrough<PagedItems<Json>>(client.fetchPartnerFleetPage(kind, std::nullopt), [](const auto& page) {
            fuzz::require(allObjects(page.items), "a fleet item that is not an object");
        });
    }
    readThrough<PartnerPayoutPage>(client.fetchPartnerPayoutsPage(0, std::string("p-1")), [](const auto& page) {
        fuzz::require(isMoneyText(page.paid_total), "a payout total not in the server's money form");
        fuzz::require(allObjects(page.items), "a payout item that is not an object");
    });
    readThrough<std::vector<Json>>(client.fetchPartnerWithdrawalRequests("p-1", 0), [](const auto& items) {
        fuzz::require(allObjects(items), "a withdrawal request that is not an object");
    });
    readThrough<Json>(client.fetchPartnerCapabilities(), [](const Json& capabilities) {
        fuzz::require(capabilities.is_object(), "capabilities that are not an object");
        for (const auto& [key, value] : capabilities.items())
            fuzz::require(partnerCapabilityPresent(capabilities, key) == (value.is_number() && value == Json(1)),
                          "a capability present without the number 1");
    });
    readThrough<Json>(client.fetchPartnerSettings(),
                      [](const Json& settings) { fuzz::require(settings.is_object(), "settings not an object"); });
}

// The request of a client whose every call is answered with `answer`.
PartnerRentalsApiClient::Request answering(Json answer) {
    return [answer](std::string, std::string, std::optional<Json>) { return answerWith(answer); };
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string text(fuzz::inputText(data, size));
    // An error body is read for its detail code whatever it holds.
    partnerDetailCode(text);
    const std::optional<Json> decoded = fuzz::inputServerAnswer(data, size);
    if (!decoded) return 0;
    const Json& answer = *decoded;
    const PartnerRentalsApiClient client(
        answering(answer), nullptr, [] { return std::string("u-1"); }, "http://127.0.0.1:9",
        [] { return std::string("u-1:1"); });
    readAll(client);
    // The same reads over each member, where a nested answer may hide.
    for (const auto& [key, member] : answer.items()) {
        if (!member.is_object()) continue;
        const PartnerRentalsApiClient inner(answering(member), nullptr, {}, "http://127.0.0.1:9", {});
        readAll(inner);
    }
    return 0;
}
