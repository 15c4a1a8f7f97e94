/*
 * Feeds signed catalogue answers to verifySignedCatalogDelivery and compares either the verified
 * document and envelope or the exact refusal text. CatalogSigner supplies both the signed answer
 * and the keyring that accepts it, so a case breaks the delivery by altering the answer after
 * signing or by signing with another key. The expected texts show three layers of refusal before
 * the document is read: the shape of the envelope, the digest, then the signature. Documents that
 * are signed correctly but have bad content get the document reader's own texts.
 */
#include "navigation/catalog/signed_catalog_delivery.h"

#include "core/base/errors.h"
#include "support/catalog_engine_routes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::catalogDocumentJson;
using testing::catalogRecord;
using testing::CatalogSigner;

Json menuDocument() { return catalogDocumentJson("menu", 3, Json::array({catalogRecord("rentals", "Прокаты")})); }

// Turns the outcome into one comparable string: the text of a FormatError, or "accepted" when
// nothing is thrown. An exception of another type is not caught here and fails the test.
std::string refusal(const Json& answer, const PinnedRuleKeyring& keyring) {
    try {
        verifySignedCatalogDelivery(answer, keyring);
    } catch (const FormatError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(SignedCatalogDelivery, GivesTheDocumentAndTheFourKeyEnvelope) {
    const CatalogSigner signer;
    Json answer = signer.signedAnswer(menuDocument());
    // The extra member is added after signing and does not disturb verification, but it must not
    // reach the returned envelope.
    answer["served_at"] = "2026-12-17T10:00:00Z";
    const VerifiedCatalog verified = verifySignedCatalogDelivery(answer, signer.keyring());
    EXPECT_EQ(verified.document.kind, "menu");
    EXPECT_EQ(verified.document.revision, 3);
    ASSERT_EQ(verified.document.entries.size(), 1u);
    EXPECT_EQ(verified.document.entries[0].title, "Прокаты");
    std::vector<std::string> keys;
    for (const auto& [key, value] : verified.envelope.items()) keys.push_back(key);
    // Comparing whole vectors fixes the order of the keys as well as their number, so a fifth key
    // such as served_at would fail here.
    EXPECT_EQ(keys, (std::vector<std::string>{"document", "document_sha256", "key_id", "signature"}));
    EXPECT_EQ(verified.envelope["signature"], answer["signature"]);
}

TEST(SignedCatalogDelivery, RefusesEachBrokenEnvelopeWithItsText) {
    const CatalogSigner signer;
    // The lambdas below capture this answer by reference and change a copy, so each case starts
    // from an intact delivery.
    const Json good = signer.signedAnswer(menuDocument());
    const std::string unsigned_ = "Справочник пришёл без подписи.";
    struct Case {
        const char* name;
        std::function<Json()> answer;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"list", [] { return Json::array(); }, "Некорректный справочник: ответ сервера."},
        {"no document",
         [&] {
             Json a = good;
             a.erase("document");
             return a;
         },
         unsigned_},
        {"document text",
         [&] {
             Json a = good;
             a["document"] = "{}";
             return a;
         },
         unsigned_},
        {"upper-case digest",
         [&] {
             Json a = good;
             std::string digest = a["document_sha256"].get<std::string>();
             // The cast to unsigned char is needed because std::toupper has undefined behaviour
             // for negative char values.
             for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             a["document_sha256"] = digest;
             return a;
         },
         unsigned_},
        {"short digest",
         [&] {
             Json a = good;
             a["document_sha256"] = "abc";
             return a;
         },
         unsigned_},
        {"key id number",
         [&] {
             Json a = good;
             a["key_id"] = 7;
             return a;
         },
         unsigned_},
        {"no signature",
         [&] {
             Json a = good;
             a.erase("signature");
             return a;
         },
         unsigned_},
        {"changed document",
         [&] {
             Json a = good;
             // The digest still belongs to revision 3, so the mismatch is reported before the
             // signature matters.
             a["document"]["revision"] = 4;
             return a;
         },
         "Отпечаток справочника не совпал."},
        {"other digest",
         [&] {
             Json a = good;
             // Sixty-four lower-case hex characters have the right shape, so this digest gets as
             // far as the comparison, while "abc" above is refused as unsigned.
             a["document_sha256"] = std::string(64, 'a');
             return a;
         },
         "Отпечаток справочника не совпал."},
        {"unknown key id",
         [&] {
             Json a = good;
             // A string is a well-formed key id, unlike the number 7 above, so the refusal moves
             // from the envelope's shape to the signature.
             a["key_id"] = "retired-key";
             return a;
         },
         "Подпись справочника не подтверждена."},
        {"other key", [&] { return CatalogSigner(9).signedAnswer(menuDocument()); },
         "Подпись справочника не подтверждена."},
        {"malformed signature",
         [&] {
             Json a = good;
             a["signature"] = "00";
             return a;
         },
         "Подпись справочника не подтверждена."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.answer(), signer.keyring()), c.text) << c.name;
}

// The reader's refusals come after a valid signature, unchanged.
TEST(SignedCatalogDelivery, PassesTheDocumentReadersRefusals) {
    const CatalogSigner signer;
    const std::string badDocument = "Некорректный документ справочника.";
    const std::string badRecord = "Некорректная запись справочника.";
    Json many = Json::array();
    // The ids run from r0 to r200 without repeats, so the count of 201 is the reason for the
    // refusal and not a duplicate.
    for (int i = 0; i < 201; ++i) many.push_back(catalogRecord("r" + std::to_string(i), "Запись"));
    struct Case {
        const char* name;
        Json document;
        std::string text;
    };
    Json sixth = menuDocument();
    sixth["note"] = "x";
    const std::vector<Case> cases = {
        {"sixth key", sixth, badDocument},
        {"revision -1", catalogDocumentJson("menu", -1, Json::array({catalogRecord("a", "А")})), badDocument},
        {"no records", catalogDocumentJson("menu", 1, Json::array()), badDocument},
        {"201 records", catalogDocumentJson("menu", 1, many), badDocument},
        {"blank title", catalogDocumentJson("menu", 1, Json::array({catalogRecord("a", "   ")})), badRecord},
        {"81 characters", catalogDocumentJson("menu", 1, Json::array({catalogRecord("a", std::string(81, 'x'))})),
         badRecord},
        {"same id twice",
         catalogDocumentJson("menu", 1, Json::array({catalogRecord("a", "А"), catalogRecord("a", "Б")})),
         "В справочнике повторяются записи."},
    };
    // The altered document itself is signed here, so digest and signature match and the text can
    // only come from reading the content.
    for (const Case& c : cases) EXPECT_EQ(refusal(signer.signedAnswer(c.document), signer.keyring()), c.text) << c.name;
    // Accepted side of the limits refused above: 200 records against 201, titles of 80 characters
    // against 81, and revision 0 against -1.
    Json limit = Json::array();
    for (int i = 0; i < 200; ++i) limit.push_back(catalogRecord("r" + std::to_string(i), std::string(80, 'x')));
    EXPECT_EQ(refusal(signer.signedAnswer(catalogDocumentJson("menu", 0, limit)), signer.keyring()), "accepted");
}

}  // namespace
}  // namespace nurv
