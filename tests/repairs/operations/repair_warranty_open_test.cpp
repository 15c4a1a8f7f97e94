/*
 * Opens warranty claims on an issued and paid repair, and checks the new repair row, the outbox
 * event and the refusals. seedSource stores the source repair at revision 4, and open builds
 * inputs that name it together with the id of the claim to be created. The source must come out of
 * the command untouched, while a refused command must leave the whole database so, which refusalOf
 * checks.
 */
#include "repairs/operations/warranty/repair_warranty_open.h"
#include "core/errors/errors_revision.h"
#include "repair_fixture.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// The claim is a repair of its own, so besides the operation id it needs a new repair id,
// different from the source's.
constexpr const char* kWarrantyOperation = "9a000000-0000-4000-8000-0000000000e1";
constexpr const char* kWarrantyRepair = "9b000000-0000-4000-8000-0000000000e2";

// An issued repair of 1000, paid in full.
class RepairWarrantyOpenTest : public RepairDatabaseTest {
protected:
    // The defaults meet the conditions for a claim, so a test breaks one by passing only the keys
    // it changes. The bike name is padded to show that the claim gets it trimmed.
    void seedSource(const Json& changes = Json::object()) {
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", "issued"},
                                     {"point_id", kRepairPoint},
                                     {"client_id", kRepairClient},
                                     {"bike_description", " Stels 900 "},
                                     {"total_amount", 1000},
                                     {"paid_amount", 1000},
                                     {"payment_status", "paid"}});
        for (const auto& [key, value] : changes.items()) payload[key] = value;
        seedRow("repairs", kRepairId, payload, 4);
    }
    // Revision 4 matches seedSource. Master and operator are the same employee, which the outbox
    // query relies on when it compares their ids.
    RepairWarrantyOpenInputs open(const std::string& description = "Снова скрипит каретка") const {
        RepairWarrantyOpenInputs inputs;
        inputs.master = master;
        inputs.operationId = kWarrantyOperation;
        inputs.operatorEmployee = master;
        inputs.point = point;
        inputs.description = description;
        inputs.newRepairId = kWarrantyRepair;
        inputs.source.local_repair_id = kRepairId;
        inputs.source.revision = 4;
        return inputs;
    }
    std::string refusalOf(const RepairWarrantyOpenInputs& inputs) {
        const std::string before = dump();
        std::string error = "<no error>";
        try {
            buildRepairWarrantyOpenCommand(*store, inputs);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(dump(), before) << error;
        return error;
    }
};

TEST_F(RepairWarrantyOpenTest, TheClaimIsANewFreeRepairAndTheSourceStays) {
    seedSource();
    // Kept as text, so that a change to any field of the source, its revision included, shows up
    // in the later comparison.
    const std::string source = payloadOf("repairs", kRepairId).dump();
    buildRepairWarrantyOpenCommand(*store, open());
    const Json claim = payloadOf("repairs", kWarrantyRepair);
    EXPECT_EQ(claim.at("status"), "in_progress");
    EXPECT_EQ(claim.at("client_id"), kRepairClient);
    EXPECT_EQ(claim.at("bike_description"), "Stels 900");
    EXPECT_EQ(claim.at("warranty_source_repair_id"), kRepairId);
    // The claim records which revision of the source it was opened from.
    EXPECT_EQ(claim.at("warranty_source_revision"), 4);
    // The source cost 1000, but the claim starts at zero and unpaid; neither the price nor the
    // payment status is carried over.
    EXPECT_EQ(claim.at("total_amount"), 0.0);
    EXPECT_EQ(claim.at("payment_status"), "unpaid");
    EXPECT_EQ(payloadOf("repairs", kRepairId).dump(), source);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.kind'), json_extract(payload_json, "
                            "'$.employee_id') = json_extract(payload_json, '$.master_id') FROM "
                            "next_outbox_events"),
              "repair_warranty_open|1");
    // A second claim while this one is open.
    RepairWarrantyOpenInputs second = open();
    // With new ids the second claim is neither a replay nor a clash of repair ids, so the claim
    // that is still open must be the reason for refusal.
    second.operationId = "9a000000-0000-4000-8000-0000000000e3";
    second.newRepairId = "9b000000-0000-4000-8000-0000000000e4";
    EXPECT_EQ(refusalOf(second), "По этому ремонту уже открыто гарантийное обращение.");
}

TEST_F(RepairWarrantyOpenTest, Refusals) {
    const std::string unpaid = "Гарантия возможна только по выданному и полностью оплаченному ремонту.";
    // The first row is paid in full on paper, 0 of 0, yet a repair that cost nothing earns no
    // warranty. 900 of 1000 is refused although the stored payment status still says paid, so the
    // amounts count too. The last row uses the client's id merely as a point that differs from the
    // repair's.
    const std::pair<Json, std::string> stored[] = {
        {{{"total_amount", 0}, {"paid_amount", 0}}, unpaid},
        {{{"paid_amount", 900}}, unpaid},
        {{{"status", "in_progress"}}, unpaid},
        {{{"warranty_source_repair_id", kRepairOperation}},
         "По гарантийному ремонту нельзя открыть ещё одну гарантию."},
        {{{"client_id", ""}}, "У исходного ремонта нет клиента: гарантию открыть нельзя."},
        {{{"point_id", kRepairClient}}, "Гарантию открывают на точке исходного ремонта."},
    };
    for (const auto& [changes, message] : stored) {
        // Starts from the full defaults again, so the changes of one row do not carry over into
        // the next.
        seedSource(changes);
        EXPECT_EQ(refusalOf(open()), message) << changes.dump();
    }
    seedSource();
    RepairWarrantyOpenInputs stale = open();
    // One behind the stored 4, which the expected conflict names in the order expected, actual.
    stale.source.revision = 3;
    EXPECT_EQ(refusalOf(stale), RepairRevisionConflict(3, 4).what());
    RepairWarrantyOpenInputs self = open();
    self.newRepairId = kRepairId;
    EXPECT_EQ(refusalOf(self), "A warranty repair cannot reference itself.");
    // The limit is 20000 characters; the last line of the test shows that exactly 20000 pass, with
    // the operation id that the refusals above did not use up.
    EXPECT_EQ(refusalOf(open(std::string(20001, 'a'))), "Описание гарантийного обращения слишком длинное.");
    EXPECT_EQ(refusalOf(open("   ")), "Опишите причину гарантийного обращения.");
    EXPECT_NO_THROW(buildRepairWarrantyOpenCommand(*store, open(std::string(20000, 'a'))));
}

}  // namespace
}  // namespace nurv::testing
