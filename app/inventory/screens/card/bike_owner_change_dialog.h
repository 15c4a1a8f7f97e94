#pragma once
// "Владелец велосипеда": a super-administrator gives a bike to a partner or
// back to the company. The owners and a stored pending request load when it
// opens; the confirmation stores the request before it is sent, so a lost
// answer is repeated unchanged ("Повторить сохранённый запрос"). Results
// reach the dialog only while the user of the opening is signed in.

#include "cache/records/inventory_item_record.h"
#include "core/errors/state_refusal_text.h"
#include "inventory/fleet/bike_owner_assignment.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

inline constexpr const char* kOwnerChangeSuperAdminOnlyText =
    "Изменение владельца доступно только суперадминистратору.";
inline constexpr const char* kOwnersNotLoadedText =
    "Список владельцев не загружен. Нужна связь с сервером. Сохранённую заявку можно повторить без изменения "
    "условий.";
inline constexpr const char* kChooseActivePartnerText = "Выбери действующего партнёра.";
inline constexpr const char* kIntentNotStoredText =
    "Не удалось сохранить заявку на этом компьютере. Владелец не изменён. Повтори после устранения ошибки.";

struct BikeOwnerChangeState {
    std::vector<PartnerProfile> partners;
    bool ownersLoaded = false;
    std::optional<BikeAssignmentIntent> pending;
    // A partner id; none: the company's own bike.
    std::optional<std::string> selected;
    std::optional<std::string> message;
    bool busy = true;
    // The server refused the request with one of the refusal codes.
    bool rejected = false;
};

// What the dialog offers in a state.
struct BikeOwnerChangeControls {
    std::string closeText;
    bool submitShown = false;
    std::string submitText;
    bool submitEnabled = false;
    bool loadShown = false;
    bool choiceShown = false;
    bool choiceEnabled = false;
    bool operator==(const BikeOwnerChangeControls&) const = default;
};
BikeOwnerChangeControls bikeOwnerChangeControls(const BikeOwnerChangeState& state, const InventoryItemRecord& bike,
                                                bool allowed);

// Opens the dialog over the window of `parent`; true after a confirmed
// change, false otherwise (also without a window). A refusal's own text
// goes to `log`.
QCoro::Task<bool> showBikeOwnerChangeDialog(QPointer<QWidget> parent, InventoryItemRecord bike,
                                            std::shared_ptr<BikeAssignmentIntentStore> store, bool superAdministrator,
                                            FailureLogLine log = {});

}  // namespace nurv
