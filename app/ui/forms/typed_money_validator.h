#pragma once
// The validator of a money field: it lets in every character of what the
// one reader of typed amounts (readTypedKopecks) reads and of what the
// program's money texts show — digits, a sign, "," and ".", blanks including
// U+00A0 and U+202F, and "₽" — so an amount copied from any screen pastes
// back whole; whether it is an amount is said under the field
// (typedMoneyRefusal), not by the validator.

class QLineEdit;
class QValidator;

namespace nurv {

// The validator, owned by `field`.
QValidator* makeTypedMoneyValidator(QLineEdit* field);

// Sets that validator and the formatted-number input hint on the field.
void acceptTypedMoney(QLineEdit* field);

}  // namespace nurv
