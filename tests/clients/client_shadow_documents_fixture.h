/*
 * Builds JSON documents and projection fragments for tests of the client shadow read. The two
 * document functions take the organization, so a test can make them agree or differ. The
 * projection functions return only a fragment, which a test places in a read model whose
 * projection fields start as null. Each call builds a new value, so an edit in one test can't
 * reach another.
 */
#pragma once
// Sound client shadow documents as the server sends them: the bootstrap of
// an organization and a client's read model in which the server observed
// nothing (no projections, consent not observed); tests change what they
// need.

#include "core/base/json.h"

#include <string>

namespace nurv::testing {

inline Json shadowBootstrapDocument(const std::string& organization) {
    return Json{{"format", "nurv.client_shadow_read_bootstrap.v1"},
                {"schema_version", 1},
                {"enabled", true},
                {"mode", "read_only"},
                {"projection_mode", "shadow"},
                {"authoritative_source", "legacy.clients"},
                {"read_model_format", "nurv.client_shadow_read_model.v1"},
                {"organization_id", organization},
                {"server_time", "2026-01-05T10:00:00Z"}};
}

// The time has another form than in the bootstrap: microseconds and a +03:00 offset. 10:00:00 here
// is 07:00:00 UTC, three hours before the bootstrap's time, so comparing the two as text would
// mislead.
inline Json shadowReadModelDocument(const std::string& organization, const std::string& client) {
    return Json{{"format", "nurv.client_shadow_read_model.v1"},
                {"schema_version", 1},
                {"projection_mode", "shadow"},
                {"authoritative_source", "legacy.clients"},
                {"organization_id", organization},
                {"observed_head_cursor", 0},
                {"server_time", "2026-01-05T10:00:00.123456+03:00"},
                {"client", {{"id", client}, {"full_name", "Кузнецов Алексей"}, {"revision", 0}}},
                {"club_card", {{"legacy_active", false}, {"projection", nullptr}, {"comparison", "aligned"}}},
                {"consent",
                 {{"state", "not_observed"},
                  {"consent_id", nullptr},
                  {"document_id", nullptr},
                  {"version", nullptr},
                  {"confirmation_method", nullptr},
                  {"confirmed_at", nullptr}}},
                {"blacklist",
                 {{"legacy", {{"is_blacklisted", false}, {"reason", nullptr}, {"updated_at", nullptr}}},
                  {"projection", nullptr},
                  {"comparison", "aligned"}}},
                {"drift_codes", Json::array()}};
}

// Belongs under club_card. Filling in the projection alone leaves comparison at "aligned" and
// drift_codes empty; a test of a mismatch has to set those too.
inline Json shadowCardProjection(const std::string& status) {
    return Json{{"status", status},
                {"evidence_quality", "not_recorded"},
                {"revision", 1},
                {"current_issue_id", nullptr},
                {"activation_id", nullptr}};
}

// Only the flag follows the argument: an entry that is not listed still carries a reason and an
// update time.
inline Json shadowBlacklistProjection(bool listed) {
    return Json{{"is_blacklisted", listed}, {"reason", "Не вернул велосипед"},
                {"expires_at", nullptr},    {"revision", 1},
                {"source", "v3_event"},     {"updated_at", "2026-01-04T08:00:00+03:00"}};
}

}  // namespace nurv::testing
