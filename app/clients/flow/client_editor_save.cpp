#include "clients/flow/client_editor_save.h"

#include "clients/creation/client_creation_rules.h"
#include "clients/identity/client_identity_service.h"
#include "clients/identity/load_cached_client_record.h"
#include "clients/legacy/legacy_client_writer.h"
#include "clients/records/client_duplicate_phone.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/errors/server_rejection.h"
#include "core/text/russian_phone.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

const std::vector<ClientRecord>& duplicateSource(ClientEditorShell& shell) {
    return shell.loadedClients().empty() ? shell.visibleClients() : shell.loadedClients();
}

void tell(ClientEditorShell& shell, const std::string& text) {
    if (shell.isShellMounted()) shell.showStatusNotice(text);
}

std::string failureTextOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return personErrorText(failure);
    } catch (...) {
        return "unknown error";
    }
}

Json legacyClientMap(const ClientEditorInputs& in, const std::string& phone, bool hasCard, const std::string& now) {
    Json map = Json::object();
    map["last_name"] = trimText(in.lastName);
    map["first_name"] = trimText(in.firstName);
    map["middle_name"] = trimText(in.middleName);
    map["phone"] = trimText(in.phone);
    map["phone_normalized"] = phone;
    map["passport"] = trimText(in.passport);
    map["address"] = trimText(in.address);
    map["referral_source"] = trimText(in.referralSource);
    map["has_card"] = hasCard ? 1 : 0;
    map["created_at"] = now;
    return map;
}

QCoro::Task<std::optional<ClientRecord>> saveOnLegacyBackend(ClientEditorShell& shell, std::string phone) {
    ClientEditorInputs& in = shell.clientEditorInputs();
    const std::optional<ClientRecord> selected = shell.selectedClient();
    const bool cardNeeded = in.clubCard && (!selected || !selected->has_card);
    const std::string now = shell.clock().now().toUtc().toIso8601();
    Json map = legacyClientMap(in, phone, selected && selected->has_card, now);
    LegacyClientWriter& writer = shell.legacyClientWriter();
    std::optional<ClientRecord> remembered;
    if (!selected) {
        const std::string localId = newLegacyLocalClientId(shell.clock());
        map["local_client_id"] = localId;
        writer.saveLegacyClient(shell.legacyDeviceId(), map);
        co_await shell.reloadClientLists();
        for (const ClientRecord& client : shell.visibleClients()) {
            if (client.local_client_id.value_or(std::string()) != localId) continue;
            shell.selectClient(client);
            if (cardNeeded) remembered = client;
        }
        tell(shell, "Клиент сохранен локально и поставлен в очередь");
    } else {
        if (selected->local_client_id && !selected->local_client_id->empty())
            map["local_client_id"] = *selected->local_client_id;
        if (selected->id > 0) {
            writer.queueLegacyClientUpdate(selected->id, shell.legacyDeviceId(), map);
        } else {
            writer.saveLegacyClient(shell.legacyDeviceId(), map);
        }
        if (cardNeeded) remembered = selected;
        tell(shell, "Изменения клиента поставлены в очередь");
        co_await shell.reloadClientLists();
    }
    co_return remembered;
}

