#pragma once
// The two choices of the partners page: "Выбери велосипед" over the fleet's
// bikes with a search by number or name, and "Доступ в кабинет партнёра"
// over the free partner accounts.

#include "cache/records/inventory_item_record.h"
#include "cache/records/user_record.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace nurv {

// Keys: "bike_picker_dialog", "bike_picker_search", per shown bike
// "bike-picker-row-<n>", "bike_picker_empty", "bike_picker_close". A tap on a
// row closes it with that bike.
class BikePickerDialog final : public BrandedDialog {
    Q_OBJECT
public:
    BikePickerDialog(std::vector<InventoryItemRecord> bikes, QWidget* parent = nullptr);
    const std::optional<InventoryItemRecord>& chosen() const { return chosen_; }
    // The bikes shown for the search text.
    const std::vector<InventoryItemRecord>& shown() const { return shown_; }

private:
    BikePickerDialog(std::vector<InventoryItemRecord> bikes, QWidget* body, QWidget* close, QWidget* parent);
    void filter();

    std::vector<InventoryItemRecord> bikes_;
    std::vector<InventoryItemRecord> shown_;
    std::optional<InventoryItemRecord> chosen_;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

QCoro::Task<std::optional<InventoryItemRecord>> showBikePickerDialog(QPointer<QWidget> context,
                                                                     std::vector<InventoryItemRecord> bikes);

// Keys: "partner_account_dialog", "partner_account_none", per candidate
// "partner-account-<n>", "partner_account_no_candidates",
// "partner_account_close". The choice: "" for no access, else the account's
// server id.
class PartnerAccountDialog final : public BrandedDialog {
    Q_OBJECT
public:
    PartnerAccountDialog(std::vector<UserRecord> candidates, QWidget* parent = nullptr);
    const std::optional<std::string>& chosen() const { return chosen_; }

private:
    PartnerAccountDialog(std::vector<UserRecord> candidates, QWidget* body, QWidget* close, QWidget* parent);
    std::optional<std::string> chosen_;
};

QCoro::Task<std::optional<std::string>> showPartnerAccountDialog(QPointer<QWidget> context,
                                                                 std::vector<UserRecord> candidates);

}  // namespace nurv
