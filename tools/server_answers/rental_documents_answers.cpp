/*
 * Works out the answers about the rental documents configuration from the arguments alone and
 * keeps nothing between calls. A publication is checked in order for role, body shape, repetition
 * and revision, and only then becomes a new document. The caller has to save the outcome's stored
 * document and remember the operation id, since both come back as arguments of the next PUT.
 */
#include "server_answers/rental_documents_answers.h"

#include "server_answers/server_answers.h"

namespace nurv::serving {

namespace {

Json documentsRefusal(const std::string& code, const std::string& message) {
    return Json{{"detail", {{"code", code}, {"message", message}}}};
}

// A body that is not an object reads as having no members, so the callers need only their null
// checks.
const Json* memberOf(const Json& body, const char* key) { return body.is_object() ? findMember(body, key) : nullptr; }

}  // namespace

Json emptyRentalDocumentsDocument() {
    return Json{{"revision", 1}, {"base_template", ""}, {"profiles", Json::array()}, {"category_rules", Json::array()}};
}

Json rentalDocumentsAnswer(const Json& stored, const Json& inventoryCategories) {
    Json answer = stored.is_object() ? stored : emptyRentalDocumentsDocument();
    Json options = Json::array();
    const Json* categories = memberOf(inventoryCategories, "categories");
    if (categories != nullptr && categories->is_array()) {
        for (const Json& category : *categories) {
            if (!category.is_object()) continue;
            options.push_back(Json{{"id", category.value("id", Json())}, {"name", category.value("name", Json())}});
        }
    }
    // Replaces a stored list of the same name, so the options follow the registry given with this
    // call.
    answer["category_options"] = std::move(options);
    return answer;
}

RentalDocumentsPutOutcome rentalDocumentsPutOutcome(const Json& stored, const Json& body, bool superAdministrator,
                                                    const std::string& lastOperationId) {
    // The role is checked before the body, so another user gets 403 even for a malformed request.
    if (!superAdministrator)
        return {403, problemAnswer(403, "Forbidden", "Договоры и правила меняет только суперадминистратор."), {}};
    const Json* expected = memberOf(body, "expected_revision");
    const Json* operation = memberOf(body, "operation_id");
    const Json* profiles = memberOf(body, "profiles");
    const Json* rules = memberOf(body, "category_rules");
    const Json* base = memberOf(body, "base_template");
    if (expected == nullptr || !expected->is_number_integer() || operation == nullptr || !operation->is_string() ||
        operation->get<std::string>().empty() || profiles == nullptr || !profiles->is_array() || rules == nullptr ||
        !rules->is_array() || (base != nullptr && !base->is_string()))
        return {422, documentsRefusal("rental_documents_invalid", "Некорректный запрос публикации договоров."), {}};
    const std::string operationId = operation->get<std::string>();
    const Json current = stored.is_object() ? stored : emptyRentalDocumentsDocument();
    const std::int64_t revision = current.value("revision", std::int64_t{0});
    // A repeat has to be recognised before the conflict check. Expecting 4 stored revision 5; the
    // same operation sent again still expects 4, and 4 + 1 equals 5, so it gets 200 with the
    // current document and nothing to store. Below, it would be a conflict.
    if (operationId == lastOperationId && expected->get<std::int64_t>() + 1 == revision) return {200, current, {}};
    if (expected->get<std::int64_t>() != revision)
        return {
            409, documentsRefusal("rental_documents_revision_conflict", "Правила уже изменены. Обновите экран."), {}};
    Json next = current;
    next["revision"] = revision + 1;
    // A missing base text clears the earlier one instead of keeping it.
    next["base_template"] = base != nullptr ? *base : Json("");
    next["profiles"] = *profiles;
    next["category_rules"] = *rules;
    // The options belong to the GET answer and are rebuilt there, so they are not kept.
    next.erase("category_options");
    return {200, next, next};
}

}  // namespace nurv::serving
