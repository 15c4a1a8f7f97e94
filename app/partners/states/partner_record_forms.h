#pragma once
// A partner's record as a super-administrator edits it: the new or changed
// partner (name, share, activity) with identifiers that stay the same for
// every save of one opening of the form, and the contacts and requisites,
// which go through the partner operation store so that a repeated save
// sends the same body.

#include "core/base/json.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "partners/stores/partner_operation_store.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

class PartnerRentalsApiClient;

// A share typed in percent ("50", "12,5", "33.33") in basis points; none
// unless it has at most three whole and two fraction digits and is at most
// 100 %.
std::optional<std::int64_t> parseSharePercent(const std::string& text);

// "50,00" for 5000 basis points.
std::string sharePercentText(std::int64_t shareBps);

struct PartnerFormState {
    using Save = std::function<QCoro::Task<void>(std::string name, std::int64_t shareBps, bool active)>;

    std::string name;
    std::string share = "50,00";
    bool active = true;
    Save save;
    bool busy = false;
    std::optional<std::string> error;
    bool mounted = true;
    std::optional<bool> closedWith;
};

struct PartnerFormErrors {
    std::optional<std::string> name;
    std::optional<std::string> share;
    bool any() const { return name || share; }
};
PartnerFormErrors validatePartnerForm(const PartnerFormState& form);

// The form's save button.
QCoro::Task<void> submitPartnerForm(std::shared_ptr<PartnerFormState> form);

// What the partners page hands the partner form.
struct PartnerFormOpening {
    const PartnerRentalsApiClient* client = nullptr;
    // The page's current actor id (it changes when another user signs in).
    std::function<std::string()> pageActorId;
    std::function<bool()> pageMounted;
    std::function<std::string()> newId;
    std::function<QCoro::Task<bool>(std::shared_ptr<PartnerFormState>)> showForm;
    // loadPartnersPage of the partners page.
    std::function<QCoro::Task<void>()> reloadPage;
};

// The ids of one opening of the form and the partner it edits (none: new).
struct PartnerRecordSave {
    const PartnerRentalsApiClient* client = nullptr;
    std::function<std::string()> pageActorId;
    std::string rememberedActorId;
    std::optional<PartnerProfile> partner;
    std::string operationId;
    std::string newPartnerId;
    std::function<std::string()> newId;
};

inline constexpr const char* kPartnerUnconfirmedText =
    "Партнёр отправлен, но сервер не подтвердил его создание. Обнови список партнёров и проверь, есть ли он там: "
    "если его нет, сохрани снова с тем же названием и долей, дважды он не создастся.";

// The save function of the form: StateError "Сотрудник изменился." after
// another user signed in; else the change or creation of the partner. A
// creation's ids are kept until the server answers (kept_create.h): a lost
// answer raises UnconfirmedCreateError kPartnerUnconfirmedText.
QCoro::Task<void> savePartnerRecord(std::shared_ptr<PartnerRecordSave> record, std::string name, std::int64_t shareBps,
                                    bool active);

// Opens the partner form (staff view) for the partner or a new one.
QCoro::Task<void> openPartnerForm(PartnerFormOpening opening, std::optional<PartnerProfile> partner);

// The contacts and requisites form's fields, in order: the partner
// record's own fields, then the keys of its requisites object.
inline constexpr const char* kPartnerContactKeys[] = {"phone", "contact_details", "admin_comment"};
inline constexpr const char* kPartnerRequisiteKeys[] = {
    "recipient", "tax_id", "address", "bank_name", "bic", "account", "correspondent_account"};
// The label of a field ("Телефон", …, "Корреспондентский счёт").
std::string partnerRequisitesFieldLabel(const std::string& key);

struct PartnerRequisitesDialog {
    const PartnerRentalsApiClient* client = nullptr;
    PartnerProfile partner;
    bool staffView = true;
    std::function<std::string()> newId;
    // Field key to text.
    std::vector<std::pair<std::string, std::string>> fields;
    bool busy = false;
    std::optional<Json> pendingBody;
    std::optional<std::string> error;
    // The stored unconfirmed "profile" body the form was filled from.
    std::optional<Json> storedRequest;
    bool loading = true;
    std::optional<std::string> message;
    std::string loginScope;
    std::shared_ptr<PartnerOperationStore> store;
    bool mounted = true;
    std::optional<bool> closedWith;

    const std::string& field(const std::string& key) const;
    void setField(const std::string& key, std::string text);
};

// The dialog over the partner, its fields empty until the form loads.
std::shared_ptr<PartnerRequisitesDialog> makePartnerRequisitesDialog(const PartnerRentalsApiClient* client,
                                                                     PartnerProfile partner, bool staffView);
// Fills the fields from the stored "profile" body (staff view only), else
// from the partner record.
void loadPartnerRequisitesForm(PartnerRequisitesDialog& dialog);

// The field errors: with any requisite filled, recipient, bank_name, bic and
// account are required ("Заполни поле"); bic 9 digits, account and
// correspondent_account 20 ("Нужно N цифр"); tax_id 10 or 12 digits.
std::vector<std::pair<std::string, std::string>> validatePartnerRequisites(const PartnerRequisitesDialog& dialog);

QCoro::Task<void> savePartnerRequisites(std::shared_ptr<PartnerRequisitesDialog> dialog);
QCoro::Task<void> closeRefusedRequisitesAttempt(std::shared_ptr<PartnerRequisitesDialog> dialog);

}  // namespace nurv
