/*
 * Builds signed heads, pages and deliveries from package texts and serves them through a fake HTTP
 * route. A request is read into a PageRequest, DistributionChain cuts the matching slice from its
 * chain, and the document builders describe that slice, tie it to the current head by digest and
 * sign it. The unsigned builders are kept apart from the signing functions, so a test can change a
 * document and still sign it validly. Signing comes last, because an edit made afterwards breaks
 * the signature.
 */
#pragma once
// The rule distribution for the tests: heads and pages signed with the
// fixed-seed key of rule_package_fixture.h, and a fake server that serves a
// chain of signed packages on "/api/nurv-rules/distribution" the way the
// organization's server pages it (16 packages a page, the head at the
// chain's end, the page valid for 900 s from the server's time).

#include "core/base/json.h"
#include "rule_package_fixture.h"
#include "rules/distribution/distribution_head.h"
#include "rules/distribution/distribution_head_store.h"
#include "rules/package/signed_rule_package.h"
#include "support/fake_http_server.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kTestDeviceId = "5d3c2b1a-0f9e-4d8c-9b7a-6e5f4d3c2b1a";
inline constexpr const char* kTestDeviceKey = "device-key-of-the-test";

// The head document of a package (unsigned), published when the package's
// snapshot was.
inline Json distributionHeadDocumentFor(const RulePackageSigner& signer, const std::string& packageText) {
    // The head's values are read back from the package text, so the two agree by construction; a
    // text that does not parse throws here instead of giving a head. The key id is the exception:
    // it comes from the signer passed in.
    const SignedRulePackage package = parseSignedRulePackage(packageText);
    const RuleSnapshot& snapshot = package.snapshot;
    return Json{{"algorithm", "ed25519"},
                {"channel", "stable"},
                {"content_sha256", package.contentSha256},
                {"environment", "production"},
                {"evaluator_max_version", snapshot.evaluator_max_version},
                {"evaluator_min_version", snapshot.evaluator_min_version},
                {"format", "nurv.signed_rule_distribution_head.v1"},
                {"hash_algorithm", "sha256"},
                {"key_id", signer.keyId()},
                {"package_envelope_sha256", rulePackageExactEnvelopeSha256(packageText)},
                {"previous_package_envelope_sha256",
                 package.previousEnvelopeSha256 ? Json(*package.previousEnvelopeSha256) : Json(nullptr)},
                {"product", "nurv_stable"},
                {"published_at", snapshot.published_at.toUtc().toIso8601()},
                {"revision", snapshot.ruleset_revision},
                {"ruleset_key", "rental_repair_availability"},
                {"schema_version", snapshot.schema_version},
                {"semantic_sha256", ruleSemanticSha256(snapshot)},
                {"snapshot_id", snapshot.snapshot_id}};
}

// Signs a document under a domain and answers its canonical text.
inline std::string signDistributionDocument(const RulePackageSigner& signer, Json document, const char* domain) {
    // Lets a document that is already signed be edited and signed again: the old signature must
    // not become part of the signed text.
    document.erase("signature");
    const std::string unsignedText = encodeSignedRuleCanonicalJson(document);
    // The signed message is the domain, a newline and the canonical text without the signature.
    // The text has to be taken before this member is added.
    document["signature"] = signer.signatureHex(std::string(domain) + "\n" + unsignedText);
    return encodeSignedRuleCanonicalJson(document);
}

// Heads and pages are signed under different domains, so with the same key a signature made for
// one does not verify for the other.
inline std::string signHead(const RulePackageSigner& signer, Json document) {
    return signDistributionDocument(signer, std::move(document), "NURV_SIGNED_RULE_DISTRIBUTION_HEAD_SIGNATURE_V1");
}
inline std::string signPage(const RulePackageSigner& signer, Json document) {
    return signDistributionDocument(signer, std::move(document), "NURV_SIGNED_RULE_DISTRIBUTION_PAGE_SIGNATURE_V1");
}

// The entry by which a page vouches for one package: the envelope digest covers the exact text, so
// the package must be delivered unchanged.
inline Json pageItemFor(const std::string& packageText) {
    const SignedRulePackage package = parseSignedRulePackage(packageText);
    return Json{{"content_sha256", package.contentSha256},
                {"envelope_sha256", rulePackageExactEnvelopeSha256(packageText)},
                {"revision", package.revision()}};
}

// The client's position in the chain: the last revision it holds and the digest of that package.
// The defaults, 0 and no digest, ask for the chain from its start.
struct PageRequest {
    std::string requestId;
    std::int64_t afterRevision = 0;
    std::optional<std::string> afterEnvelopeSha256;
};

// The unsigned page document of an answer.
inline Json distributionPageDocumentFor(const RulePackageSigner& signer, const PageRequest& request,
                                        const std::string& headText, const std::vector<std::string>& packages,
                                        bool isLastPage, Instant issuedAt, Duration validFor) {
    // Items keep the order of the packages, so that entry i describes package i of the delivery.
    Json items = Json::array();
    for (const std::string& package : packages) items.push_back(pageItemFor(package));
    // The request's id and position are repeated under the signature, which binds the page to one
    // question, and the head digest binds it to one head text. The evaluator version and the limit
    // of 16 are constants here, not taken from the request. With 900 s of validity, a page issued
    // at 12:00:00 expires at 12:15:00.
    return Json{{"algorithm", "ed25519"},
                {"channel", "stable"},
                {"environment", "production"},
                {"expires_at", (issuedAt + validFor).toUtc().toIso8601()},
                {"format", "nurv.signed_rule_distribution_page.v1"},
                {"hash_algorithm", "sha256"},
                {"head_claim_sha256", headEnvelopeSha256(headText)},
                {"is_last_page", isLastPage},
                {"issued_at", issuedAt.toUtc().toIso8601()},
                {"items", items},
                {"key_id", signer.keyId()},
                {"product", "nurv_stable"},
                {"query_after_envelope_sha256",
                 request.afterEnvelopeSha256 ? Json(*request.afterEnvelopeSha256) : Json(nullptr)},
                {"query_after_revision", request.afterRevision},
                {"query_evaluator_version", 1},
                {"query_limit", 16},
                {"request_id", request.requestId},
                {"ruleset_key", "rental_repair_availability"}};
}

