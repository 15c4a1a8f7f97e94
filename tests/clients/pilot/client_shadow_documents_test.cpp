// The strict readers of the client shadow bootstrap and read model: the
// shapes each accepts, the views read from an accepted model, and the
// refusal of every other shape with the field it names.

#include "clients/pilot/client_shadow_documents.h"

#include <gtest/gtest.h>

#include "client_shadow_documents_fixture.h"
#include "support/failure_text.h"

#include <functional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Written in lower case because the readers return ids that way; the cases that send upper-case or
// padded ids still have to be accepted.
constexpr const char* kShadowDocOrganization = "0c9d0000-0000-4000-8000-0000000000aa";
constexpr const char* kShadowDocClient = "0c9d0000-0000-4000-8000-0000000000bb";

Json soundShadowBootstrap() { return shadowBootstrapDocument(kShadowDocOrganization); }
// Builds a new document at each call, so a test may change its copy freely without touching
// another case.
Json soundShadowReadModel() { return shadowReadModelDocument(kShadowDocOrganization, kShadowDocClient); }

// A complete card projection. Cases about one wrong field start from it, so that the field they
// break is the only reason for a refusal.
Json verifiedCardProjection() {
    Json projection = shadowCardProjection("active_verified");
    projection["evidence_quality"] = "device_attested_v2";
    return projection;
}

Json snapshotBlacklistProjection() {
    Json projection = shadowBlacklistProjection(true);
    projection["source"] = "legacy_snapshot";
    return projection;
}

// Replaces the whole consent object with one whose state and five evidence fields agree. The
// upper-case id, the padded version and the mixed-case method are there on purpose: the reader
// must accept them, and the view test expects the version and method back trimmed and in lower
// case.
void makeConsentEvidenced(Json& d) {
    d["consent"] = Json{{"state", "shadow_evidenced"},
                        {"consent_id", "0C9D0000-0000-4000-8000-0000000000CC"},
                        {"document_id", "club-card-terms"},
                        {"version", " 2 "},
                        {"confirmation_method", "Secondary_Display_Button"},
                        {"confirmed_at", "2026-01-04T08:00:00Z"}};
}

struct ShadowDocumentShape {
    const char* name;
    // Receives the document by reference, so a case can edit one field, erase a key or replace the
    // whole document with a list.
    std::function<void(Json&)> change;
    std::string failure;  // "none": accepted
};