QCoro::Task<std::optional<ClientRecord>> saveClientOnCurrentBackend(ClientEditorShell& shell, std::string phone) {
    ClientEditorInputs& in = shell.clientEditorInputs();
    const std::optional<ClientRecord> selected = shell.selectedClient();
    ClientCreationScope scope;
    if (!selected) {
        scope = shell.clientCreationScope({});
        if (trimText(scope.pointId).empty()) throw StateError("Для создания клиента выберите точку.");
        if (!scope.administrator && trimText(scope.employeeServerId).empty())
            throw StateError("Аккаунт обычного пользователя должен быть привязан к сотруднику.");
    }
    bool passportCleared = false;
    if (selected && !trimText(selected->passport.value_or(std::string())).empty() && trimText(in.passport).empty() &&
        shell.isAdministrator()) {
        passportCleared = co_await shell.confirmPassportClearing(*selected);
        if (!passportCleared) {
            in.passport = selected->passport.value_or(std::string());
            shell.refreshOpenClientDialog();
            tell(shell, kPassportKeptNotice);
        }
    }
    const bool cardNeeded = in.clubCard && (!selected || !selected->has_card);
    ClientIdentityInput input;
    input.lastName = trimText(in.lastName);
    input.firstName = trimText(in.firstName);
    input.middleName = trimText(in.middleName);
    input.phone = selected ? phone : trimText(in.phone);
    input.documentNumber = trimText(in.passport);
    input.comment = trimText(in.address);
    input.referralSource = trimText(in.referralSource);
    input.clubCard = selected ? selected->has_card : in.clubCard;
    input.registrationPromoCode =
        !selected && shell.rentalPromotionsEnabled() ? toUpperText(trimText(in.promoCode)) : std::string();
    input.passportCleared = passportCleared;
    const ClientIdentityResult result = shell.clientIdentityService().resolveOrCreateClientIdentity(
        scope.employeeServerId, input, scope.pointId, scope.pointName, selected ? &*selected : nullptr);

    std::optional<ClientRecord> record = loadCachedClientRecord(shell.entityCache(), shell.clock(), result.clientId);
    if (!record) {
        co_await shell.reloadClientLists();
        for (const ClientRecord& client : duplicateSource(shell))
            if (client.local_client_id.value_or(std::string()) == result.clientId) record = client;
    } else {
        shell.storeLoadedClients(mergeSavedClientIntoList(shell.loadedClients(), *record));
        shell.refreshPendingClientCount();
    }
    if (record) {
        if (!selected) {
            in = ClientEditorInputs{};
        }
        shell.selectClient(*record);
    }
    shell.appendDebugLog("client_save:ok entity_id=" + result.clientId +
                         " created=" + (result.created ? "true" : "false"));
    if (shell.isShellMounted()) {
        if (cardNeeded) {
            shell.showStatusNotice(kClientWithCardNotice);
        } else {
            shell.showStatusNotice(result.created ? kClientCreatedNotice : kClientChangedNotice);
        }
    }
    if (!cardNeeded) co_return std::nullopt;
    co_return record ? record : selected;
}

// Tells whether the client was saved anyway.
QCoro::Task<void> recoverAfterClientSaveError(ClientEditorShell& shell, std::string phone, std::exception_ptr error) {
    const std::string text = failureTextOf(error);
    shell.appendDebugLog("client_save:error " + text);
    if (text.find("client_phone_identity_change_requires_command") != std::string::npos) {
        tell(shell, describeServerRejection(error));
        co_return;
    }
    std::optional<ClientRecord> found;
    try {
        co_await shell.reloadClientLists();
        found = findClientByPhone(duplicateSource(shell), phone);
    } catch (const std::exception& failure) {
        shell.appendDebugLog(std::string("client_save:recovery_error ") + failure.what());
    }
    if (found) {
        shell.selectClient(*found);
        tell(shell, kClientSaveFoundAfterFailure);
    } else {
        tell(shell, kClientSaveFailed);
    }
}

}  // namespace

ClientEditorInputs clientEditorInputsOf(const ClientRecord& client) {
    ClientEditorInputs inputs;
    inputs.lastName = client.last_name;
    inputs.firstName = client.first_name;
    inputs.middleName = client.middle_name;
    inputs.phone = trimText(client.phone_normalized).empty() ? client.phone : client.phone_normalized;
    inputs.passport = client.passport.value_or(std::string());
    inputs.address = client.address.value_or(std::string());
    inputs.referralSource = client.referral_source.value_or(std::string());
    inputs.clubCard = client.has_card;
    return inputs;
}

QCoro::Task<std::optional<ClientRecord>> saveClientFromEditor(ClientEditorShell& shell) {
    const ClientEditorInputs& in = shell.clientEditorInputs();
    const std::string phone = normalizeRussianPhone(in.phone);
    if (trimText(in.lastName).empty() || trimText(in.firstName).empty() || !isValidRussianPhone(phone)) {
        tell(shell, kClientSaveNeedsFields);
        co_return std::nullopt;
    }
    const std::optional<ClientRecord> selected = shell.selectedClient();
    if (std::optional<ClientRecord> known =
            findClientByPhone(duplicateSource(shell), phone, selected ? &*selected : nullptr)) {
        if (!selected) {
            shell.selectClient(*known);
            tell(shell, duplicateClientPhoneText(*known) + ". Открыл его карточку.");
            if (in.clubCard && !known->has_card) co_return known;
        } else {
            tell(shell, duplicateClientPhoneText(*known) + ". Укажите другой телефон.");
        }
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        if (shell.backendKind() == BackendKind::next) co_return co_await saveClientOnCurrentBackend(shell, phone);
        co_return co_await saveOnLegacyBackend(shell, phone);
    } catch (const StateError& refusal) {
        // The point and employee checks are the operator's to fix.
        const std::string text = personErrorText(refusal);
        if (text == "Для создания клиента выберите точку." ||
            text == "Аккаунт обычного пользователя должен быть привязан к сотруднику.") {
            tell(shell, text);
            co_return std::nullopt;
        }
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await recoverAfterClientSaveError(shell, phone, failure);
    co_return std::nullopt;
}

}  // namespace nurv
