/*
 * Supplies the payloads from which the package fixtures build their envelopes. Each call returns a
 * fresh Json value, so a test can change its copy without touching another's; the texts are fixed,
 * which keeps the digests over them the same from run to run.
 */
#pragma once
// A valid rule snapshot payload in normal form and one rule of it, for the
// tests to change member by member.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <string>

namespace nurv::testing {

// An ISO-8601 text the tests write as they like.
inline Instant ruleTime(const char* text) { return *Instant::parseIso8601(text); }

// The id and the effect are parameters, so a test can put several distinct rules into one
// snapshot. Empty lists and null dates are written out, not left out.
inline Json sampleRulePayload(const std::string& id = "rental.close.deny", const std::string& effect = "deny") {
    return Json{{"id", id},
                {"title", "Закрытие проката"},
                {"description", "Закрывать прокат может администратор."},
                {"domain", "rental"},
                {"action", "rental.close"},
                {"priority", 10},
                {"effect", effect},
                {"condition",
                 {{"roles", Json::array({"employee"})},
                  {"statuses", Json::array()},
                  {"point_ids", Json::array()},
                  {"required_permissions", Json::array()}}},
                {"enabled", true},
                {"valid_from", nullptr},
                {"valid_until", nullptr},
                {"knowledge_article_ids", Json::array()}};
}

inline Json sampleSnapshotPayload() {
    // The times must stay in order: published, effective an hour later, stale after seven days
    // more and expired after another seven. Revision 3 follows 2; rulePayloadOfRevision replaces
    // the id and both revisions.
    return Json{{"snapshot_id", "0f8e4a52-6d1b-4c3e-9a7f-2b5c8d9e0a11"},
                {"ruleset_revision", 3},
                {"schema_version", 1},
                {"evaluator_min_version", 1},
                {"evaluator_max_version", 1},
                {"published_at", "2025-03-01T09:00:00.000Z"},
                {"effective_at", "2025-03-01T10:00:00.000Z"},
                {"stale_at", "2025-03-08T10:00:00.000Z"},
                {"expires_at", "2025-03-15T10:00:00.000Z"},
                {"previous_revision", 2},
                {"rollback_of", nullptr},
                {"author_id", "anna"},
                {"reviewer_id", "boris"},
                {"reason", "Правила закрытия прокатов"},
                {"rules", Json::array({sampleRulePayload()})}};
}

}  // namespace nurv::testing