TEST(ClientShadowReadModelReader, AcceptsTheContractsShapesAndRefusesEveryOther) {
    // Each refused row starts from an accepted document and names the exact message, which also
    // pins the order of the checks. An organization of 37 characters is reported as too long and
    // not as a bad UUID, while the short text client-7 gets the UUID message.
    const std::vector<ShadowDocumentShape> shapes{
        {"as sent", [](Json&) {}, "none"},
        {"both projections",
         [](Json& d) {
             d["club_card"]["projection"] = verifiedCardProjection();
             d["blacklist"]["projection"] = snapshotBlacklistProjection();
         },
         "none"},
        {"makeConsentEvidenced consent", makeConsentEvidenced, "none"},
        {"only a consent id while not observed",
         [](Json& d) { d["consent"]["consent_id"] = "0c9d0000-0000-4000-8000-0000000000cc"; }, "none"},
        {"distinct drift codes",
         [](Json& d) {
             // The second code is padded and in upper case and still counts as known, so codes are
             // trimmed and lower-cased before they are looked up.
             d["drift_codes"] = Json::array({"blacklist_state_mismatch", " CLUB_CARD_STATE_MISMATCH "});
         },
         "none"},
        {"an upper-case organization", [](Json& d) { d["organization_id"] = "0C9D0000-0000-4000-8000-0000000000AA"; },
         "none"},
        // The key sets.
        {"an extra top-level key", [](Json& d) { d["note"] = "x"; }, "shadow read model has unexpected fields"},
        {"a missing key", [](Json& d) { d.erase("drift_codes"); }, "shadow read model has unexpected fields"},
        {"an extra key in a projection",
         [](Json& d) {
             // The sound projection goes in first, so the extra key is the only thing wrong and
             // the key check is seen to reach nested objects.
             d["club_card"]["projection"] = verifiedCardProjection();
             d["club_card"]["projection"]["extra"] = 1;
         },
         "shadow read model has unexpected fields"},
        {"an extra key in blacklist.legacy", [](Json& d) { d["blacklist"]["legacy"]["x"] = nullptr; },
         "shadow read model has unexpected fields"},
        // The contract.
        {"schema version 2", [](Json& d) { d["schema_version"] = 2; }, "unsupported shadow read model contract"},
        {"schema version as text", [](Json& d) { d["schema_version"] = "1"; },
         "unsupported shadow read model contract"},
        {"another format", [](Json& d) { d["format"] = "nurv.client_shadow_read_model.v2"; },
         "unsupported shadow read model contract"},
        {"another source", [](Json& d) { d["authoritative_source"] = "v3.events"; },
         "unsupported shadow read model contract"},
        // Objects, texts and numbers.
        {"client as a list", [](Json& d) { d["client"] = Json::array(); }, "client must be an object"},
        {"blacklist.legacy as text", [](Json& d) { d["blacklist"]["legacy"] = "no"; },
         "blacklist.legacy must be an object"},
        {"projection as a number", [](Json& d) { d["club_card"]["projection"] = 5; },
         "club_card.projection must be an object"},
        {"an empty organization", [](Json& d) { d["organization_id"] = "  "; }, "organization_id must not be empty"},
        {"an organization of 37 characters",
         [](Json& d) { d["organization_id"] = std::string(kShadowDocOrganization) + "0"; },
         "organization_id is too long"},
        {"a client id that is no UUID", [](Json& d) { d["client"]["id"] = "client-7"; }, "client.id must be a UUID"},
        {"a number as name", [](Json& d) { d["client"]["full_name"] = 7; }, "client.full_name must be a string"},
        {"a name of 301 characters", [](Json& d) { d["client"]["full_name"] = std::string(301, 'a'); },
         "client.full_name is too long"},
        {"a negative cursor", [](Json& d) { d["observed_head_cursor"] = -1; },
         "observed_head_cursor must be a non-negative integer"},
        {"a fractional revision", [](Json& d) { d["client"]["revision"] = 1.5; },
         "client.revision must be a non-negative integer"},
        {"projection revision 0",
         [](Json& d) {
             // A projection's revision must be at least 1, whereas the client's revision and the
             // head cursor are only required not to be negative. Zero is therefore the value that
             // tells the two rules apart.
             d["club_card"]["projection"] = verifiedCardProjection();
             d["club_card"]["projection"]["revision"] = 0;
         },
         "club_card.projection.revision must be a positive integer"},
        {"legacy_active as text", [](Json& d) { d["club_card"]["legacy_active"] = "true"; },
         "club_card.legacy_active must be a boolean"},
        {"an unknown comparison", [](Json& d) { d["blacklist"]["comparison"] = "unknown"; },
         "blacklist.comparison has an unsupported value"},
        {"an unknown source",
         [](Json& d) {
             d["blacklist"]["projection"] = snapshotBlacklistProjection();
             d["blacklist"]["projection"]["source"] = "manual";
         },
         "blacklist.projection.source has an unsupported value"},
        {"a document id of 161 characters", [](Json& d) { d["consent"]["document_id"] = std::string(161, 'd'); },
         "consent.document_id is too long"},
        // Timestamps.
        {"a time without zone", [](Json& d) { d["server_time"] = "2026-01-05T10:00:00"; },
         "server_time must include an explicit timezone"},
        {"a zone without colon", [](Json& d) { d["server_time"] = "2026-01-05T10:00:00+0300"; },
         "server_time must include an explicit timezone"},
        {"a date that does not exist", [](Json& d) { d["server_time"] = "2026-02-30T10:00:00Z"; },
         "server_time must be ISO-8601"},
        {"a time of 41 characters", [](Json& d) { d["server_time"] = "2026-01-05T10:00:00.12345678901234567890Z"; },
         "server_time is too long"},
        {"a blacklist projection without update time",
         [](Json& d) {
             // A projection that is present has to carry its update time; null is reported as
             // empty and not as a wrong type.
             d["blacklist"]["projection"] = snapshotBlacklistProjection();
             d["blacklist"]["projection"]["updated_at"] = nullptr;
         },
         "blacklist.projection.updated_at must not be empty"},
        // The consent evidence rule.
        {"makeConsentEvidenced without confirmed_at",
         [](Json& d) {
             // Four of the five evidence fields remain, which is not enough for the evidenced
             // state.
             makeConsentEvidenced(d);
             d["consent"]["confirmed_at"] = nullptr;
         },
         "consent evidence fields violate state"},
        {"all five while not observed",
         [](Json& d) {
             // The opposite case: the evidence is complete but the state denies it. A lone consent
             // id in the same state is accepted above, so the rule for this state is about the
             // full set of five and not about a single filled field.
             makeConsentEvidenced(d);
             d["consent"]["state"] = "not_observed";
         },
         "consent evidence fields violate state"},
        // Drift codes.
        {"drift codes as an object", [](Json& d) { d["drift_codes"] = Json::object(); },
         "drift_codes must be an array"},
        {"an empty drift code", [](Json& d) { d["drift_codes"] = Json::array({" "}); },
         "drift_codes must not be empty"},
        {"a repeated drift code",
         [](Json& d) {
             // The two spellings differ only in case and become the same code, so the second is a
             // duplicate. Duplicates share their message with unknown codes.
             d["drift_codes"] = Json::array({"blacklist_state_mismatch", "Blacklist_State_Mismatch"});
         },
         "drift_codes contains an unsupported value"},
        {"an unknown drift code", [](Json& d) { d["drift_codes"] = Json::array({"consent_mismatch"}); },
         "drift_codes contains an unsupported value"},
        {"a document that is a list", [](Json& d) { d = Json::array(); }, "client shadow read model must be an object"},
    };
    for (const ShadowDocumentShape& shape : shapes) {
        Json document = soundShadowReadModel();
        shape.change(document);
        // Only the failure matters here, so the model that is read is dropped; an accepted
        // document yields the text none. The shape's name is added because all rows share this one
        // line.
        EXPECT_EQ(failureText([&] { readClientShadowReadModel(document); }), shape.failure) << shape.name;
    }
}

