// The register entries of the repairs list's row menu: the check whether a
// repair's point has its register (before and after the bindings load, by
// the accessible point of the repair's point name), which entries a repair
// shows and enables, and what each chosen entry starts.

#include "fake_repair_shell.h"
#include "repairs/screens/actions/repair_money_actions.h"
#include "repairs/screens/list/repair_row_actions.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// Tests the register entries in two layers. The fixture tests run repairPointHasRegister and
// reprintRepairReceipt against the fake shell: its fields registerLoaded, accessiblePoints and
// registerPoints are the input, and pointLookups and calls record what was asked of it. The plain
// tests need no shell: registerConfig builds a list config whose callbacks write repair ids into
// an EntryCalls, and buildRepairRowActions and dispatchRepairRowAction run over that config. There
// the register check is a constant, so a fault in the look-up does not disturb the tests of the
// menu.
constexpr const char* kCentre = "6a000000-0000-4000-8000-000000000001";
constexpr const char* kRiver = "6a000000-0000-4000-8000-000000000002";

class RepairRegisterCheckTest : public RepairActionsTest {
protected:
    // The server id is left unset here, so a test that needs one has to add it; the check gets a
    // point name and nothing else about the point.
    RepairRecord repairAt(const std::string& pointName) {
        RepairRecord repair;
        repair.id = 7;
        repair.point_name = pointName;
        return repair;
    }
};

TEST_F(RepairRegisterCheckTest, ThePointsRegisterByTheLoadedBindings) {
    struct Case {
        const char* name;
        bool loaded;
        const char* pointName;  // the repair's point
        bool expected;
    };
    const Case cases[] = {
        {"not loaded: every point counts", false, "Склад", true},
        {"not loaded, no point name", false, "", true},
        {"the point's register is bound", true, "Центр", true},
        {"the point has no register", true, "Набережная", false},
        {"no accessible point of that name", true, "Склад", false},
    };
    for (const Case& c : cases) {
        // Runs again for each case, besides the framework's own call, because the look-ups are
        // expected per case. If the count carried over, the fourth case would see 2 where 1 is
        // expected.
        SetUp();
        registerLoaded = c.loaded;
        // Both points are accessible but only kCentre is bound below. «Набережная» therefore finds
        // its point and fails for want of a register, while «Склад» fails one step earlier, for
        // want of a point.
        accessiblePoints = {{"Центр", RentalPoint{1, "Центр", std::string(kCentre)}},
                            {"Набережная", RentalPoint{2, "Набережная", std::string(kRiver)}}};
        registerPoints = {kCentre};
        const std::function<bool(const RepairRecord&)> check = repairPointHasRegister(this);
        EXPECT_EQ(check(repairAt(c.pointName)), c.expected) << c.name;
        // Before the bindings load the answer is true without a look-up. Once they are loaded one
        // look-up is made, even for a name that leads to no point.
        EXPECT_EQ(pointLookups, c.loaded ? 1 : 0) << c.name;
    }
}

TEST_F(RepairRegisterCheckTest, EachPointNameIsLookedUpOncePerCheck) {
    registerLoaded = true;
    accessiblePoints = {{"Центр", RentalPoint{1, "Центр", std::string(kCentre)}}};
    registerPoints = {kCentre};
    // The remembered answers belong to this one check object, so it is kept for the whole
    // sequence.
    const std::function<bool(const RepairRecord&)> check = repairPointHasRegister(this);
    EXPECT_TRUE(check(repairAt("Центр")));
    // The same name in another case and with blanks: the first answer.
    EXPECT_TRUE(check(repairAt("  ЦЕНТР ")));
    // A refusal is remembered as well: the second question about «Набережная» adds no look-up,
    // which leaves one for «Центр» and one for this name.
    EXPECT_FALSE(check(repairAt("Набережная")));
    EXPECT_FALSE(check(repairAt("Набережная")));
    EXPECT_EQ(pointLookups, 2);
    // A later check asks again: a new binding is seen.
    registerPoints.clear();
    // The name still leads to its point, but no register is bound any more, so the answer turns
    // false; the new check has nothing remembered and makes the third look-up.
    EXPECT_FALSE(repairPointHasRegister(this)(repairAt("Центр")));
    EXPECT_EQ(pointLookups, 3);
}

TEST_F(RepairRegisterCheckTest, TheReprintAsksForTheRepairsServerId) {
    RepairRecord repair = repairAt("Центр");
    // The blanks around the id must not reach the request.
    repair.local_repair_id = std::string(" 6a000000-0000-4000-8000-0000000000aa ");
    runTask(reprintRepairReceipt(this, repair));
    // Without a server id the request still goes out, with nothing after the last colon; the local
    // number 7 does not take its place.
    repair.local_repair_id.reset();
    runTask(reprintRepairReceipt(this, repair));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"receipt:repair:6a000000-0000-4000-8000-0000000000aa", "receipt:repair:"}));
}

// --- the entries ---

