/*
 * Stacks the reservations panel over the optional promo code field in one margin-free widget,
 * which stays hidden when there is neither.
 */
#include "rentals/screens/form/new_rental_promo_block.h"

#include "ui/forms/form_layout_blocks.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace nurv {

QWidget* makeNewRentalPromoBlock(QWidget* reservations, bool promoCodesEnabled, const QString& code,
                                 std::function<void(const QString&)> edited, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("new-rental-promo"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The layout reparents the panel to the block, so from here the block deletes it.
    if (reservations != nullptr) layout->addWidget(reservations);
    if (promoCodesEnabled) {
        auto* field = new QLineEdit(code, block);
        field->setObjectName(QStringLiteral("new-rental-promo-code"));
        field->setPlaceholderText(QStringLiteral("Итог со скидкой будет показан перед оформлением."));
        field->setMaxLength(32);
        // textEdited fires for the user's typing but not for setText, so a code written by the
        // program does not come back through the callback.
        QObject::connect(field, &QLineEdit::textEdited, block, [edited = std::move(edited)](const QString& text) {
            if (edited) edited(text);
        });
        auto* labeled = makeLabeledBlock("Промокод на прокат", field, block);
        labeled->setMaximumWidth(360);
        layout->addWidget(labeled);
    }
    // A non-null panel keeps the block visible even while promo codes are off.
    block->setVisible(reservations != nullptr || promoCodesEnabled);
    return block;
}

}  // namespace nurv