TEST(ClientShadowReadModelReader, ReadsTheWorkingAndTheShadowView) {
    // The document as sent has no projections and an unobserved consent, the one combination here
    // that gives no shadow view.
    const ClientShadowReadModel nothing = readClientShadowReadModel(soundShadowReadModel());
    EXPECT_EQ(nothing.organizationId, kShadowDocOrganization);
    EXPECT_EQ(nothing.clientId, kShadowDocClient);
    // The five values are the card state, the consent state, the consent version, the confirmation
    // method and the blacklist flag. An unobserved consent is left empty here and is not passed on
    // as a state.
    EXPECT_EQ(nothing.legacy, (ClientShadowView{"legacy_inactive", std::nullopt, std::nullopt, std::nullopt, false}));
    EXPECT_FALSE(nothing.shadow) << "nothing observed: no shadow view";

    Json document = soundShadowReadModel();
    // This flag alone moves the working card state from legacy_inactive to
    // legacy_active_unverified.
    document["club_card"]["legacy_active"] = true;
    document["blacklist"]["projection"] = snapshotBlacklistProjection();
    makeConsentEvidenced(document);
    document["drift_codes"] = Json::array({"Blacklist_State_Mismatch"});
    const ClientShadowReadModel both = readClientShadowReadModel(document);
    // The evidenced consent and the blacklist projection leave this view alone: its consent fields
    // stay empty and its flag stays false, because it is built from the working records.
    EXPECT_EQ(both.legacy,
              (ClientShadowView{"legacy_active_unverified", std::nullopt, std::nullopt, std::nullopt, false}));
    // Fatal on failure, since the next check dereferences the optional.
    ASSERT_TRUE(both.shadow);
    // The card state is empty because no card projection was set, even though the working card is
    // active. The blacklist flag comes from the projection and differs from the working one, so
    // the two views must not be merged.
    EXPECT_EQ(*both.shadow,
              (ClientShadowView{std::nullopt, "shadow_evidenced", "2", "secondary_display_button", true}));
    // The code comes back in lower case, so users of the model can compare it directly.
    EXPECT_EQ(both.driftCodes, std::vector<std::string>{"blacklist_state_mismatch"});

    // Starts again from a fresh document; otherwise the projection and evidence set above would
    // still fill the shadow view.
    document = soundShadowReadModel();
    document["consent"]["state"] = "legacy_unverifiable";
    const ClientShadowReadModel legacyConsent = readClientShadowReadModel(document);
    // Unlike the evidenced state, this one also appears in the working view.
    EXPECT_EQ(legacyConsent.legacy.consentState, "legacy_unverifiable");
    ASSERT_TRUE(legacyConsent.shadow) << "a consent state other than not observed is a shadow view";
    // An empty value means that no projection spoke about the card or the blacklist. It must not
    // turn into false or an inactive state, which would claim an observation.
    EXPECT_EQ(legacyConsent.shadow->cardState, std::nullopt);
    EXPECT_EQ(legacyConsent.shadow->blacklisted, std::nullopt);
}

