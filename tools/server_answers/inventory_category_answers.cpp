/*
 * Builds the category registry document and decides what a PUT does to it, without keeping
 * anything itself. The caller passes in the stored document and the last accepted operation id,
 * and must keep the returned document and the new id for the next call.
 */
#include "server_answers/inventory_category_answers.h"

#include "server_answers/server_answers.h"

namespace nurv::serving {

namespace {

Json categoryRefusal(const std::string& code, const std::string& message) {
    return Json{{"detail", {{"code", code}, {"message", message}}}};
}

// The operation id goes into a copy, so it appears in the answer but not in the document to be
// kept.
Json confirmedAnswer(const Json& stored, const std::string& operationId) {
    Json answer = stored;
    answer["operation_id"] = operationId;
    return answer;
}

}  // namespace

Json inventoryCategoryRegistryDocument(std::int64_t revision, Json categories,
                                       std::optional<Json> rentalDocumentRuntime) {
    Json document{{"schema_version", 1}, {"revision", revision}, {"categories", std::move(categories)}};
    if (rentalDocumentRuntime) document["rental_document_runtime"] = std::move(*rentalDocumentRuntime);
    return document;
}

InventoryCategoryPutOutcome inventoryCategoryPutOutcome(const Json& stored, const Json& body, bool administrator,
                                                        const std::string& lastOperationId) {
    if (!administrator)
        return {403, problemAnswer(403, "Forbidden", "Категории инвентаря меняет только администратор."), {}};
    const Json* expected = body.is_object() ? findMember(body, "expected_revision") : nullptr;
    const Json* operation = body.is_object() ? findMember(body, "operation_id") : nullptr;
    const Json* categories = body.is_object() ? findMember(body, "categories") : nullptr;
    // The list only has to be an array here; its entries are taken over unchecked, and an empty
    // list passes.
    if (expected == nullptr || !expected->is_number_integer() || operation == nullptr || !operation->is_string() ||
        operation->get<std::string>().empty() || categories == nullptr || !categories->is_array())
        return {422, categoryRefusal("inventory_categories_invalid", "Некорректный запрос изменения категорий."), {}};
    const std::string operationId = operation->get<std::string>();
    const std::int64_t revision = stored.value("revision", std::int64_t{0});
    // A repeat still names the revision it was based on, so it must be recognised before the
    // conflict check. With the stored revision at 5, the last operation sent again with expected
    // revision 4 gets 200 and nothing to store; another operation id with 4 gets 409.
    if (operationId == lastOperationId && expected->get<std::int64_t>() + 1 == revision)
        return {200, confirmedAnswer(stored, operationId), {}};
    if (expected->get<std::int64_t>() != revision)
        return {409,
                categoryRefusal("inventory_category_revision_conflict",
                                "Категории уже изменил другой сотрудник. Обнови категории и повтори сохранение."),
                {}};
    // Starting from the stored document carries its other members, such as
    // "rental_document_runtime", into the next revision.
    Json next = stored;
    next["revision"] = revision + 1;
    next["categories"] = *categories;
    return {200, confirmedAnswer(next, operationId), next};
}

}  // namespace nurv::serving
