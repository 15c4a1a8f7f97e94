/*
 * Checks how a pilot status is built, which kinds of work it permits and how failures are named
 * for the log. A status combines readiness, a reason text, an optional intake state and a hold
 * flag, and the three predicates read that combination rather than readiness alone. The first test
 * tables the combinations, the next two cover the initial and the rebuilt status, and the last
 * maps exceptions to short labels.
 */
#include "commands/host/readiness.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using ReadinessUnderTest = ClientPilotReadiness;
using IntakeUnderTest = OfflineGrantIntakeState;

// Derives onlineReady from readiness, the same rule the build test expects of buildPilotStatus, so
// a row cannot hold a contradictory pair. Fields not passed in keep their defaults.
ClientPilotStatus readinessTestStatus(ReadinessUnderTest readiness, std::string reason,
                                      std::optional<IntakeUnderTest> intake, bool held = false) {
    ClientPilotStatus status;
    status.readiness = readiness;
    status.reason = std::move(reason);
    status.intakeState = intake;
    status.onlineReady = readiness == ReadinessUnderTest::readyOnline || readiness == ReadinessUnderTest::drainOnly;
    status.recoveryHeld = held;
    return status;
}

TEST(ClientPilotReadinessTest, ThePredicatesOverThePublishedStatus) {
    struct Case {
        ClientPilotStatus status;
        bool newWork;
        bool closeRecovery;
        bool cashRecovery;
    };
    const std::string window = "offlineBindingIntakeWindowClosed";
    // The two ready states take new work whatever the intake is, even blocked, while drainOnly
    // takes it only with a valid intake. Recovery needs drainOnly as well: the window reason opens
    // both kinds only when the intake is drainOnly too, rental_close_recovery_only opens both with
    // a blocked intake, and cash_adjudication_recovery_only opens just the cash one. A held
    // recovery closes the window row, yet the held row with a valid intake still takes new work.
    const std::vector<Case> cases = {
        {initialClientPilotStatus(), false, false, false},
        {readinessTestStatus(ReadinessUnderTest::readyOnline, "ready", IntakeUnderTest::valid), true, false, false},
        {readinessTestStatus(ReadinessUnderTest::readyOffline, "ready", IntakeUnderTest::blocked), true, false, false},
        {readinessTestStatus(ReadinessUnderTest::detached, "contextDetached", IntakeUnderTest::valid), false, false,
         false},
        {readinessTestStatus(ReadinessUnderTest::disabled, "rental_close_recovery_only", IntakeUnderTest::valid), false,
         false, false},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, "draining", IntakeUnderTest::valid), true, false, false},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, "draining", IntakeUnderTest::drainOnly), false, false,
         false},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, "draining", std::nullopt), false, false, false},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, window, IntakeUnderTest::blocked), false, false, false},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, window, IntakeUnderTest::drainOnly), false, true, true},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, window, IntakeUnderTest::drainOnly, true), false, false,
         false},
        {readinessTestStatus(ReadinessUnderTest::readyOnline, window, IntakeUnderTest::drainOnly), true, false, false},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, "rental_close_recovery_only", IntakeUnderTest::blocked),
         false, true, true},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, "rental_close_recovery_only", IntakeUnderTest::valid, true),
         true, false, false},
        {readinessTestStatus(ReadinessUnderTest::drainOnly, "cash_adjudication_recovery_only",
                             IntakeUnderTest::blocked),
         false, false, true},
        {readinessTestStatus(ReadinessUnderTest::readyOffline, "cash_adjudication_recovery_only",
                             IntakeUnderTest::blocked),
         true, false, false},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the label is put together from the status; "none" stands for
        // an absent intake, which must not be dereferenced.
        const std::string label = std::string(enumValueName(c.status.readiness)) + " " + c.status.reason + " " +
                                  (c.status.intakeState ? std::string(enumValueName(*c.status.intakeState)) : "none") +
                                  (c.status.recoveryHeld ? " held" : "");
        EXPECT_EQ(canAcceptNewPilotWork(c.status), c.newWork) << label;
        EXPECT_EQ(allowsRentalCloseRecovery(c.status), c.closeRecovery) << label;
        EXPECT_EQ(allowsCashReviewRecovery(c.status), c.cashRecovery) << label;
    }
}

