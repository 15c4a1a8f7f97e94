// The stand-in's signed paths: the settings history of each profile, the
// rule distribution and the upload of shadow observations. With the demo
// signing key it publishes the demo organisation's signed settings and
// rules, kept in its state so that every answer repeats the same chain
// (a new revision is added when the newest nears its end of validity), and
// its settings control takes drafts of a profile's settings (the Windows
// profile's too, which has none before its first), their review and their
// publication as the next signed revision, and lists the publications with
// their settings for a rollback; without one it
// publishes nothing and takes no drafts.

#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "navigation/settings/settings_delivery.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/package/signed_rule_package.h"
#include "standin_activity_audit.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"
#include "standin_signing.h"
#include "standin_state.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <set>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// This part of the state holds public_key, settings (a chain of signed envelopes for each
// profile), rule_packages (one chain of signed package texts) and, once a draft is published,
// publications (author and reason by profile and revision). Chains are append-only while the key
// stays the same: revision N sits at index N - 1, so removing or reordering an entry would break
// both the numbering and the digests that link the entries.
constexpr const char* kSignedPart = "signed_deliveries";
// Upper bound of one history answer; a request may ask for fewer through its limit but not for
// more.
constexpr std::size_t kSettingsHistoryMaxPage = 64;
// The rule distribution reads no limit from the request, so this alone sets the page size.
constexpr std::size_t kDistributionMaxPage = 16;
// A larger batch of observations is refused whole, not cut to this size.
constexpr std::size_t kShadowBatchMax = 64;
// The publications the settings control lists, newest first.
constexpr std::size_t kSettingsHistoryListed = 50;
// Operation ids of shadow observations the stand-in remembers for telling
// repeats apart.
constexpr std::size_t kShadowRememberedIds = 4096;
// The profiles the settings control publishes; the Windows profile has no
// settings until its first publication.
const std::vector<std::string> kControlProfiles = {"common", "android", "windows"};

// Whole days of 24 hours, not calendar days.
Duration signedDays(int n) { return Duration(std::chrono::hours(24 * n)); }

// The instant of a UTC time text; the epoch for anything else (a stored
// document that does not read is then renewed).
Instant storedTime(const Json& value) {
    // A value that is not a string skips parsing, so a missing or null member gives the epoch
    // instead of an exception.
    const std::optional<Instant> at =
        value.is_string() ? Instant::parseIso8601(value.get<std::string>()) : std::nullopt;
    return at ? *at : Instant::fromMicrosSinceEpoch(0);
}

// Reads the whole text as a decimal number from 0 to 1000000000. Empty text, a sign such as "+5",
// trailing characters as in "12x" and overflow all give nullopt, and each caller decides whether
// that is an error or a default.
std::optional<std::int64_t> revisionQuery(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 1000000000)
        return std::nullopt;
    return value;
}

// Answers the signed paths from one shared state. Every method that needs the chains takes them
// through current(), which may add revisions first, so even a read can change the state and move a
// profile's head. Drafts live in a state section of their own and reach a chain only through
// publishDraft, after createDraft and reviewDraft.
class SignedDeliveries {
public:
    // Keeps a reference, so the context must outlive this object and the routes it installs.
    explicit SignedDeliveries(StandinRouteContext& context) : context_(context) {}

    // The handlers capture this as a plain pointer; the object must stay alive as long as the
    // table can call them, which addSignedDeliveryRoutes arranges. The "{}" segment of a pattern
    // reaches the handler as captures.at(0).
    void install(StandinRouteTable& table) {
        table.add("GET", "/api/nurv-settings/distribution/{}/history", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return settingsHistory(c); });
        table.add("GET", "/api/nurv-rules/distribution", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return ruleDistribution(c); });
        table.add("POST", "/api/nurv-rules/shadow-observations", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return shadowObservations(c); });
        table.add("GET", "/api/nurv-settings/control/heads/{}", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return controlHead(c); });
        table.add("POST", "/api/nurv-settings/control/drafts", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return createDraft(c); });
        table.add("POST", "/api/nurv-settings/control/drafts/{}/review", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return reviewDraft(c); });
        table.add("POST", "/api/nurv-settings/control/drafts/{}/publish", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return publishDraft(c); });
    }

