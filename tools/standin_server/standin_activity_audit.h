#pragma once
// The stand-in's activity audit: every business operation it carries out is
// written down with who did it, where and when, under the words staff read
// («Закрытие проката»). The control centre's activity journal pages through
// these entries and its employee statistics count them per employee.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "standin_operation_support.h"

#include <string>

namespace nurv::standin {

class StandinState;

// The words staff read for an operation kind; empty for a kind that has
// none.
std::string standinOperationLabel(const std::string& kind);

// Appends the carried-out operation to the audit (the oldest entries go
// beyond a bound).
void recordStandinActivity(StandinState& state, const std::string& kind, const std::string& operationId,
                           const Json& payload, const OperationActor& actor, Instant now);

// Appends a pushed change of a record (a cash row, a planned shift, a
// client...) as the operation staff did: `existed` tells a change from a
// new record. A line of a record that is journalled with the record
// (a booking's bike) is left out.
void recordStandinPushedActivity(StandinState& state, const std::string& type, const std::string& id,
                                 const Json& payload, const std::string& operation, bool existed,
                                 const OperationActor& actor, Instant now);

// Appends an operation done through a path of its own (a partner payout, a
// penalty, a publication of settings or of a catalogue, a deletion or an
// annulment) by the caller's account; the payload's "object", when given,
// names what it worked on.
void recordStandinCallActivity(StandinState& state, const std::string& kind, const std::string& operationId,
                               const Json& payload, const Json& account, Instant now);

// One page of the journal for the query of GET /api/activity-audit
// (from_date, to_date, search, point_id, actor_user_id, limit, offset,
// include_filters), newest first, in the server's answer shape.
struct ActivityJournalQuery {
    std::string from;
    std::string to;
    std::string search;
    std::string pointId;
    std::string actorUserId;
    std::size_t limit = 50;
    std::size_t offset = 0;
    bool includeFilters = false;
};
Json standinActivityJournalPage(const StandinState& state, const ActivityJournalQuery& query);

// Each employee's figures over the last `days` days before `now`, in the
// answer shape of GET /api/activity-audit/employee-stats.
Json standinEmployeeControlStats(const StandinState& state, int days, Instant now);

}  // namespace nurv::standin
