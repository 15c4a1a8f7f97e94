#pragma once
// The catalogue's tariff editor (create, copy or edit one tariff, possibly
// of an inventory category or a category made on the way) and the club
// price dialog of one catalogue tariff. Both show the forms of
// rentals/tariffs/editor and close with their result.

#include "rentals/tariffs/editor/tariff_editor_form.h"

#include <QDialog>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace nurv {

class TariffEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TariffEditorDialog(TariffEditorInputs inputs, QWidget* parent = nullptr);
    const TariffEditorDialogState& state() const { return state_; }
    // After "Сохранить тариф"; none after "Отмена".
    const std::optional<TariffEditorResult>& result() const { return result_; }

private:
    void rebuildBody();
    void rebuildLater();
    void refreshPreview();
    void save();

    TariffEditorInputs inputs_;
    TariffEditorDialogState state_;
    std::optional<TariffEditorResult> result_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* error_ = nullptr;
};

class ClubPriceDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClubPriceDialog(const TariffDefinition& tariff, QWidget* parent = nullptr);
    // After "В черновик"; none after "Отмена".
    const std::optional<TariffDefinition>& result() const { return result_; }

private:
    ClubPriceDialogState state_;
    std::optional<TariffDefinition> result_;
    QLabel* error_ = nullptr;
};

// Shown modally; the result, or none when cancelled.
std::optional<TariffEditorResult> showTariffEditorDialog(QWidget* parent, TariffEditorInputs inputs);
std::optional<TariffDefinition> showClubPriceDialog(QWidget* parent, const TariffDefinition& tariff);

}  // namespace nurv
