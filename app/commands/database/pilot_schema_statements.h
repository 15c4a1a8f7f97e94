#pragma once
// The statements of the pilot database's current schema (version 13). The
// tables, indexes and triggers and their abort texts are the file format;
// several statements are compared by their text at every open, so each is
// written once here and both the creation and the checks use it.

#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr int kPilotSchemaVersion = 13;

// A named schema object and the statement that creates it.
struct PilotSchemaObject {
    std::string name;
    std::string sql;
};
using PilotSchemaObjects = std::vector<PilotSchemaObject>;

// The ten profile consent objects in their order: the three tables, the
// index, then the update and delete triggers of each table. Created with
// IF NOT EXISTS.
const PilotSchemaObjects& profileConsentSchemaStatements();

// The two rental tables (bike reservations with its index, return
// overlays with its index and two triggers).
const PilotSchemaObjects& rentalBikeReservationStatements();
const PilotSchemaObjects& rentalCloseReturnOverlayStatements();

// Each cash table's four statements: table, update guard, delete guard,
// insert guard.
const PilotSchemaObjects& cashPayoutIntentStatements();
const PilotSchemaObjects& cashPayoutPermitCacheStatements();
const PilotSchemaObjects& cashObservationOutboxStatements();

// The objects each upgrade step of versions 3 to 6 adds, in their order;
// the creation makes them too.
const PilotSchemaObjects& directoryScopeStatements();        // 3 -> 4
const PilotSchemaObjects& directoryPublicationStatements();  // 4 -> 5
const PilotSchemaObjects& mutationBaselineStatements();      // 5 -> 6

// Objects of the command tables that the upgrades also make.
const std::string& runtimeMutationAuditTableStatement();
const std::string& commandsDeliveryOrderIndexStatement();
const std::string& commandsClaimIndexStatement();
const std::string& deliverySequenceStateTableStatement();
const PilotSchemaObjects& deliverySequenceStateTriggerStatements();  // insert, update, delete
const PilotSchemaObjects& deliveryOrderTriggerStatements();          // insert, update
const std::string& commandsAttentionTerminalTriggerStatement();

// The append-only triggers of a table ("_no_update", then "_no_delete").
PilotSchemaObjects appendOnlyTriggerStatements(const std::string& table);

// Every statement of the creation step, in its order (the marker row is
// written after them).
std::vector<std::string> pilotSchemaCreationStatements();

}  // namespace nurv