struct EntryCalls {
    // Ids as text in the order the callbacks ran, so an operation started twice shows as a
    // repeated id.
    std::vector<std::string> refunds;
    std::vector<std::string> reprints;
};

// The callbacks hold calls by reference, so the EntryCalls has to outlive the config.
RepairsListConfig registerConfig(EntryCalls& calls, bool registerHere) {
    RepairsListConfig config;
    config.refresh = [] {};
    config.registerAtPoint = [registerHere](const RepairRecord&) { return registerHere; };
    config.refundThroughRegister = [&calls](const RepairRecord& repair) {
        calls.refunds.push_back(std::to_string(repair.id));
    };
    config.reprintReceipt = [&calls](const RepairRecord& repair) {
        calls.reprints.push_back(std::to_string(repair.id));
    };
    return config;
}

// id -> enabled, for the register entries only.
std::map<std::string, bool> registerEntries(const RepairsListConfig& config, const RepairRecord& repair) {
    std::map<std::string, bool> out;
    for (const RowContextAction& action : buildRepairRowActions(config, repair)) {
        // Other entries of the menu are left out, so the expected maps depend on the register
        // entries alone.
        if (action.id.startsWith(QLatin1String("kassa_"))) out[action.id.toStdString()] = action.enabled;
    }
    return out;
}

TEST(RepairRegisterEntries, ShownByStatusRegisterAndOperations) {
    struct Case {
        const char* name;
        const char* status;
        bool registerHere;
        bool busy;
        bool operations;  // the refund and reprint operations exist
        std::map<std::string, bool> expected;
    };
    const Case cases[] = {
        {"cancelled at a register point",
         "cancelled",
         true,
         false,
         true,
         {{"kassa_refund", true}, {"kassa_receipt", true}}},
        {"cancelled spelt canceled",
         " Canceled ",
         true,
         false,
         true,
         {{"kassa_refund", true}, {"kassa_receipt", true}}},
        {"issued: the reprint only", "issued", true, false, true, {{"kassa_receipt", true}}},
        {"open: the reprint only", "in_progress", true, false, true, {{"kassa_receipt", true}}},
        {"no register at the point", "cancelled", false, false, true, {}},
        {"busy: shown, disabled", "cancelled", true, true, true, {{"kassa_refund", false}, {"kassa_receipt", false}}},
        {"no operations (legacy data)", "cancelled", true, false, false, {}},
    };
    for (const Case& c : cases) {
        EntryCalls calls;
        RepairsListConfig config = registerConfig(calls, c.registerHere);
        config.busy = c.busy;
        // Empty callbacks mean the operations do not exist: the status and the register would
        // allow both entries, yet neither is shown.
        if (!c.operations) {
            config.refundThroughRegister = nullptr;
            config.reprintReceipt = nullptr;
        }
        RepairRecord repair;
        repair.id = 4;
        // Case, outer blanks and the spelling with one l make no difference to the status.
        repair.status = c.status;
        EXPECT_EQ(registerEntries(config, repair), c.expected) << c.name;
    }
}

TEST(RepairRegisterEntries, ChosenEntriesStartTheirOperationWithTheRepair) {
    EntryCalls calls;
    RepairsListConfig config = registerConfig(calls, true);
    RepairRecord cancelled;
    cancelled.id = 11;
    cancelled.status = "cancelled";
    RepairRecord issued;
    issued.id = 12;
    issued.status = "issued";
    dispatchRepairRowAction(config, cancelled, QStringLiteral("kassa_refund"));
    dispatchRepairRowAction(config, cancelled, QStringLiteral("kassa_receipt"));
    // An entry the repair does not offer starts nothing.
    dispatchRepairRowAction(config, issued, QStringLiteral("kassa_refund"));
    // An issued repair does offer the reprint, which adds "12" after "11".
    dispatchRepairRowAction(config, issued, QStringLiteral("kassa_receipt"));
    config.busy = true;
    dispatchRepairRowAction(config, cancelled, QStringLiteral("kassa_refund"));
    // One "11" only: the issued repair has no refund entry, and the busy list refuses the entry it
    // shows disabled.
    EXPECT_EQ(calls.refunds, std::vector<std::string>{"11"});
    EXPECT_EQ(calls.reprints, (std::vector<std::string>{"11", "12"}));

    // The hints of the entries.
    config.busy = false;
    std::map<std::string, QString> hints;
    for (const RowContextAction& action : buildRepairRowActions(config, cancelled))
        hints[action.id.toStdString()] = action.hint;
    // at() throws when the entry is absent, so a missing entry is not mistaken for an empty hint.
    EXPECT_EQ(hints.at("kassa_refund"),
              QStringLiteral("Оплату, принятую через кассу NURV, вернуть клиенту: картой через терминал или наличными "
                             "с чеком возврата."));
    EXPECT_EQ(hints.at("kassa_receipt"), QStringLiteral("Если чек по оплате или возврату через кассу не пробился."));
}

}  // namespace
}  // namespace nurv::testing
