#pragma once
// The tariff scheme editor: one tariff of a category created or edited as
// texts, answered as the tariff editor's values or a removal request.

#include "rentals/screens/details/category_rental_details_state.h"
#include "rentals/tariffs/tariff_form.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace nurv {

class TariffFormFields;

inline constexpr int kTariffSchemeEditorWidth = 620;

class TariffSchemeEditorDialog : public QDialog {
    Q_OBJECT
public:
    // `bookingOffered`: the "Разрешить бронирование" box is shown (a main
    // category); otherwise the answer never allows booking.
    TariffSchemeEditorDialog(std::optional<TariffDefinition> tariff, bool bookingOffered, QWidget* parent = nullptr);
    // After "Сохранить" or a confirmed "Удалить"; none after "Отмена".
    const std::optional<TariffDialogResult>& answer() const { return answer_; }
    // The removal question; true confirms. Tests replace it.
    std::function<bool(const QString& text)> confirmRemoval;

private:
    void showModeFields();
    void save();
    void remove();

    std::optional<TariffDefinition> tariff_;
    bool bookingOffered_;
    TariffFormTexts texts_;
    std::optional<TariffDialogResult> answer_;
    QComboBox* mode_ = nullptr;
    QWidget* finishRow_ = nullptr;
    QLineEdit* finish_ = nullptr;
    QLabel* noExtensionNote_ = nullptr;
    TariffFormFields* fields_ = nullptr;
    QCheckBox* booking_ = nullptr;
    QCheckBox* site_ = nullptr;
    QLabel* error_ = nullptr;
};

// The removal confirmation's text: "«<title>» исчезнет из этой категории…".
QString tariffRemovalText(const std::optional<TariffDefinition>& tariff);

// Shows the editor modally; its answer, or none when cancelled. Serves as
// the category details dialog's tariff editor too.
std::optional<TariffDialogResult> editCategoryTariffInSchemeDialog(QWidget* parent, bool bookingOffered,
                                                                   const std::optional<TariffDefinition>& tariff);

}  // namespace nurv
