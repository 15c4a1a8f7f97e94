// The server's rental documents publication: who may publish, which bodies
// are refused, the revision check and a repeated operation.

#include "server_answers/rental_documents_answers.h"

#include <gtest/gtest.h>

namespace nurv::serving {
namespace {

// A body that is accepted when its revision is the stored one. Both parameters are Json and not a
// number and a string, so that a test can also pass null or "4" and see the type refused.
Json publication(Json expectedRevision, Json operationId) {
    return Json{{"expected_revision", std::move(expectedRevision)},
                {"operation_id", std::move(operationId)},
                {"base_template", "Договор № {{rental_number}}"},
                {"profiles", Json::array({Json{{"id", "rdp_1"}, {"name", "Основной"}}})},
                {"category_rules", Json::array({Json{{"category_id", "adult"}, {"enabled", true}}})}};
}

// The empty document with its revision set, so the tests do not depend on the revision an empty
// one starts with.
Json storedAt(std::int64_t revision) {
    Json stored = emptyRentalDocumentsDocument();
    stored["revision"] = revision;
    return stored;
}

TEST(RentalDocumentsAnswersTest, RefusalsChangeNothing) {
    // Each spoiled body is the good one for revision 4 with a single member wrong, so the refusal
    // can only come from that member.
    Json noProfiles = publication(4, "op-2");
    noProfiles.erase("profiles");
    Json textRules = publication(4, "op-2");
    textRules["category_rules"] = "none";
    Json numberTemplate = publication(4, "op-2");
    numberTemplate["base_template"] = 7;
    const struct {
        const char* what;
        Json body;
        bool superAdministrator;
        int status;
        // Empty where only the status is checked.
        const char* code;
    } cases[] = {
        {"an administrator", publication(4, "op-2"), false, 403, ""},
        {"no revision", publication(nullptr, "op-2"), true, 422, "rental_documents_invalid"},
        {"a revision as text", publication("4", "op-2"), true, 422, "rental_documents_invalid"},
        {"an empty operation id", publication(4, ""), true, 422, "rental_documents_invalid"},
        {"no profiles", noProfiles, true, 422, "rental_documents_invalid"},
        {"rules that are no list", textRules, true, 422, "rental_documents_invalid"},
        {"a base text that is no text", numberTemplate, true, 422, "rental_documents_invalid"},
        {"an older revision", publication(3, "op-2"), true, 409, "rental_documents_revision_conflict"},
        {"a body that is no object", Json::array(), true, 422, "rental_documents_invalid"},
    };
    for (const auto& c : cases) {
        // The stored revision is 4 and the last operation is "op-1", while the valid ids sent are
        // "op-2". None of the cases can therefore pass as a repeat.
        const RentalDocumentsPutOutcome outcome =
            rentalDocumentsPutOutcome(storedAt(4), c.body, c.superAdministrator, "op-1");
        EXPECT_EQ(outcome.status, c.status) << c.what;
        // An outcome without a stored document gives the caller nothing to write, which is how a
        // refusal leaves the publication as it was.
        EXPECT_FALSE(outcome.stored.has_value()) << c.what;
        // For the administrator's 403 the answer is not looked into, since at() would throw if it
        // had no such detail.
        if (*c.code != '\0') {
            EXPECT_EQ(outcome.answer.at("detail").at("code"), c.code) << c.what;
        }
    }
}

TEST(RentalDocumentsAnswersTest, AnAcceptedPublicationIsStoredAtTheNextRevisionAndARepeatIsAnsweredAsItWas) {
    Json stored = storedAt(4);
    // A member the publication does not carry must survive it: the new document is built upon the
    // stored one.
    stored["unknown_member"] = "kept";
    const RentalDocumentsPutOutcome accepted = rentalDocumentsPutOutcome(stored, publication(4, "op-2"), true, "op-1");
    ASSERT_EQ(accepted.status, 200);
    // Asserted, not expected, because the lines below dereference it.
    ASSERT_TRUE(accepted.stored.has_value());
    // One above the stored 4; the revision sent is the one the publisher saw, not the new one.
    EXPECT_EQ(accepted.stored->at("revision"), 5);
    EXPECT_EQ(accepted.stored->at("base_template"), "Договор № {{rental_number}}");
    EXPECT_EQ(accepted.stored->at("profiles")[0].at("id"), "rdp_1");
    EXPECT_EQ(accepted.stored->at("category_rules")[0].at("category_id"), "adult");
    EXPECT_EQ(accepted.stored->at("unknown_member"), "kept");
    // The publisher gets back the very document that is stored, with its new revision.
    EXPECT_EQ(accepted.answer, *accepted.stored);

    // The same operation again, after it was stored: the stored answer, no
    // second revision; another operation on the old revision is a conflict.
    const RentalDocumentsPutOutcome repeated =
        rentalDocumentsPutOutcome(*accepted.stored, publication(4, "op-2"), true, "op-2");
    // Both requests name revision 4 against a stored 5. "op-2" equals the last stored operation
    // and gets 200, while "op-3" gets 409, so the operation id has to be compared before the
    // revision.
    EXPECT_EQ(repeated.status, 200);
    EXPECT_FALSE(repeated.stored.has_value());
    EXPECT_EQ(repeated.answer.at("revision"), 5);
    EXPECT_EQ(rentalDocumentsPutOutcome(*accepted.stored, publication(4, "op-3"), true, "op-2").status, 409);
}

TEST(RentalDocumentsAnswersTest, TheReadAnswerNamesTheRegistrysCategories) {
    // The first category has tariffs and the second has none; neither may matter to the options.
    const Json registry{
        {"revision", 3},
        {"categories", Json::array({Json{{"id", "adult"}, {"name", "Взрослые"}, {"tariffs", Json::array()}},
                                    Json{{"id", "ic_helmet"}, {"name", "Шлемы"}}})}};
    const Json answer = rentalDocumentsAnswer(storedAt(2), registry);
    EXPECT_EQ(answer.at("revision"), 2);
    // Compared whole, so an option that carried the tariffs along would fail. The order is the
    // registry's.
    EXPECT_EQ(answer.at("category_options"),
              Json::array({Json{{"id", "adult"}, {"name", "Взрослые"}}, Json{{"id", "ic_helmet"}, {"name", "Шлемы"}}}));
    // With nothing stored yet the answer is still a full document, at revision 1.
    EXPECT_EQ(rentalDocumentsAnswer(Json(nullptr), Json(nullptr)).at("revision"), 1);
    // Without a registry the list is empty but present, as at() would throw on a missing member.
    EXPECT_TRUE(rentalDocumentsAnswer(storedAt(2), Json(nullptr)).at("category_options").empty());
}

}  // namespace
}  // namespace nurv::serving
