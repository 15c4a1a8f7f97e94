/*
 * Checks which client-family payloads, profile consent envelopes and consent evidence are
 * accepted, and the exact text given for those that are refused. Valid documents come from JSON
 * fixtures, and most cases change one of them slightly and compare the outcome as a string. Each
 * test reads its fixture afresh, so no edit carries over from one test to another.
 */
#include "commands/contracts/client_contracts.h"
#include "commands/envelope/command_envelope.h"

#include "command_fixtures.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

ClientContractSettings clientTestSettings() {
    ClientContractSettings settings;
    // Two characters 32 times make 64, the length of a SHA-256 digest in hex. The
    // consent.record.v2 fixture is accepted with this digest in the settings and refused without
    // it.
    for (int i = 0; i < 32; ++i) settings.clubCardConsentTextSha256 += "ef";
    return settings;
}

// Turns only ContractFormatError into text. Another exception type leaves the helper and
// GoogleTest reports it as a failure, so an unexpected error cannot pass for a refusal.
std::string clientTestRefusal(const std::function<void()>& check) {
    try {
        check();
    } catch (const ContractFormatError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(ClientContractsTest, EachContractAcceptsItsFixtureAndGivesEachRefusal) {
    const Json fixture = testing::readCommandFixture("contracts/client_contracts.json");
    const ClientContractSettings settings = clientTestSettings();
    const Json& contracts = fixture.at("contracts");
    // The loop below visits only what the fixture holds, so a dropped contract would go unnoticed
    // without this count. ASSERT stops the test here on a mismatch.
    ASSERT_EQ(contracts.size(), 8u);
    for (auto it = contracts.begin(); it != contracts.end(); ++it) {
        const auto dependencies = it.value().at("dependencies").get<std::vector<std::string>>();
        EXPECT_EQ(clientTestRefusal(
                      [&] { validateClientFamilyPayload(it.key(), it.value().at("payload"), dependencies, settings); }),
                  "accepted")
            << it.key();
    }
    for (const Json& row : fixture.at("cases")) {
        const std::string contract = row.at("contract").get<std::string>();
        const Json& base = contracts.at(contract);
        // The edits apply to a payload that the loop above expects to be accepted, which ties the
        // refusal to the edit. The dependencies stay those of the base contract.
        const Json payload = testing::applyFixtureEdits(base.at("payload"), row);
        const auto dependencies = base.at("dependencies").get<std::vector<std::string>>();
        EXPECT_EQ(clientTestRefusal([&] { validateClientFamilyPayload(contract, payload, dependencies, settings); }),
                  row.at("message").get<std::string>())
            << contract << ": " << row.at("case");
    }
    // The empty payload still gets the message about the contract, so the name must be judged
    // before the payload's shape.
    EXPECT_EQ(clientTestRefusal([&] { validateClientFamilyPayload("rental.close.v3", Json::object(), {}, settings); }),
              "unsupported frozen NURV v3 contract");
}

TEST(ClientContractsTest, CardConsentWithoutABuildDigestIsNeverTheFrozenValue) {
    const Json fixture = testing::readCommandFixture("contracts/client_contracts.json");
    const Json payload = fixture.at("contracts").at("consent.record.v2").at("payload");
    EXPECT_EQ(clientTestRefusal([&] { validateClientFamilyPayload("consent.record.v2", payload, {}, {}); }),
              "consent_text_sha256 is not the frozen value");
    // Equality with settings that were never filled in must not count as a match, so a payload
    // without digest text is refused as well.
    Json empty = payload;
    empty["consent_text_sha256"] = "";
    EXPECT_EQ(clientTestRefusal([&] { validateClientFamilyPayload("consent.record.v2", empty, {}, {}); }),
              "consent_text_sha256 is not the frozen value");
}

Json clientTestProfileConsentCommand() {
    const Json fixture = testing::readCommandFixture("contracts/client_contracts.json");
    Json command = testing::readCommandFixture("envelope/rental_close_command.json");
    // Contract, payload and dependencies are replaced together so that they belong to one
    // contract; the other envelope fields stay as in the rental fixture.
    command["contract"] = "consent.record.v3";
    command["payload"] = fixture.at("contracts").at("consent.record.v3").at("payload");
    command["dependencies"] = fixture.at("contracts").at("consent.record.v3").at("dependencies");
    command["expected_revision"] = 1;
    return command;
}

TEST(ClientContractsTest, ProfileConsentEnvelopeNeedsARevisionAndAConfirmationWithin300Seconds) {
    struct Row {
        const char* occurredAt;
        std::int64_t revision;
        const char* result;
    };
    // The window includes both ends: 10:05:00 and 09:55:00 lie 300 seconds either side of 10:00:00
    // and pass, while one microsecond further is refused. The last row sits at the centre, so only
    // its revision 0 can cause the refusal.
    const Row rows[] = {
        {"2025-03-01T10:05:00Z", 1, "accepted"},
        {"2025-03-01T09:55:00Z", 1, "accepted"},
        {"2025-03-01T10:05:00.000001Z", 1, "profile consent revision or occurrence is invalid"},
        {"2025-03-01T09:54:59.999999Z", 1, "profile consent revision or occurrence is invalid"},
        {"2025-03-01T10:00:00Z", 0, "profile consent revision or occurrence is invalid"},
    };
    for (const Row& row : rows) {
        Json command = clientTestProfileConsentCommand();
        command["occurred_at"] = row.occurredAt;
        command["expected_revision"] = row.revision;
        EXPECT_EQ(clientTestRefusal([&] { static_cast<void>(parseCommandEnvelope(command)); }), row.result)
            << row.occurredAt;
    }
}

TEST(ClientContractsTest, ProfileConsentEvidence) {
    const Json base = testing::readCommandFixture("contracts/profile_consent_evidence.json");
    const std::string id = base.at("id").get<std::string>();
    // The expected id comes from the unedited document, so a row that changes the payload's id
    // makes the two disagree.
    const auto refusal = [&](const Json& payload, std::int64_t revision = 1) {
        return clientTestRefusal([&] { static_cast<void>(readProfileConsentEvidence(payload, id, revision)); });
    };
    EXPECT_EQ(refusal(base), "accepted");
    EXPECT_EQ(readProfileConsentEvidence(base, id, 1).payload, base);
    struct Row {
        const char* key;
        Json value;
        const char* result;
    };
    // 13:00:00+03:00 is the same instant as 10:00:00Z and is still refused: the offset has to be
    // written as UTC, not merely convert to it.
    const Row rows[] = {
        {"confirmed_at", "2025-03-01T13:00:00+03:00", "Profile evidence requires explicit UTC time"},
        {"confirmed_at", "2025-02-30T10:00:00Z", "Invalid profile evidence calendar date"},
        {"applied_at", "2025-03-01T10:05:00.499999Z", "Invalid profile consent evidence time order"},
        {"occurred_at", "2025-03-01T10:05:00.000001Z", "Invalid profile consent evidence time order"},
        {"received_at", "2025-03-01T09:54:59.999999Z", "Invalid profile consent evidence time order"},
        {"evidence_quality", "self_declared", "Invalid profile consent evidence identity"},
        {"id", "00000000-0000-4000-8000-000000000071", "Invalid profile consent evidence identity"},
        {"consent_version", std::string(65, 'v'), "Invalid profile consent evidence identity"},
        {"extra", 1, "Invalid profile consent evidence shape"},
    };
    for (const Row& row : rows) {
        Json payload = base;
        // Assigning by key replaces an existing field but inserts an unknown one, which is how the
        // "extra" row breaks the shape.
        payload[row.key] = row.value;
        EXPECT_EQ(refusal(payload), row.result) << row.key;
    }
    // The payload is untouched here; asking for revision 2 instead of 1 is enough for a refusal.
    EXPECT_EQ(refusal(base, 2), "Invalid profile consent evidence shape");
}

}  // namespace
}  // namespace nurv
