/*
 * Checks the context menu of a rental row: which entries a rental gets, which of them are greyed,
 * and which operation a chosen entry runs. The tests start from a RentalsScreenConfig, mostly one
 * whose operations write into a Calls log, and then change its rights or clear operations to reach
 * the state wanted. buildRentalRowActions turns config and group into entries, which are compared
 * as one short text or looked up by id. dispatchRentalRowAction takes an entry's id, and the log
 * then shows what ran. The Calls object is held by reference in the config's lambdas, so it has to
 * outlive the config.
 */
#include "rentals/screens/list/rental_row_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace nurv {
namespace {

// The two lists need not be equally long. Payment, contract and refresh write to log alone, while
// the operations made by recorder also add the ids of the records they received, one inner list
// per call.
struct Calls {
    std::vector<std::string> log;
    std::vector<std::vector<std::int64_t>> records;
};

// Binds the operations but leaves the rights flags (isSuperAdmin, mayReopen and the like) and busy
// at their defaults; a test that depends on one sets it itself.
RentalsScreenConfig nextModeConfig(Calls& calls) {
    RentalsScreenConfig config;
    // The recorder lambda is gone once this function returns, yet the lambdas it makes stay valid:
    // their reference reaches the caller's Calls, and name is a copied pointer to a string
    // literal.
    const auto recorder = [&calls](const char* name) {
        return [&calls, name](const std::vector<RentalRecord>& records) {
            calls.log.push_back(name);
            std::vector<std::int64_t> ids;
            for (const RentalRecord& r : records) ids.push_back(r.id);
            calls.records.push_back(ids);
        };
    };
    config.closeRental = recorder("close");
    config.partialCloseRental = recorder("partial");
    config.reopenRental = recorder("reopen");
    config.openRental = recorder("open");
    config.toggleClubCard = recorder("card");
    config.deleteRental = recorder("delete");
    config.annulRental = recorder("annul");
    config.refundViaRegister = recorder("refund");
    config.reprintReceipt = recorder("receipt");
    config.extendRental = recorder("extend");
    // The label goes into the log line so that a test can tell the payment entries apart, for
    // example "payment Карта" from "payment Перевод".
    config.setPaymentMethod = [&calls](const std::vector<RentalRecord>&, const std::string& label) {
        calls.log.push_back("payment " + label);
    };
    config.openContract = [&calls](const RentalRecord& r) { calls.log.push_back("contract " + std::to_string(r.id)); };
    config.refreshFromServer = [&calls] { calls.log.push_back("refresh"); };
    // With a register at the point, an annulled rental is expected to show kassa_refund where
    // other rentals show annul.
    config.pointHasRegister = [](const RentalRecord&) { return true; };
    config.deletionAccess = [](const std::vector<RentalRecord>&) { return AccessDecision::allow(); };
    return config;
}

// Drops what only the next data mode offers.
void makeLegacy(RentalsScreenConfig& config) {
    // The legacy case passes a record that does carry a contract, so it is this cleared operation
    // that keeps "contract" out of its expected menu.
    config.openContract = nullptr;
    config.extendRental = nullptr;
    config.annulRental = nullptr;
    config.refundViaRegister = nullptr;
    config.reprintReceipt = nullptr;
}

// Status and closed_at stay unset, which the tests use as a running rental. The local item id
// comes from the bike and not from the record id, so item(1, 5) and item(2, 5) are two records
// that both hold "item-5".
RentalRecord item(std::int64_t id, std::int64_t bike) {
    RentalRecord r;
    r.id = id;
    r.inventory_id = bike;
    r.inventory_name = "Велосипед " + std::to_string(bike);
    r.local_rental_item_id = "item-" + std::to_string(bike);
    r.start_time = "2026-05-01T10:00:00";
    r.end_time = "2026-05-01T12:00:00";
    return r;
}

RentalGroup closedGroup() {
    RentalRecord r = item(1, 5);
    r.status = "closed";
    r.closed_at = "2026-05-01T12:00:00";
    return {{r}};
}

// "id" with "+" when enabled, "-" when disabled.
std::string menuOf(const std::vector<RowContextAction>& actions) {
    // Keeps the order of the entries and does not descend into nested ones. Each entry ends in a
    // space, so expected texts end in one too, as in "close+ refresh- ", and a menu without
    // entries gives "".
    std::string text;
    for (const RowContextAction& a : actions) text += a.id.toStdString() + (a.enabled ? "+ " : "- ");
    return text;
}

// The result points into the vector passed in, so that vector must be kept in a variable if the
// entry is read later; a temporary serves for a null check within one expression. Nested entries
// are found by passing the parent's nested list.
const RowContextAction* find(const std::vector<RowContextAction>& actions, const char* id) {
    for (const RowContextAction& a : actions) {
        if (a.id == QLatin1String(id)) return &a;
    }
    return nullptr;
}

TEST(RentalRowMenu, EntriesForTheRentalsState) {
    Calls calls;
    struct Case {
        const char* name;
        RentalGroup group;
        bool legacy;
        bool administrator;
        const char* menu;
    };
    RentalRecord running = item(1, 5);
    // The contract entry is expected for this record; the running rentals elsewhere in these tests
    // that have no contract get none, although openContract is bound.
    running.rental_contract = Json{{"signature", "pending"}};
    RentalGroup annulled = closedGroup();
    // Compared with the same closed rental seen by an administrator, the annulment removes
    // club_card, greys payment and delete, and puts kassa_refund in the place of annul.
    annulled.records[0].annulment = Json{{"status", "annulled"}};
    RentalRecord second = item(2, 6);
    const Case cases[] = {
        {"running, two items",
         {{running, second}},
         false,
         false,
         "close+ partial_close+ open+ contract+ edit+ extend+ reopen- payment+ annul+ kassa_receipt+ delete+ "
         "refresh+ "},
        {"closed, employee", closedGroup(), false, false,
         "close- open+ edit- reopen- payment- annul+ kassa_receipt+ delete+ refresh+ "},
        {"closed, administrator", closedGroup(), false, true,
         "close- open+ edit- reopen+ club_card+ payment+ annul+ kassa_receipt+ delete+ refresh+ "},
        {"annulled with a register", annulled, false, true,
         "close- open+ edit- reopen+ payment- kassa_refund+ kassa_receipt+ delete- refresh+ "},
        {"legacy running", {{running}}, true, false, "close+ open+ edit+ reopen- payment+ delete+ refresh+ "},
    };
    for (const Case& c : cases) {
        RentalsScreenConfig config = nextModeConfig(calls);
        if (c.legacy) makeLegacy(config);
        // The three rights move together, so one column of the table separates employee from
        // administrator: for the closed rental they turn reopen- and payment- into "+" and add
        // club_card.
        config.mayReopen = config.mayChangeFinishedPayment = config.isSuperAdmin = c.administrator;
        EXPECT_EQ(menuOf(buildRentalRowActions(config, c.group)), c.menu) << c.name;
    }
}

TEST(RentalRowMenu, BusyGreysEverythingButRefresh) {
    Calls calls;
    RentalsScreenConfig config = nextModeConfig(calls);
    config.busy = true;
    const std::vector<RowContextAction> actions = buildRentalRowActions(config, {{item(1, 5)}});
    // Compares two booleans, so it fails both for another entry left enabled and for a greyed
    // refresh.
    for (const RowContextAction& a : actions) EXPECT_EQ(a.enabled, a.id == u"refresh") << a.id.toStdString();
    dispatchRentalRowAction(config, {{item(1, 5)}}, QStringLiteral("refresh"));
    EXPECT_EQ(calls.log, std::vector<std::string>{"refresh"});
}

TEST(RentalRowMenu, PartialCloseNeedsTwoDistinctOpenItems) {
    Calls calls;
    const RentalsScreenConfig config = nextModeConfig(calls);
    EXPECT_EQ(find(buildRentalRowActions(config, {{item(1, 5)}}), "partial_close"), nullptr);
    // Two records of one bike count as one item: the ids 1 and 2 differ, but the bike is 5 in
    // both. The next line changes the second bike to 6 and the entry appears.
    EXPECT_EQ(find(buildRentalRowActions(config, {{item(1, 5), item(2, 5)}}), "partial_close"), nullptr);
    EXPECT_NE(find(buildRentalRowActions(config, {{item(1, 5), item(2, 6)}}), "partial_close"), nullptr);
}

TEST(RentalRowMenu, DeleteLabelsAndHintsOfTheDecision) {
    struct Case {
        AccessDecision decision;
        const char* label;
        const char* hint;
    };
    // A refusal keeps the entry in the menu, greyed, and its label and hint give the reason.
    const Case cases[] = {
        {AccessDecision::allow(), "Удалить прокат",
         "Удаление выполнится на сервере после просмотра последствий и указания причины."},
        {AccessDecision::refuse(AccessDenialReason::administratorRequired), "Удаление: только администратор",
         "Закрытую, возвращённую в работу или неоднозначную запись может удалить только администратор или "
         "суперадминистратор."},
        {AccessDecision::refuse(AccessDenialReason::sectionForbidden), "Удаление: нет доступа к разделу",
         "Нет доступа к этому разделу."},
        {AccessDecision::refuse(AccessDenialReason::unauthenticated), "Удаление: нужен вход",
         "Войдите в систему, чтобы удалить запись."},
    };
    for (const Case& c : cases) {
        Calls calls;
        RentalsScreenConfig config = nextModeConfig(calls);
        // Holding c by reference is enough, since the table outlives the config built in each
        // turn.
        config.deletionAccess = [&c](const std::vector<RentalRecord>&) { return c.decision; };
        const std::vector<RowContextAction> actions = buildRentalRowActions(config, closedGroup());
        const RowContextAction* remove = find(actions, "delete");
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->label.toStdString(), c.label);
        EXPECT_EQ(remove->hint.toStdString(), c.hint);
        EXPECT_EQ(remove->enabled, c.decision.allowed);
        EXPECT_TRUE(remove->destructive);
    }
    // The second argument replaces the noun, so the same wording serves a record that is not a
    // rental.
    EXPECT_EQ(rentalDeleteActionLabel(AccessDecision::allow(), QStringLiteral("ремонт")),
              QStringLiteral("Удалить ремонт"));
}

