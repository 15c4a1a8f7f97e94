/*
 * Limits a money field to the characters of written amounts and asks for a number keyboard.
 */
#include "ui/forms/typed_money_validator.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace nurv {

QValidator* makeTypedMoneyValidator(QLineEdit* field) {
    // Order is not checked: "1,,2" and an empty text pass.
    static const QRegularExpression alphabet(QStringLiteral("[0-9,.\\s\\x{00A0}\\x{202F}\\x{20BD}-]*"));
    return new QRegularExpressionValidator(alphabet, field);
}

void acceptTypedMoney(QLineEdit* field) {
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setValidator(makeTypedMoneyValidator(field));
}

}  // namespace nurv
