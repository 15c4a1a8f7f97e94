#pragma once
// The first dialog of the number and QR transfer: the user types the digits
// of the old sticker and the dialog finds the one sold or written-off card
// with that number; "Проверить на сервере" hands it on to the preview.

#include "cache/records/inventory_item_record.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace nurv {

inline constexpr int kIdentitySourceDialogWidth = 540;

// The text under the number field while nothing matches.
inline constexpr const char* kIdentitySourceEmptyText = "Введите цифры со старой наклейки.";
inline constexpr const char* kIdentitySourceNotFoundText =
    "Проданный или списанный велосипед с таким номером не найден. Проверьте номер или нажмите «Синх».";

// The found card's second line: status · point (or "точка не указана") ·
// "инв. № " + padded number.
std::string identitySourceCardLine(const InventoryItemRecord& card);
// The new card's impact value: name + " · № " + padded number.
std::string identityTargetImpactText(const InventoryItemRecord& target);

// objectNames: "bike-identity-source-dialog", "bike-identity-source-target"
// (the impact line), "bike-identity-source-number",
// "bike-identity-source-hint", "bike-identity-source-not-found",
// "bike-identity-source-found", "bike-identity-source-cancel",
// "bike-identity-source-continue".
class IdentitySourceCardDialog : public QDialog {
    Q_OBJECT
public:
    IdentitySourceCardDialog(InventoryItemRecord target, std::vector<InventoryItemRecord> candidates,
                             QWidget* parent = nullptr);

    const std::optional<InventoryItemRecord>& match() const { return match_; }
    // The matched card after "Проверить на сервере"; none otherwise.
    const std::optional<InventoryItemRecord>& answer() const { return answer_; }

private:
    void refreshMatch();

    InventoryItemRecord target_;
    std::vector<InventoryItemRecord> candidates_;
    std::optional<InventoryItemRecord> match_;
    std::optional<InventoryItemRecord> answer_;
    QLineEdit* number_ = nullptr;
    QVBoxLayout* result_ = nullptr;
    QPushButton* continue_ = nullptr;
};

// Shows the dialog modally over the window of `parent` (a tap outside does
// not close it); the matched card, or none.
QCoro::Task<std::optional<InventoryItemRecord>> showIdentitySourceCardDialog(
    QPointer<QWidget> parent, InventoryItemRecord target, std::vector<InventoryItemRecord> candidates);

}  // namespace nurv
