#include "partners/states/partner_record_forms.h"

#include "core/base/errors.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/database/kept_create.h"
#include "core/database/main_database.h"
#include "core/errors/state_refusal_text.h"
#include "partners/client/partner_rentals_api_client.h"

#include <exception>
#include <regex>

namespace nurv {

namespace {

std::string requisitesValueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

Json optionalTextJson(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

std::optional<std::int64_t> parseSharePercent(const std::string& text) {
    static const std::regex pattern("^(\\d{1,3})(\\.(\\d{1,2}))?$");
    std::string normalised = trimText(text);
    for (char& c : normalised)
        if (c == ',') c = '.';
    std::smatch match;
    if (!std::regex_match(normalised, match, pattern)) return std::nullopt;
    std::string fraction = match[3].str();
    while (fraction.size() < 2) fraction.push_back('0');
    const std::int64_t value = std::stoll(match[1].str()) * 100 + std::stoll(fraction);
    if (value > 10000) return std::nullopt;
    return value;
}

std::string sharePercentText(std::int64_t shareBps) {
    const std::int64_t hundredths = shareBps % 100;
    return std::to_string(shareBps / 100) + "," + (hundredths < 10 ? "0" : "") + std::to_string(hundredths);
}

PartnerFormErrors validatePartnerForm(const PartnerFormState& form) {
    PartnerFormErrors errors;
    if (trimText(form.name).empty()) errors.name = "Укажи название партнёра";
    if (!parseSharePercent(form.share)) errors.share = "Укажи долю от 0 до 100%";
    return errors;
}

QCoro::Task<void> submitPartnerForm(std::shared_ptr<PartnerFormState> form) {
    if (form->busy || validatePartnerForm(*form).any()) co_return;
    form->busy = true;
    form->error.reset();
    try {
        const std::string name = trimText(form->name);
        const std::int64_t shareBps = *parseSharePercent(form->share);
        co_await form->save(name, shareBps, form->active);
        if (form->mounted) form->closedWith = true;
    } catch (const UnconfirmedCreateError& unconfirmed) {
        // The kept create's own Russian sentence: nothing else to log.
        form->error = personRefusalShown(unconfirmed, {}, nullptr);
    } catch (...) {
        form->error = "Не удалось сохранить партнёра. Проверь подключение и повтори.";
    }
    form->busy = false;
}

namespace {

// The opening's ids for its first create, then new ones for a create asked
// differently.
Json freshPartnerIds(PartnerRecordSave& record) {
    Json ids{{"operation_id", record.operationId}, {"id", record.newPartnerId}};
    record.operationId = record.newId ? record.newId() : generateUuidV4();
    record.newPartnerId = record.newId ? record.newId() : generateUuidV4();
    return ids;
}

}  // namespace

QCoro::Task<void> savePartnerRecord(std::shared_ptr<PartnerRecordSave> record, std::string name, std::int64_t shareBps,
                                    bool active) {
    if (record->pageActorId() != record->rememberedActorId) throw StateError("Сотрудник изменился.");
    if (record->partner) {
        Json body{{"operation_id", record->operationId},
                  {"expected_revision", record->partner->revision},
                  {"name", name},
                  {"share_bps", shareBps},
                  {"is_active", active}};
        co_await record->client->updatePartnerRecord(record->partner->id, std::move(body));
    } else {
        // The same partner asked again after a lost answer, in this opening
        // of the form or a later one, goes under the same ids.
        MainDatabase& database = record->client->storage();
        const KeptCreate create{"unconfirmed_create:partner:" + name, Json{{"name", name}, {"share_bps", shareBps}},
                                Clock::system().now()};
        const KeptCreateIds kept = keepCreateIds(database, create, [record] { return freshPartnerIds(*record); });
        Json body{{"operation_id", kept.ids.at("operation_id")},
                  {"id", kept.ids.at("id")},
                  {"name", name},
                  {"share_bps", shareBps},
                  {"user_id", nullptr}};
        std::exception_ptr failure;
        try {
            co_await record->client->createPartnerRecord(std::move(body));
        } catch (...) {
            failure = std::current_exception();
        }
        settleKeptCreate(database, create.name, failure, kPartnerUnconfirmedText);
    }
}

QCoro::Task<void> openPartnerForm(PartnerFormOpening opening, std::optional<PartnerProfile> partner) {
    auto record = std::make_shared<PartnerRecordSave>();
    record->client = opening.client;
    record->pageActorId = opening.pageActorId;
    record->rememberedActorId = opening.pageActorId();
    record->partner = partner;
    record->operationId = opening.newId ? opening.newId() : generateUuidV4();
    record->newPartnerId = opening.newId ? opening.newId() : generateUuidV4();
    record->newId = opening.newId;
    auto form = std::make_shared<PartnerFormState>();
    if (partner) {
        form->name = partner->name;
        form->share = sharePercentText(partner->share_bps);
        form->active = partner->is_active;
    }
    form->save = [record](std::string name, std::int64_t shareBps, bool active) {
        return savePartnerRecord(record, std::move(name), shareBps, active);
    };
    co_await opening.showForm(form);
    if (opening.pageMounted() && opening.pageActorId() == record->rememberedActorId) co_await opening.reloadPage();
}

std::string partnerRequisitesFieldLabel(const std::string& key) {
    static const std::vector<std::pair<std::string, std::string>> labels{
        {"phone", "Телефон"},
        {"contact_details", "Другие контакты"},
        {"admin_comment", "Комментарий администратора"},
        {"recipient", "Получатель / полное наименование"},
        {"tax_id", "ИНН"},
        {"address", "Адрес"},
        {"bank_name", "Банк"},
        {"bic", "БИК"},
        {"account", "Расчётный счёт"},
        {"correspondent_account", "Корреспондентский счёт"}};
    for (const auto& [field, label] : labels)
        if (field == key) return label;
    return key;
}

const std::string& PartnerRequisitesDialog::field(const std::string& key) const {
    static const std::string empty;
    for (const auto& [name, text] : fields)
        if (name == key) return text;
    return empty;
}

void PartnerRequisitesDialog::setField(const std::string& key, std::string text) {
    for (auto& [name, value] : fields) {
        if (name == key) {
            value = std::move(text);
            return;
        }
    }
    fields.emplace_back(key, std::move(text));
}

std::shared_ptr<PartnerRequisitesDialog> makePartnerRequisitesDialog(const PartnerRentalsApiClient* client,
                                                                     PartnerProfile partner, bool staffView) {
    auto dialog = std::make_shared<PartnerRequisitesDialog>();
    dialog->client = client;
    dialog->store = std::make_shared<PartnerOperationStore>(*client, partner.id);
    dialog->partner = std::move(partner);
    dialog->staffView = staffView;
    dialog->loginScope = client->partnerAccountKey();
    for (const char* key : kPartnerContactKeys) dialog->fields.emplace_back(key, std::string());
    for (const char* key : kPartnerRequisiteKeys) dialog->fields.emplace_back(key, std::string());
    return dialog;
}

void loadPartnerRequisitesForm(PartnerRequisitesDialog& dialog) {
    try {
        dialog.storedRequest.reset();
        if (dialog.staffView)
            dialog.storedRequest = dialog.store->readPendingPartnerOperation(kPartnerProfileOperation);
        Json source;
        if (dialog.storedRequest) {
            source = *dialog.storedRequest;
        } else {
            const PartnerProfile& partner = dialog.partner;
            source = Json{{"phone", optionalTextJson(partner.phone)},
                          {"contact_details", optionalTextJson(partner.contact_details)},
                          {"admin_comment", optionalTextJson(partner.admin_comment)},
                          {"requisites", partner.requisites ? *partner.requisites : Json(nullptr)}};
        }
        const Json requisites =
            source.value("requisites", Json()).is_object() ? source.at("requisites") : Json::object();
        for (auto& [key, text] : dialog.fields) {
            const Json own = source.value(key, Json());
            text = requisitesValueText(own.is_null() ? requisites.value(key, Json()) : own);
        }
        // A repeat of the stored save sends that very body.
        if (dialog.storedRequest) dialog.pendingBody = dialog.storedRequest;
    } catch (...) {
        dialog.message = "Не удалось прочитать сохранённые реквизиты.";
    }
    if (dialog.mounted && dialog.loginScope == dialog.client->partnerAccountKey()) dialog.loading = false;
}

std::vector<std::pair<std::string, std::string>> validatePartnerRequisites(const PartnerRequisitesDialog& dialog) {
    std::vector<std::pair<std::string, std::string>> errors;
    bool anyRequisite = false;
    for (const char* key : kPartnerRequisiteKeys)
        if (!trimText(dialog.field(key)).empty()) anyRequisite = true;
    if (!anyRequisite) return errors;
    for (const char* key : {"recipient", "bank_name", "bic", "account"})
        if (trimText(dialog.field(key)).empty()) errors.emplace_back(key, "Заполни поле");
    const auto digits = [&](const char* key, std::size_t count) {
        const std::string text = trimText(dialog.field(key));
        if (text.empty()) return;
        if (!allDigits(text) || text.size() != count)
            errors.emplace_back(key, "Нужно " + russianCount(static_cast<long long>(count), "цифра", "цифры", "цифр"));
    };
    digits("bic", 9);
    digits("account", 20);
    digits("correspondent_account", 20);
    const std::string taxId = trimText(dialog.field("tax_id"));
    if (!taxId.empty() && (!allDigits(taxId) || (taxId.size() != 10 && taxId.size() != 12)))
        errors.emplace_back("tax_id", "ИНН содержит 10 или 12 цифр");
    // A required field that is empty says so once.
    std::vector<std::pair<std::string, std::string>> unique;
    for (const auto& error : errors) {
        bool seen = false;
        for (const auto& kept : unique)
            if (kept.first == error.first) seen = true;
        if (!seen) unique.push_back(error);
    }
    return unique;
}

QCoro::Task<void> savePartnerRequisites(std::shared_ptr<PartnerRequisitesDialog> dialog) {
    if (!validatePartnerRequisites(*dialog).empty() || dialog->loginScope != dialog->client->partnerAccountKey())
        co_return;
    if (!dialog->pendingBody) {
        Json requisites = Json::object();
        bool anyValue = false;
        for (const char* key : kPartnerRequisiteKeys) {
            const std::string text = trimText(dialog->field(key));
            requisites[key] = text.empty() ? Json(nullptr) : Json(text);
            anyValue = anyValue || !text.empty();
        }
        dialog->pendingBody = Json{{"operation_id", dialog->newId ? dialog->newId() : generateUuidV4()},
                                   {"expected_revision", dialog->partner.revision},
                                   {"phone", trimText(dialog->field("phone"))},
                                   {"contact_details", trimText(dialog->field("contact_details"))},
                                   {"admin_comment", trimText(dialog->field("admin_comment"))},
                                   {"requisites", anyValue ? requisites : Json(nullptr)}};
    }
    const Json body = *dialog->pendingBody;
    dialog->busy = true;
    dialog->error.reset();
    const std::string partnerId = dialog->partner.id;
    const Json expected = body.value("expected_revision", Json());
    const auto accept = [partnerId, expected](const Json& answer) {
        if (!answer.is_object() || answer.value("id", Json()) != Json(partnerId)) return false;
        const Json revision = answer.value("revision", Json());
        return revision.is_number_integer() && expected.is_number_integer() &&
               revision.get<std::int64_t>() == expected.get<std::int64_t>() + 1;
    };
    try {
        const std::string path = "/api/partner-rentals/partners/" + partnerPathSegment(partnerId);
        const PartnerOperationStore::Acceptance acceptance = accept;
        const std::string kind = kPartnerProfileOperation;
        co_await dialog->store->submitPartnerOperation(kind, "PATCH", path, body, acceptance);
        if (dialog->mounted && dialog->loginScope == dialog->client->partnerAccountKey()) dialog->closedWith = true;
    } catch (...) {
        dialog->error =
            "Сохранение не подтверждено. Повтор отправит те же реквизиты; при конфликте требуется обновить данные.";
    }
    dialog->busy = false;
}

QCoro::Task<void> closeRefusedRequisitesAttempt(std::shared_ptr<PartnerRequisitesDialog> dialog) {
    try {
        dialog->store->discardRejectedPartnerOperation(kPartnerProfileOperation);
        if (dialog->mounted) dialog->closedWith = true;
    } catch (...) {
        dialog->error = "Нет подтверждённого отказа. Сначала проверь сохранение.";
    }
    co_return;
}

}  // namespace nurv