TEST(RentalRowMenu, DispatchHandsOverAllRecordsOfTheRental) {
    Calls calls;
    const RentalsScreenConfig config = nextModeConfig(calls);
    RentalRecord first = item(1, 5);
    // Even an empty object is set as a contract here, and on the first record alone; the contract
    // route is expected to hand over that record, hence "contract 1".
    first.rental_contract = Json::object();
    const RentalGroup group{{first, item(2, 6)}};
    // Pairs an entry's id with the log line it must produce. Open and edit share one operation,
    // and payment_allocation passes its own id as the label. A nullptr means that nothing may run:
    // "payment" is the parent of the nested payment entries, and "unknown" matches no entry.
    const std::pair<const char*, const char*> routes[] = {{"open", "open"},
                                                          {"edit", "open"},
                                                          {"close", "close"},
                                                          {"partial_close", "partial"},
                                                          {"extend", "extend"},
                                                          {"reopen", "reopen"},
                                                          {"club_card", "card"},
                                                          {"annul", "annul"},
                                                          {"kassa_refund", "refund"},
                                                          {"kassa_receipt", "receipt"},
                                                          {"delete", "delete"},
                                                          {"payment_card", "payment Карта"},
                                                          {"payment_transfer", "payment Перевод"},
                                                          {"payment_allocation", "payment payment_allocation"},
                                                          {"contract", "contract 1"},
                                                          {"payment", nullptr},
                                                          {"unknown", nullptr}};
    for (const auto& [id, expected] : routes) {
        calls.log.clear();
        // Without this, ids left by an earlier route would be checked again for a payment or
        // contract route, which records none.
        calls.records.clear();
        dispatchRentalRowAction(config, group, QString::fromLatin1(id));
        // Handled before the comparison below, because a std::string must not be compared with a
        // null char pointer.
        if (expected == nullptr) {
            EXPECT_TRUE(calls.log.empty()) << id;
            continue;
        }
        ASSERT_EQ(calls.log.size(), 1u) << id;
        EXPECT_EQ(calls.log[0], expected) << id;
        // Where ids were recorded, both records must have arrived in the order of the group, not
        // just the one clicked or the first.
        if (!calls.records.empty()) {
            EXPECT_EQ(calls.records[0], (std::vector<std::int64_t>{1, 2})) << id;
        }
    }
}

