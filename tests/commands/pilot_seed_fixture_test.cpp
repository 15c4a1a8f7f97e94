/*
 * Fills one pilot database file through the seed helper, then reads it back through a second
 * ClientPilotDatabase, through plain SQL lookups and through the offline grant reader. The digest
 * returned for the first command links the steps: the receipt is built with it, and the stored
 * envelope must hash to it again.
 */
#include "pilot_seed_fixture.h"
#include "commands/database/offline_grant_secrets.h"
#include "commands/envelope/command_envelope.h"
#include "core/crypto/digests.h"
#include "proofs/close_proof_fixture.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

using testing::pilotTestUuid;

// The secret is taken by value, so the coroutine frame owns it. The target is a raw pointer and
// must outlive the task.
QCoro::Task<void> seedTestKeepSecret(std::string* seen, std::string secret) {
    *seen = std::move(secret);
    co_return;
}

class PilotSeedFixtureTest : public testing::PilotSeedTest {};

// Everything the seed writes passes the checks a new open runs, and the
// stored forms are the ones the pipeline itself reads.
TEST_F(PilotSeedFixtureTest, SeededFilePassesTheOpenChecksAndReadsBack) {
    testing::SeedCommand first{pilotTestUuid(1), 1};
    const std::string digest = seed->command(first);
    testing::SeedCommand second{pilotTestUuid(2), 2};
    second.dependencies = {pilotTestUuid(1)};
    // An explicit delivery order of 5 moves the device's next free order to 6, which the sequence
    // state lookup below expects.
    second.deliveryOrder = 5;
    seed->command(second);
    seed->receipt(testing::seedReceipt(pilotTestUuid(1), digest, 1, "conflict", true));

    const testing::CloseProofCase close = testing::closeProofCase(testing::CloseProofKind::noDeposit);
    testing::SeedCommand closeRow{testing::kCloseProofOperation, 17};
    closeRow.organizationId = testing::kCloseProofOrganization;
    closeRow.deviceId = testing::kCloseProofDevice;
    EXPECT_EQ(seed->commandWithEnvelope(closeRow, close.command), close.envelopeSha256);
    seed->shadow(testing::kCloseProofOrganization, "rentals", testing::kCloseProofRental,
                 testing::kCloseProofOperation);
    seed->closeOverlays(testing::kCloseProofOperation);
    seed->cursor(testing::kCloseProofOrganization, testing::kCloseProofFeedDevice, 906, 906, 900, 900);
    seed->stagedRows(testing::closeProofStagedRows(close.receipt, testing::kCloseProofFeedDevice));

    ClientPilotDatabase reopened(optionsFor(file));
    EXPECT_NO_THROW(testing::runTask(reopened.openClientPilotDatabaseShared()));

    const std::string stored = testing::pilotCommandColumn(file, pilotTestUuid(1), "envelope_json");
    // Hashing the stored text and hashing the envelope parsed from it must give the same digest,
    // so the column has to hold exactly the text form that commandEnvelopeSha256 hashes.
    EXPECT_EQ(sha256HexOfText(stored), digest);
    EXPECT_EQ(commandEnvelopeSha256(parseCommandEnvelope(Json::parse(stored))), digest);
    EXPECT_EQ(testing::pilotValue(file, "SELECT next_order FROM nurv_v3_delivery_sequence_state WHERE device_id = '" +
                                            std::string(testing::kPilotDevice) + "'"),
              "6");
    EXPECT_EQ(testing::pilotValue(file, "SELECT count(*) FROM nurv_v3_rental_close_return_overlays"), "4");
    EXPECT_EQ(testing::pilotValue(file, "SELECT count(*) FROM nurv_v3_change_staging"), "6");
    EXPECT_EQ(testing::pilotValue(file, "SELECT status FROM nurv_v3_receipt_events"), "conflict");

    std::string secret;
    auto keep = [&secret](std::string value) { return seedTestKeepSecret(&secret, std::move(value)); };
    testing::runTask(withOfflineGrantSecret(holder.get(), keep, testing::kPilotGrant));
    EXPECT_EQ(secret, testing::kSeedGrantSecret);
    // SQLite's instr returns 0 when the substring is absent, so the protected column must not
    // contain the readable text 'seed'.
    EXPECT_EQ(testing::pilotValue(file, "SELECT instr(protected_secret, 'seed') FROM nurv_v3_offline_grants"), "0");
}

}  // namespace
}  // namespace nurv
