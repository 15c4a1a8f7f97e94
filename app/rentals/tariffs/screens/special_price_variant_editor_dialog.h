#pragma once
// The special price editor of a category's rental details: the name, the
// special price's own tariff list (edited in the tariff scheme editor) and
// the units it applies to. It answers the kept or deleted special price;
// the category dialog merges it and saves the category.

#include "core/errors/state_refusal_text.h"
#include "rentals/screens/details/category_rental_details_state.h"
#include "rentals/tariffs/special_price_variants.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

// What the category dialog passes the editor.
struct SpecialPriceVariantEditor {
    std::optional<CategoryPriceVariant> variant;  // none for a new one
    std::vector<TariffDefinition> categoryTariffs;
    NurvRentalTariffAudience audience = NurvRentalTariffAudience::standard;
    std::vector<CategoryUnit> units;
    std::map<std::string, std::string> unitOwners;  // unit id -> the other special price's name
    // Where a failure shown in the dialog leaves its own text.
    FailureLogLine log;
};

// The tariff edit step: (parent, booking offered, tariff or none) -> the
// scheme editor's answer, none when cancelled.
using TariffSchemeStep =
    std::function<std::optional<TariffDialogResult>(QWidget*, bool, const std::optional<TariffDefinition>&)>;

class SpecialPriceVariantEditorDialog : public QDialog {
    Q_OBJECT
public:
    SpecialPriceVariantEditorDialog(SpecialPriceVariantEditor editor, TariffSchemeStep editTariff,
                                    QWidget* parent = nullptr);

    const SpecialPriceVariantEditorState& state() const { return state_; }
    // After "Готово" or "Удалить особую цену"; none otherwise.
    const std::optional<SpecialPriceVariantEditorResult>& answer() const { return answer_; }

    void editTariff(std::optional<TariffDefinition> tariff);
    void submit();

private:
    void rebuild();

    SpecialPriceVariantEditor editor_;
    TariffSchemeStep editTariff_;
    SpecialPriceVariantEditorState state_;
    std::optional<SpecialPriceVariantEditorResult> answer_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

// The category dialog's special price editor: shows the dialog modally over
// `parent` with `editTariff` as its tariff step (the scheme editor when
// empty).
PriceVariantEditor specialPriceVariantEditor(QWidget* parent, TariffSchemeStep editTariff = {},
                                             FailureLogLine log = {});

}  // namespace nurv