TEST(ClientShadowBootstrapReader, AcceptsTheContractAndRefusesEveryOtherShape) {
    // The bootstrap reader words its refusals differently from the read model reader, with a full
    // stop at the end, so the texts cannot be shared. The zone is looked at before the date: a
    // time without a zone gets the timezone message, while yesterdayZ ends in Z, passes that check
    // and is refused as not ISO-8601.
    const std::vector<ShadowDocumentShape> shapes{
        {"as sent", [](Json&) {}, "none"},
        {"an offset and upper-case organization",
         [](Json& d) {
             // A numeric offset counts as an explicit zone just as Z does; 13:00 at +03:00 is
             // 10:00 UTC. The padded upper-case organization is accepted in the same row.
             d["server_time"] = "2026-01-05T13:00:00+03:00";
             d["organization_id"] = " 0C9D0000-0000-4000-8000-0000000000AA ";
         },
         "none"},
        {"a list", [](Json& d) { d = Json::array({soundShadowBootstrap()}); },
         "Shadow-read bootstrap must be an object."},
        {"an extra key", [](Json& d) { d["debug"] = true; }, "Unexpected shadow-read bootstrap fields."},
        {"a missing key", [](Json& d) { d.erase("mode"); }, "Unexpected shadow-read bootstrap fields."},
        {"switched off", [](Json& d) { d["enabled"] = false; }, "Unsupported shadow-read bootstrap."},
        {"a writing mode", [](Json& d) { d["mode"] = "read_write"; }, "Unsupported shadow-read bootstrap."},
        {"schema version 2", [](Json& d) { d["schema_version"] = 2; }, "Unsupported shadow-read bootstrap."},
        {"another read model format", [](Json& d) { d["read_model_format"] = "nurv.client_shadow_read_model.v2"; },
         "Unsupported shadow-read bootstrap."},
        {"an organization that is no UUID", [](Json& d) { d["organization_id"] = "org-1"; },
         "organization_id must be a UUID."},
        {"a numeric organization", [](Json& d) { d["organization_id"] = 7; }, "organization_id must be a UUID."},
        {"a time without zone", [](Json& d) { d["server_time"] = "2026-01-05T10:00:00"; },
         "server_time must include an explicit timezone."},
        {"a time that is no date", [](Json& d) { d["server_time"] = "yesterdayZ"; }, "server_time must be ISO-8601."},
    };
    for (const ShadowDocumentShape& shape : shapes) {
        // A new document for each row, because a change may have removed a key or replaced the
        // whole document.
        Json document = soundShadowBootstrap();
        shape.change(document);
        EXPECT_EQ(failureText([&] { readClientShadowBootstrap(document); }), shape.failure) << shape.name;
    }
    // The table only proves acceptance; this checks that the organization is also handed back.
    EXPECT_EQ(readClientShadowBootstrap(soundShadowBootstrap()).organizationId, kShadowDocOrganization);
}

}  // namespace
}  // namespace nurv::testing