inline Json distributionDeliveryJson(const std::string& requestId, Instant serverTime, const std::string& head,
                                     const std::string& page, const std::vector<std::string>& packages) {
    // Head, page and packages travel as strings inside the JSON, not as nested objects, so their
    // signed bytes survive the outer encoding. The delivery itself has no signature.
    return Json{{"format", "nurv.rule_distribution_delivery.v1"},
                {"request_id", requestId},
                {"ruleset_key", "rental_repair_availability"},
                {"server_time", serverTime.toUtc().toIso8601()},
                {"signed_head", head},
                {"signed_page", page},
                {"signed_packages", packages}};
}

inline PageRequest pageRequestOf(const RecordedRequest& request) {
    // The recorded target is only a path with a query, so a placeholder scheme and host are put in
    // front to make it a full URL.
    const QUrlQuery query(QUrl(QString::fromStdString("http://host" + request.target)).query());
    PageRequest page;
    page.requestId = query.queryItemValue("request_id").toStdString();
    // A missing or unreadable number becomes 0, which asks for the chain from the start.
    page.afterRevision = query.queryItemValue("after_revision").toLongLong();
    // Tells an absent parameter from an empty one: only an absent one leaves the digest unset.
    if (query.hasQueryItem("after_envelope_sha256")) {
        page.afterEnvelopeSha256 = query.queryItemValue("after_envelope_sha256").toStdString();
    }
    return page;
}

// The server side of the distribution over a chain of signed packages.
class DistributionChain {
public:
    // The signer and the clock are kept by reference and must outlive the chain. At least one
    // package is needed, because the head is made from the last one.
    DistributionChain(const RulePackageSigner& signer, int packages, const Clock& clock)
        : signer_(signer), chain_(signedRuleChain(signer, packages)), clock_(clock) {}

    const std::vector<std::string>& packages() const { return chain_; }
    std::string headText() const { return signHead(signer_, distributionHeadDocumentFor(signer_, chain_.back())); }
    // How far the server's clock is ahead of the device's.
    void setServerAhead(Duration ahead) { ahead_ = ahead; }
    // Changes each answer before it is sent.
    void setAnswerEdit(std::function<void(Json&)> edit) { edit_ = std::move(edit); }

    // Revision n stands at index n - 1, so the revision asked after is also the index of the first
    // package to send. With 20 packages, after 0 gives revisions 1 to 16 and is not the last page;
    // after 16 gives 17 to 20 and is. After 20 or more the page is empty and marked last. The
    // envelope digest of the request is echoed but not compared with the chain.
    Json answerTo(const PageRequest& request) const {
        // A negative revision is raised to 0 first, as the cast to an unsigned type would turn it
        // into a huge index.
        const auto after = static_cast<std::size_t>(std::max<std::int64_t>(request.afterRevision, 0));
        const std::size_t end = std::min(chain_.size(), after + 16);
        const std::vector<std::string> page(chain_.begin() + static_cast<std::ptrdiff_t>(std::min(after, end)),
                                            chain_.begin() + static_cast<std::ptrdiff_t>(end));
        // One reading of the clock serves both as the page's issue time and as the delivery's
        // server time, so they cannot differ unless an edit changes them.
        const Instant serverTime = clock_.now().toUtc() + ahead_;
        const std::string head = headText();
        const std::string pageText =
            signPage(signer_, distributionPageDocumentFor(signer_, request, head, page, end == chain_.size(),
                                                          serverTime, std::chrono::seconds(900)));
        Json answer = distributionDeliveryJson(request.requestId, serverTime, head, pageText, page);
        // Runs after signing, so an edit of the signed texts reaches the client with signatures
        // and digests that no longer match.
        if (edit_) edit_(answer);
        return answer;
    }

    void serveOn(FakeHttpServer& server) const {
        // The route holds a pointer to this chain, which must stay alive and in place while the
        // server can answer. Each request builds its answer anew, so a later clock shift or edit
        // applies from the next request.
        server.route("GET", "/api/nurv-rules/distribution", [this](const RecordedRequest& request) {
            return FakeResponse::json(200, answerTo(pageRequestOf(request)));
        });
    }

private:
    const RulePackageSigner& signer_;
    std::vector<std::string> chain_;
    const Clock& clock_;
    Duration ahead_{0};
    std::function<void(Json&)> edit_;
};

// A temporary rule storage: verified_snapshots and a marked
// distribution_state side by side.
inline void makeRuleStorageFolders(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "verified_snapshots");
    std::filesystem::create_directories(root / "distribution_state");
    // The marker is written after its folder exists, since opening a file does not create folders;
    // the temporary stream closes it at the end of the statement.
    std::ofstream(root / "distribution_state" / kRuleStateRootMarkerName, std::ios::binary)
        << kRuleStateRootMarkerBytes;
}

}  // namespace nurv::testing