// A control without a bound operation is not offered: each operation the
// shell does not hand over takes its entries out of the menu, the others
// stay.
TEST(RentalRowMenu, AnOperationNotHandedOverTakesItsEntriesOut) {
    struct Case {
        const char* name;
        std::function<void(RentalsScreenConfig&)> drop;
        const char* menu;
    };
    // Each menu is the first one minus what the cleared operation carried. Clearing openRental
    // takes out two entries, open and edit, while delete depends on two operations: it goes when
    // either deleteRental or deletionAccess is missing.
    const Case cases[] = {
        {"all handed over", [](RentalsScreenConfig&) {},
         "close+ partial_close+ open+ edit+ extend+ reopen- club_card+ payment+ annul+ kassa_receipt+ delete+ "
         "refresh+ "},
        {"close", [](RentalsScreenConfig& c) { c.closeRental = nullptr; },
         "partial_close+ open+ edit+ extend+ reopen- club_card+ payment+ annul+ kassa_receipt+ delete+ refresh+ "},
        {"partial close", [](RentalsScreenConfig& c) { c.partialCloseRental = nullptr; },
         "close+ open+ edit+ extend+ reopen- club_card+ payment+ annul+ kassa_receipt+ delete+ refresh+ "},
        {"open and edit", [](RentalsScreenConfig& c) { c.openRental = nullptr; },
         "close+ partial_close+ extend+ reopen- club_card+ payment+ annul+ kassa_receipt+ delete+ refresh+ "},
        {"reopen", [](RentalsScreenConfig& c) { c.reopenRental = nullptr; },
         "close+ partial_close+ open+ edit+ extend+ club_card+ payment+ annul+ kassa_receipt+ delete+ refresh+ "},
        {"club card", [](RentalsScreenConfig& c) { c.toggleClubCard = nullptr; },
         "close+ partial_close+ open+ edit+ extend+ reopen- payment+ annul+ kassa_receipt+ delete+ refresh+ "},
        {"payment", [](RentalsScreenConfig& c) { c.setPaymentMethod = nullptr; },
         "close+ partial_close+ open+ edit+ extend+ reopen- club_card+ annul+ kassa_receipt+ delete+ refresh+ "},
        {"delete", [](RentalsScreenConfig& c) { c.deleteRental = nullptr; },
         "close+ partial_close+ open+ edit+ extend+ reopen- club_card+ payment+ annul+ kassa_receipt+ refresh+ "},
        {"deletion access", [](RentalsScreenConfig& c) { c.deletionAccess = nullptr; },
         "close+ partial_close+ open+ edit+ extend+ reopen- club_card+ payment+ annul+ kassa_receipt+ refresh+ "},
        {"refresh", [](RentalsScreenConfig& c) { c.refreshFromServer = nullptr; },
         "close+ partial_close+ open+ edit+ extend+ reopen- club_card+ payment+ annul+ kassa_receipt+ delete+ "},
    };
    for (const Case& c : cases) {
        Calls calls;
        RentalsScreenConfig config = nextModeConfig(calls);
        // Brings club_card into the menu; without this right the "club card" case would have no
        // entry to lose.
        config.isSuperAdmin = true;
        c.drop(config);
        EXPECT_EQ(menuOf(buildRentalRowActions(config, {{item(1, 5), item(2, 6)}})), c.menu) << c.name;
    }
}