private:
    // Null when the server runs without a signing key. current() dereferences it unchecked, so
    // each path to current() has to test it first, directly or through headOf or refuseControl.
    const StandinSigningKey* key() const { return context_.signingKey; }

    // The signed part of the state, renewed where the newest document nears
    // its end or another key signed it.
    const Json& current() {
        // Works on a copy of the part and stores it only if something was added, so an ordinary
        // read writes nothing. The returned reference is into the state's document; take what is
        // needed from it before the part is set again.
        const StandinSigningKey& signer = *key();
        const Instant now = context_.clock.now().toUtc();
        Json part = context_.state.document().value(kSignedPart, Json::object());
        bool changed = false;
        // Chains signed by another key cannot be continued, so everything starts again from
        // revision 1, publication records included. Drafts are kept elsewhere and survive, but
        // those made over a head of the old chain then count as stale.
        if (part.value("public_key", std::string()) != signer.publicKeyBase64()) {
            part = Json{{"public_key", signer.publicKeyBase64()},
                        {"settings", Json::object()},
                        {"rule_packages", Json::array()}};
            changed = true;
        }
        // Published an hour back, so that a device clock a little behind
        // the server's takes them as in force.
        const Instant published = Instant::fromMicrosSinceEpoch(
            (now - Duration(std::chrono::hours(1))).microsSinceEpoch() / 1000000 * 1000000);
        // Each profile has its own chain and is renewed on its own, at most one revision a call.
        for (const std::string& profile : kControlProfiles) {
            Json& chain = part["settings"][profile];
            if (!chain.is_array()) chain = Json::array();
            // A profile without settings of its own starts at its first
            // publication.
            if (chain.empty() && !standinSettingsSections(profile)) continue;
            // A document of 365 days is left alone until 30 days or less remain, about 335 days
            // after its publication. A draft published with an end closer than that is followed by
            // a renewal on the next call, which moves the head past the revision just published.
            // An end that does not read counts as the epoch and is renewed too.
            if (!chain.empty() && storedTime(chain.back()["settings"]["expires_at"]) - now > signedDays(30)) continue;
            // The link to the previous revision is a digest of its whole envelope, taken before
            // the new one is appended; the first revision has none.
            const std::optional<std::string> previous =
                chain.empty() ? std::nullopt : std::optional<std::string>(settingsDeliveryEnvelopeSha256(chain.back()));
            // A renewal signs the newest settings again: a published draft
            // stays in force.
            const Json sections =
                chain.empty() ? *standinSettingsSections(profile) : chain.back().at("settings").at("settings");
            // The revision is the chain's size plus one, computed before the push: with 3 entries
            // stored the new one is revision 4 at index 3.
            chain.push_back(signSettingsDelivery(signer, profile, static_cast<std::int64_t>(chain.size()) + 1, previous,
                                                 sections, published, published + signedDays(365)));
            changed = true;
        }
        // Packages are stored as text rather than as JSON objects, because their digest is taken
        // over the exact text that was signed and is later handed out unchanged.
        Json& packages = part["rule_packages"];
        // The same 30-day threshold as for the settings; packages.empty() is tested first, so
        // back() is not reached on an empty chain.
        const bool renew = packages.empty() ||
                           storedTime(Json::parse(packages.back().get<std::string>())["payload"]["expires_at"]) - now <=
                               signedDays(30);
        if (renew) {
            // As with the settings, the digest of the last package becomes the link of the new one
            // and must be taken before the push.
            const std::optional<std::string> previous =
                packages.empty()
                    ? std::nullopt
                    : std::optional<std::string>(rulePackageExactEnvelopeSha256(packages.back().get<std::string>()));
            // Every renewal is a new snapshot with its own revision and a fresh id, though its
            // rules are the same.
            const auto revision = static_cast<std::int64_t>(packages.size()) + 1;
            packages.push_back(
                signRulePackage(signer, standinRuleSnapshotPayload(revision, published, generateUuidV4()), previous));
            changed = true;
        }
        // One store and one save cover every chain renewed in this call.
        if (changed) {
            context_.state.setPart(kSignedPart, std::move(part));
            context_.state.save();
        }
        return context_.state.document().at(kSignedPart);
    }

    // A page of the profile's chain after the revision the caller already has. The checks run in
    // order: an unknown profile is 404, an unreadable after_revision 422, and only then does a
    // server without a key answer an empty list.
    ServerResponse settingsHistory(const RouteCall& call) {
        const std::string& profile = call.captures.at(0);
        if (profile != "common" && profile != "android" && profile != "windows")
            return ServerResponse::json(404, Json{{"detail", {{"code", "settings_profile_unknown"}}}});
        const std::optional<std::int64_t> after = revisionQuery(standinQueryValue(call.request, "after_revision"));
        if (!after) return standinProblem(422, "Unprocessable Entity", "Номер версии настроек не читается.");
        if (key() == nullptr) return ServerResponse::json(200, Json{{"items", Json::array()}});
        // Unlike after_revision, a limit that is absent or unreadable is no error and leaves the
        // full page size. A readable one is clamped: 0 becomes 1 and 500 becomes 64.
        std::size_t limit = kSettingsHistoryMaxPage;
        if (const std::optional<std::int64_t> asked = revisionQuery(standinQueryValue(call.request, "limit")))
            limit = std::clamp<std::size_t>(static_cast<std::size_t>(*asked), 1, kSettingsHistoryMaxPage);
        const Json* stored = findMember(current().at("settings"), profile);
        const Json chain = stored != nullptr ? *stored : Json::array();
        // Since revision N is at index N - 1, the caller's revision is also the index of the next
        // one. With 5 revisions and after_revision 3, start is 3 and end 5, so revisions 4 and 5
        // go out and has_more is false. A number beyond the chain is cut to its size and gives an
        // empty page, not an error.
        const std::size_t start = std::min(static_cast<std::size_t>(*after), chain.size());
        const std::size_t end = std::min(start + limit, chain.size());
        Json deliveries = Json::array();
        for (std::size_t i = start; i < end; ++i) deliveries.push_back(chain[i]);
        // The head describes the newest revision of the whole chain, not the last one on this
        // page, and is null while the profile has no settings.
        const Json head = chain.empty() ? Json(nullptr)
                                        : Json{{"envelope_sha256", settingsDeliveryEnvelopeSha256(chain.back())},
                                               {"revision", chain.size()}};
        return ServerResponse::json(200, Json{{"deliveries", std::move(deliveries)},
                                              {"has_more", end < chain.size()},
                                              {"head", head},
                                              {"profile", profile},
                                              {"server_time", canonicalSettingsTimeText(context_.clock.now())}});
    }

    // Answers one signed page of rule packages after the one the caller holds, together with the
    // signed head. The caller names its last package by both revision and digest, so a diverged
    // chain is noticed before anything is sent.
    ServerResponse ruleDistribution(const RouteCall& call) {
        if (key() == nullptr) {
            return ServerResponse::json(404, Json{{"detail",
                                                   {{"code", "rule_distribution_unavailable"},
                                                    {"message", "Правила на этом сервере не распространяются."}}}});
        }
        // These fields are copied into the signed page, which ties the answer to this one request.
        DistributionPageQuery query;
        query.requestId = standinQueryValue(call.request, "request_id");
        const std::optional<std::int64_t> after = revisionQuery(standinQueryValue(call.request, "after_revision"));
        const std::string afterHash = standinQueryValue(call.request, "after_envelope_sha256");
        // Revision and digest go together: revision 0 must come without a digest and any later
        // revision with one. Revision 2 without a digest, or revision 0 with one, is refused with
        // 422.
        if (!isRuleUuidText(query.requestId) || !after || (*after == 0) != afterHash.empty() ||
            (!afterHash.empty() && !isDigestText(afterHash))) {
            return standinProblem(422, "Unprocessable Entity", "Запрос правил не читается.");
        }
        query.afterRevision = *after;
        if (!afterHash.empty()) query.afterEnvelopeSha256 = afterHash;
        // current() puts a first package into an empty chain, so back() below always has an
        // element.
        const Json& chain = current().at("rule_packages");
        const auto count = static_cast<std::int64_t>(chain.size());
        // The bound is tested first, so the index after - 1 is valid when the digest is compared.
        // With 2 packages, after_revision 3 is a conflict, and so is 2 with a digest other than
        // that of the second package.
        if (*after > count ||
            (*after > 0 && rulePackageExactEnvelopeSha256(chain.at(*after - 1).get<std::string>()) != afterHash)) {
            return standinProblem(409, "Conflict", "Правила устройства расходятся с правилами сервера.");
        }
        // A caller that already has the newest package gets no packages, yet still a signed head
        // and a signed page marked as the last.
        const std::size_t start = static_cast<std::size_t>(*after);
        const std::size_t end = std::min(start + kDistributionMaxPage, chain.size());
        std::vector<std::string> packages;
        for (std::size_t i = start; i < end; ++i) packages.push_back(chain[i].get<std::string>());
        // The head is made from the newest package of the chain even when this page stops earlier,
        // so the caller learns where the chain ends from its first page.
        const std::string head = signDistributionHead(*key(), chain.back().get<std::string>());
        // Cut to milliseconds, as signDistributionPage does, so that server_time and the page's
        // issued_at are the same text.
        const Instant now = Instant::fromMillisSinceEpoch(context_.clock.now().millisSinceEpoch());
        const std::string page = signDistributionPage(*key(), query, head, packages, end == chain.size(), now);
        return ServerResponse::json(200, Json{{"format", "nurv.rule_distribution_delivery.v1"},
                                              {"request_id", query.requestId},
                                              {"ruleset_key", "rental_repair_availability"},
                                              {"server_time", now.toUtc().toIso8601()},
                                              {"signed_head", head},
                                              {"signed_page", page},
                                              {"signed_packages", packages}});
    }

    // The control paths refuse with a code and a message under "detail", while unreadable queries
    // and batches elsewhere in this class get standinProblem.
    static ServerResponse controlRefusal(int status, const std::string& code, const std::string& message) {
        return ServerResponse::json(status, Json{{"detail", {{"code", code}, {"message", message}}}});
    }
    static bool isControlProfile(const std::string& profile) {
        return std::find(kControlProfiles.begin(), kControlProfiles.end(), profile) != kControlProfiles.end();
    }
    // Empty when the call's account is not an object or its user is not one.
    static std::string callerUserId(const RouteCall& call) {
        const Json user = call.account.is_object() ? call.account.value("user", Json::object()) : Json::object();
        return user.is_object() ? operationText(user, "id") : std::string();
    }
    // A reference into the live state: changes through it need a save() to be kept.
    Json& drafts() { return context_.state.section("settings_drafts"); }

    // The profile's published head, none before its first revision.
    Json headOf(const std::string& profile) {
        // Null covers three cases: no signing key, an unknown profile and an empty chain. A first
        // draft over an empty chain therefore has to give null as its expected_head.
        if (key() == nullptr || !isControlProfile(profile)) return nullptr;
        const Json* chain = findMember(current().at("settings"), profile);
        if (chain == nullptr || !chain->is_array() || chain->empty()) return nullptr;
        return Json{{"envelope_sha256", settingsDeliveryEnvelopeSha256(chain->back())},
                    {"revision", static_cast<std::int64_t>(chain->size())}};
    }

    // A draft as the settings control lists it, for the caller.
    Json draftAnswer(const Json& draft, const RouteCall& call) {
        // Staleness is worked out on every answer and not stored: when the profile's head differs
        // from the one the draft was made over, the answer says "stale" while the stored state
        // stays as it was. A renewal in current() moves the head just as a publication does.
        const std::string state = operationText(draft, "state");
        const bool stale = headOf(operationText(draft, "profile")) != operationMember(draft, "expected_head");
        // Edits a copy, so the author's id and the operation id are left out of the answer but
        // stay in the stored draft, where the author check and the repeat checks need them.
        Json answer = draft;
        answer.erase("created_by");
        answer.erase("operation_id");
        answer["state"] = stale ? "stale" : state;
        answer["created_by_me"] = operationText(draft, "created_by") == callerUserId(call);
        answer["can_review"] = !stale && state == "awaiting_review";
        answer["can_publish"] = !stale && state == "approved";
        return answer;
    }

    // Everything a settings screen needs for one profile in one answer: the head, the newest
    // settings, the unpublished drafts (stale ones too) and the history. Without a key the head
    // and the current settings are null and the history is empty.
    ServerResponse controlHead(const RouteCall& call) {
        const std::string& profile = call.captures.at(0);
        if (!isControlProfile(profile))
            return ServerResponse::json(404, Json{{"detail", {{"code", "settings_profile_unknown"}}}});
        const Json head = headOf(profile);
        Json currentProfile = nullptr;
        // A head that is not null also proves that there is a key and that the chain has an entry,
        // which makes current() and back() valid here.
        if (!head.is_null()) {
            const Json& newest = current().at("settings").at(profile).back();
            currentProfile = Json{{"profile", profile}, {"settings", newest.at("settings").at("settings")}};
        }
        Json list = Json::array();
        for (const auto& [id, draft] : drafts().items()) {
            if (operationText(draft, "profile") == profile && operationText(draft, "state") != "published")
                list.push_back(draftAnswer(draft, call));
        }
        return ServerResponse::json(200, Json{{"profile", profile},
                                              {"head", head},
                                              {"current_profile", currentProfile},
                                              {"drafts", list},
                                              {"history", publicationHistory(profile)}});
    }

    // The profile's published revisions, newest first, each with its
    // settings so that an earlier one can be restored: a draft's
    // publication with its author and reason, the stand-in's own first
    // revision and renewals with theirs.
    Json publicationHistory(const std::string& profile) {
        Json list = Json::array();
        if (key() == nullptr) return list;
        const Json& signedPart = current();
        const Json* chain = findMember(signedPart.at("settings"), profile);
        if (chain == nullptr || !chain->is_array()) return list;
        const Json publications = signedPart.value("publications", Json::object());
        const Json* byRevision = findMember(publications, profile);
        // Walks from the newest backwards and stops at 50 entries; older revisions stay in the
        // chain but are not listed.
        for (auto it = chain->rbegin(); it != chain->rend() && list.size() < kSettingsHistoryListed; ++it) {
            // The publication records are keyed by the revision as text, so revision 3 is looked
            // up as "3", the same key publishDraft writes.
            const std::int64_t revision = it->value("revision", std::int64_t{0});
            const Json* publication =
                byRevision != nullptr ? findMember(*byRevision, std::to_string(revision)) : nullptr;
            // Matters only for revisions without a publication record, which current() made:
            // number 1 is the initial settings and a later one a renewal. A revision 1 that came
            // from a draft has a record and shows its own author and reason.
            const bool first = revision == 1;
            list.push_back(Json{
                {"revision", revision},
                {"author", publication != nullptr ? operationText(*publication, "author") : std::string("Сервер")},
                {"published_at", it->value("published_at", Json())},
                {"reason", publication != nullptr
                               ? operationText(*publication, "reason")
                               : std::string(first ? "Исходные настройки организации" : "Продление срока действия")},
                {"profile_document", {{"profile", profile}, {"settings", it->at("settings").at("settings")}}}});
        }
        return list;
    }

    // nullopt means the caller may go on. The key and the profile are tested before the role, so a
    // server without a key answers 409 to everyone, whatever their role.
    std::optional<ServerResponse> refuseControl(const RouteCall& call, const std::string& profile) {
        if (key() == nullptr || !isControlProfile(profile))
            return controlRefusal(409, "settings_control_disabled", "Публикация настроек на этом сервере не включена.");
        if (standinCallerRole(call) != "super_admin")
            return controlRefusal(403, "forbidden", "Публиковать настройки может только суперадминистратор.");
        return std::nullopt;
    }

    // A draft of the profile's next settings over the head its author saw.
    ServerResponse createDraft(const RouteCall& call) {
        // The draft is kept in the state and changes no chain; the settings take effect only
        // through publishDraft.
        const Json body = standinRequestBody(call.request);
        const std::string profile = operationText(body, "profile");
        if (std::optional<ServerResponse> refused = refuseControl(call, profile)) return *refused;
        // A repeated operation id gets the draft already made, before the body is validated or the
        // head compared, so a retry after a lost answer neither makes a second draft nor fails
        // because the head has moved since. An empty id matches nothing here and is refused below.
        const std::string operationId = operationText(body, "operation_id");
        for (const auto& [id, draft] : drafts().items())
            if (!operationId.empty() && operationText(draft, "operation_id") == operationId)
                return ServerResponse::json(200, draftAnswer(draft, call));
        // The settings come as text inside the body, and the digest stored with the draft is taken
        // over that exact text, not over the parsed JSON.
        const std::string text = operationText(body, "canonical_settings");
        const std::optional<Json> request = tryParseJson(text);
        const std::string reason = operationText(body, "reason");
        // Shape checks that later steps rely on: the profile inside the text must equal the one
        // the role check was made for, settings must be an object, and both times must parse
        // because publishDraft signs them. The reason's length is counted in bytes.
        if (operationId.empty() || !request || !request->is_object() || operationText(*request, "profile") != profile ||
            !operationMember(*request, "settings").is_object() ||
            !Instant::parseIso8601(operationText(*request, "effective_at")) ||
            !Instant::parseIso8601(operationText(*request, "expires_at")) || reason.size() < 3)
            return controlRefusal(422, "settings_draft_invalid", "Черновик настроек не читается.");
        // The author must have seen the present head. If another revision was published or renewed
        // meanwhile, the draft is refused instead of silently replacing settings the author did
        // not know of.
        if (operationMember(body, "expected_head") != headOf(profile))
            return controlRefusal(409, "settings_head_conflict", "На сервере уже другая версия настроек.");
        const std::string draftId = generateUuidV4();
        Json draft{{"draft_id", draftId},
                   {"operation_id", operationId},
                   {"profile", profile},
                   {"reason", reason},
                   {"request_sha256", sha256HexOfText(text)},
                   {"state", "awaiting_review"},
                   {"expected_head", operationMember(body, "expected_head")},
                   {"created_by", callerUserId(call)},
                   {"profile_document",
                    {{"settings", request->at("settings")},
                     {"effective_at", request->at("effective_at")},
                     {"expires_at", request->at("expires_at")}}}};
        drafts()[draftId] = draft;
        context_.state.save();
        return ServerResponse::json(200, draftAnswer(draft, call));
    }

    // The draft named in the path whose request digest the body repeats.
    Json* requireDraft(const RouteCall& call, const Json& body, std::optional<ServerResponse>& refused) {
        // contains() goes first because operator[] would insert an empty draft under an unknown
        // id.
        Json* draft = drafts().contains(call.captures.at(0)) ? &drafts()[call.captures.at(0)] : nullptr;
        if (draft == nullptr) {
            refused = controlRefusal(404, "settings_draft_not_found", "Черновик настроек не найден.");
        } else if (std::optional<ServerResponse> role = refuseControl(call, operationText(*draft, "profile"))) {
            refused = role;
        } else if (operationText(body, "draft_request_sha256") != operationText(*draft, "request_sha256")) {
            // The checks run from existence through role and digest to the head, and the first
            // failure decides the answer. The returned pointer is null exactly when refused is
            // set, so callers may dereference refused after a null. headOf can renew the chain, so
            // a draft may turn stale during this very check.
            refused = controlRefusal(409, "settings_draft_changed", "Черновик настроек изменился.");
        } else if (operationMember(*draft, "expected_head") != headOf(operationText(*draft, "profile"))) {
            refused = controlRefusal(409, "settings_draft_stale", "Черновик устарел: на сервере другая версия.");
        }
        return refused ? nullptr : draft;
    }

    ServerResponse reviewDraft(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        std::optional<ServerResponse> refused;
        Json* draft = requireDraft(call, body, refused);
        if (draft == nullptr) return *refused;
        // Reviewing an approved draft again changes nothing and succeeds, which makes a retry
        // harmless; any other state is refused on the next line.
        if (operationText(*draft, "state") == "awaiting_review") (*draft)["state"] = "approved";
        if (operationText(*draft, "state") != "approved")
            return controlRefusal(409, "settings_draft_not_reviewable", "Черновик уже опубликован.");
        context_.state.save();
        return ServerResponse::json(200, draftAnswer(*draft, call));
    }

    // The approved draft signed as the profile's next revision, once.
    ServerResponse publishDraft(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        // A repeat of the same publication is answered from the stored result before requireDraft
        // runs. Publishing moves the head, so by then requireDraft would refuse the draft as
        // stale. Another operation id does not match here and goes through the full checks.
        Json* stored = drafts().contains(call.captures.at(0)) ? &drafts()[call.captures.at(0)] : nullptr;
        if (stored != nullptr && operationText(*stored, "state") == "published" &&
            operationText(*stored, "publish_operation_id") == operationText(body, "operation_id"))
            return ServerResponse::json(200, operationMember(*stored, "publication"));
        std::optional<ServerResponse> refused;
        Json* draft = requireDraft(call, body, refused);
        if (draft == nullptr) return *refused;
        if (operationText(*draft, "state") != "approved")
            return controlRefusal(409, "settings_draft_not_approved", "Черновик ещё не одобрен.");
        const std::string profile = operationText(*draft, "profile");
        const Json document = draft->at("profile_document");
        // A copy of the part, taken after any due renewal; chain refers into this copy, and
        // nothing reaches the state until setPart below.
        Json part = current();
        Json& chain = part["settings"][profile];
        const std::optional<std::string> previous =
            chain.empty() ? std::nullopt : std::optional<std::string>(settingsDeliveryEnvelopeSha256(chain.back()));
        const auto revision = static_cast<std::int64_t>(chain.size()) + 1;
        // createDraft accepted only times that parse, so the epoch that storedTime falls back to
        // is not expected here.
        chain.push_back(signSettingsDelivery(*key(), profile, revision, previous, document.at("settings"),
                                             storedTime(document.at("effective_at")),
                                             storedTime(document.at("expires_at"))));
        // Built while chain is still valid: part is moved into the state a few lines down.
        const Json publication{{"profile", profile},
                               {"revision", revision},
                               {"delivery_sha256", settingsDeliveryEnvelopeSha256(chain.back())}};
        // publicationHistory reads this record to tell a published draft from a revision the
        // server made itself.
        part["publications"][profile][std::to_string(revision)] =
            Json{{"author", standinAccountName(call.account)}, {"reason", operationText(*draft, "reason")}};
        context_.state.setPart(kSignedPart, std::move(part));
        // The state, the operation id and the stored answer together are what the repeat check at
        // the top of this method looks for.
        Json& kept = drafts()[call.captures.at(0)];
        kept["state"] = "published";
        kept["publish_operation_id"] = operationText(body, "operation_id");
        kept["publication"] = publication;
        recordStandinCallActivity(context_.state, "settings_publish", operationText(body, "operation_id"),
                                  Json{{"reason", operationText(*draft, "reason")}}, call.account,
                                  context_.clock.now());
        // Saved after the chain, the draft's mark and the activity record are all in place, so
        // that the stored state does not show a new revision beside a draft still open for
        // publication.
        context_.state.save();
        return ServerResponse::json(200, publication);
    }

    // Each observation is taken once by its operation id; a repeat is
    // acknowledged as a duplicate.
    ServerResponse shadowObservations(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        const Json observations = operationMember(body, "observations", Json());
        if (operationText(body, "format") != "nurv.shadow_observation_batch.v1" || !observations.is_array() ||
            observations.empty() || observations.size() > kShadowBatchMax) {
            return standinProblem(422, "Unprocessable Entity", "Пакет наблюдений не читается.");
        }
        // All ids are checked before one is remembered, so a refused batch leaves no trace. An id
        // that occurs twice within one batch makes the whole batch unreadable; only an id known
        // from an earlier batch counts as a duplicate.
        std::vector<std::string> ids;
        std::set<std::string> distinct;
        for (const Json& observation : observations) {
            const std::string id = normalizedKey(operationText(observation, "operation_id"));
            if (!isRuleUuidText(id) || !distinct.insert(id).second)
                return standinProblem(422, "Unprocessable Entity", "Пакет наблюдений не читается.");
            ids.push_back(id);
        }
        Json remembered = context_.state.document().value("shadow_observation_ids", Json::array());
        if (!remembered.is_array()) remembered = Json::array();
        std::int64_t accepted = 0;
        // With 3 ids of which 1 is already remembered, accepted becomes 2 and the duplicate count
        // 3 - 2 = 1; all 3 are acknowledged. Only the ids are kept here, not the observations.
        for (const std::string& id : ids) {
            if (std::find(remembered.begin(), remembered.end(), Json(id)) != remembered.end()) continue;
            remembered.push_back(id);
            ++accepted;
        }
        // New ids are appended, so the oldest are at the front and go first: 4090 remembered plus
        // 10 new make 4100, and the first 4 are erased. An id dropped this way would be accepted
        // as new if it came again.
        if (remembered.size() > kShadowRememberedIds)
            remembered.erase(remembered.begin(), remembered.begin() + static_cast<std::ptrdiff_t>(
                                                                          remembered.size() - kShadowRememberedIds));
        context_.state.setPart("shadow_observation_ids", std::move(remembered));
        context_.state.save();
        return ServerResponse::json(
            200, Json{{"format", "nurv.shadow_observation_ack.v1"},
                      {"acknowledged_operation_ids", ids},
                      {"accepted_count", accepted},
                      {"duplicate_count", static_cast<std::int64_t>(ids.size()) - accepted},
                      {"server_time",
                       Instant::fromMillisSinceEpoch(context_.clock.now().millisSinceEpoch()).toUtc().toIso8601()}});
    }

    // Shared with the other routes: the state, the clock and the signing key, which may be null.
    StandinRouteContext& context_;
};

}  // namespace

// The handlers hold only a plain pointer to the object, so the table is given shared ownership of
// it; without keep() it would be destroyed at the end of this function and the handlers would
// point at nothing.
void addSignedDeliveryRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto deliveries = std::make_shared<SignedDeliveries>(context);
    deliveries->install(table);
    table.keep(std::move(deliveries));
}

}  // namespace nurv::standin