TEST(ClientPilotReadinessTest, TheInitialStatusIsDisabledWithNothingSet) {
    const ClientPilotStatus status = initialClientPilotStatus();
    EXPECT_EQ(status.readiness, ReadinessUnderTest::disabled);
    EXPECT_EQ(status.reason, "pilotDisabled");
    // One assertion covers several flags: the OR is false only if each of them is false. The next
    // line does the same for the optional fields, where a set value converts to true.
    EXPECT_FALSE(status.onlineReady || status.recoveryHeld || status.reservedFlag);
    EXPECT_FALSE(status.intakeState || status.userId || status.organizationId || status.maxBatch);
    // enumText carries the type name in front of the value, unlike enumValueName, which the labels
    // here use for the value part.
    EXPECT_EQ(enumText(ReadinessUnderTest::readyOffline), "ClientPilotReadiness.readyOffline");
}

// Wraps an exception in an exception_ptr without throwing it, so the table can hold different
// types side by side.
template <typename E, typename... Args>
std::exception_ptr readinessTestError(Args... args) {
    return std::make_exception_ptr(E(args...));
}

// The starting facts are set against the expected result: onlineReady is false, and the hold and
// reserved flags are true. A plain copy would therefore fail for readyOnline and drainOnly, and
// for both flags in every row. The point, batch size and intake must survive unchanged.
TEST(ClientPilotReadinessTest, ABuiltStatusIsOnlineExactlyWhenReadyOnlineOrDrainOnly) {
    ClientPilotStatus facts =
        readinessTestStatus(ReadinessUnderTest::readyOffline, "old", IntakeUnderTest::valid, true);
    facts.pointId = "point-7";
    facts.maxBatch = 40;
    facts.reservedFlag = true;
    struct Row {
        ReadinessUnderTest readiness;
        bool online;
    };
    for (const Row& row : {Row{ReadinessUnderTest::disabled, false}, Row{ReadinessUnderTest::readyOnline, true},
                           Row{ReadinessUnderTest::readyOffline, false}, Row{ReadinessUnderTest::drainOnly, true},
                           Row{ReadinessUnderTest::detached, false}}) {
        SCOPED_TRACE(std::string(enumValueName(row.readiness)));
        const ClientPilotStatus built = buildPilotStatus(facts, row.readiness, "why");
        EXPECT_EQ(built.readiness, row.readiness);
        EXPECT_EQ(built.reason, "why");
        EXPECT_EQ(built.onlineReady, row.online);
        EXPECT_FALSE(built.recoveryHeld);
        EXPECT_FALSE(built.reservedFlag);
        EXPECT_EQ(built.pointId, "point-7");
        EXPECT_EQ(built.maxBatch, 40);
        EXPECT_EQ(built.intakeState, IntakeUnderTest::valid);
    }
}

TEST(ClientPilotReadinessTest, FailuresAreClassifiedForTheDiagnosticsLog) {
    struct Case {
        std::exception_ptr error;
        std::string expected;
    };
    // Three exception types get a prefix in front of their code; the secure high-water exception
    // has a code too but still ends as "other". The busy test looks for particular texts, so
    // "Database is LOCKED" matches while "database is busy" does not. A binding exception with the
    // code sqlite_locked gives sqlite_busy, not binding:sqlite_locked. A thrown int and a null
    // pointer must be survived and also give "other".
    const std::vector<Case> cases = {
        {readinessTestError<NurvV3ClientPilotRuntimeBindingException>(std::string("runtime_binding_keys_invalid")),
         "binding:runtime_binding_keys_invalid"},
        {readinessTestError<NurvV3ClientPilotMutationException>(std::string("runtime_read_unavailable"),
                                                                std::string("Unavailable.")),
         "mutation:runtime_read_unavailable"},
        {readinessTestError<NurvV3PilotDatabaseException>(std::string("schema_invalid"), std::string("Bad schema.")),
         "pilot_database:schema_invalid"},
        // A busy database wins over the type, in any case of the text.
        {readinessTestError<NurvV3PilotDatabaseException>(std::string("write_failed"),
                                                          std::string("SQLITE_BUSY while writing")),
         "sqlite_busy"},
        {readinessTestError<StateError>(std::string("step failed: Database is LOCKED")), "sqlite_busy"},
        {readinessTestError<NurvV3ClientPilotRuntimeBindingException>(std::string("sqlite_locked")), "sqlite_busy"},
        {readinessTestError<NurvV3ClientPilotSecureHighWaterException>(std::string("secure_high_water_state_invalid")),
         "other"},
        {readinessTestError<StateError>(std::string("database is busy")), "other"},
        {std::make_exception_ptr(42), "other"},
        {nullptr, "other"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyPilotFailure(c.error), c.expected) << c.expected;
    }
}

}  // namespace
}  // namespace nurv