// The menu of a shell that hands over nothing but the list holds no entry.
TEST(RentalRowMenu, NoOperationsNoEntries) {
    RentalsScreenConfig config;
    // All three rights are granted so that the empty menu can come from the missing operations
    // alone.
    config.isSuperAdmin = config.mayReopen = config.mayChangeFinishedPayment = true;
    EXPECT_EQ(menuOf(buildRentalRowActions(config, {{item(1, 5), item(2, 6)}})), "");
    EXPECT_EQ(menuOf(buildRentalRowActions(config, closedGroup())), "");
}

TEST(RentalRowMenu, TheAllocationEntryIsAnAdministrators) {
    Calls calls;
    RentalsScreenConfig config = nextModeConfig(calls);
    const RentalGroup group{{item(1, 5)}};
    for (const bool administrator : {false, true}) {
        // This flag is separate from isSuperAdmin, which stays at its default here. It decides
        // about the allocation entry, while payment_cash is expected either way.
        config.isAdministrator = administrator;
        const std::vector<RowContextAction> actions = buildRentalRowActions(config, group);
        const RowContextAction* payment = find(actions, "payment");
        ASSERT_NE(payment, nullptr);
        const RowContextAction* allocation = find(payment->nested, "payment_allocation");
        EXPECT_EQ(allocation != nullptr, administrator);
        if (allocation != nullptr) {
            EXPECT_EQ(allocation->label, QStringLiteral("Распределить оплату…"));
        }
        EXPECT_NE(find(payment->nested, "payment_cash"), nullptr);
    }
}

TEST(RentalRowMenu, ClubCardLabelFollowsTheFirstRecord) {
    Calls calls;
    RentalsScreenConfig config = nextModeConfig(calls);
    config.isSuperAdmin = true;
    RentalRecord withCard = item(1, 5);
    withCard.has_card = true;
    // Both menus are kept in variables because find returns pointers into them, which are read
    // several lines later.
    const std::vector<RowContextAction> on = buildRentalRowActions(config, {{withCard}});
    const std::vector<RowContextAction> off = buildRentalRowActions(config, {{item(1, 5)}});
    ASSERT_NE(find(on, "club_card"), nullptr);
    ASSERT_NE(find(off, "club_card"), nullptr);
    // The label names what a click will do, not the present state: a rental with the card offers
    // to switch it off.
    EXPECT_EQ(find(on, "club_card")->label, QStringLiteral("Выключить клубную карту"));
    EXPECT_EQ(find(off, "club_card")->label, QStringLiteral("Включить клубную карту"));
}

}  // namespace
}  // namespace nurv
