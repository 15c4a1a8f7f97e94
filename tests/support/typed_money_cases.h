#pragma once
// The amounts a person types into a money field, shared by the table tests
// of every dialog that takes one: what each text reads as, in kopecks, or
// that it is refused; the typing itself, key by key, into the field; and
// the amounts as the program's own screens show them, pasted back.

#include "core/text/money.h"
#include "core/text/money_format.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

struct TypedMoneyCase {
    QString typed;
    std::optional<std::int64_t> kopecks;  // none: the field refuses it
    bool tooLarge = false;                // refused as past the bound of one amount

    double roubles() const { return static_cast<double>(*kopecks) / 100.0; }
    Money money() const { return Money::fromKopecks(*kopecks); }
    bool empty() const { return typed.trimmed().isEmpty(); }
    std::string label() const { return "'" + typed.toStdString() + "'"; }
    // The refusal of a text that is not empty.
    std::string refusal() const;
};

// The grouping the sections show (a space, U+00A0 and U+202F), the rouble
// sign, and what is refused: a third decimal, an exponent, letters, nothing.
inline const std::vector<TypedMoneyCase>& typedMoneyTextCases() {
    static const std::vector<TypedMoneyCase> cases = {
        {QStringLiteral("1 500"), 150000},
        {QStringLiteral("1 500,50"), 150050},
        {QStringLiteral("4\u00a0999,50"), 499950},
        {QStringLiteral("4\u202f999,50"), 499950},
        {QStringLiteral("1500 ₽"), 150000},
        {QStringLiteral("0,005"), std::nullopt},
        {QStringLiteral("1e3"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QString(), std::nullopt},
    };
    return cases;
}

// The refusal of a text that is no amount, under every money field.
inline const std::string kUnreadableAmountText = "Введите сумму цифрами, например 1\u00a0500,50.";
inline const std::string kAmountTooLargeText = "Сумма не может быть больше 999 999 999,99 ₽.";

inline std::string TypedMoneyCase::refusal() const { return tooLarge ? kAmountTooLargeText : kUnreadableAmountText; }

// The bound of one amount: just under it, at it, just past it, and the
// largest int64 of kopecks and one kopeck past that.
inline const std::vector<TypedMoneyCase>& typedMoneyBoundCases() {
    static const std::vector<TypedMoneyCase> cases = {
        {QStringLiteral("999 999 999,98"), 99'999'999'998},
        {QStringLiteral("999 999 999,99"), 99'999'999'999},
        {QStringLiteral("1 000 000 000"), std::nullopt, true},
        {QStringLiteral("92 233 720 368 547 758,07"), std::nullopt, true},
        {QStringLiteral("92233720368547758,08"), std::nullopt, true},
    };
    return cases;
}

// Every case: the texts, then the bounds.
inline const std::vector<TypedMoneyCase>& typedMoneyCases() {
    static const std::vector<TypedMoneyCase> cases = [] {
        std::vector<TypedMoneyCase> all = typedMoneyTextCases();
        all.insert(all.end(), typedMoneyBoundCases().begin(), typedMoneyBoundCases().end());
        return all;
    }();
    return cases;
}

// The values a person tries at the edges of a field: letters, a negative
// amount, zero, a third decimal, an amount past the bound and a grouped
// one. The reader takes "-5" and "0"; each field decides what it makes of
// a negative amount and of zero.
inline const std::vector<TypedMoneyCase>& typedMoneyEdgeCases() {
    static const std::vector<TypedMoneyCase> cases = {
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("-5"), -500},
        {QStringLiteral("0"), 0},
        {QStringLiteral("0,001"), std::nullopt},
        {QStringLiteral("99999999999"), std::nullopt, true},
        {QStringLiteral("1 500,50"), 150050},
    };
    return cases;
}

inline const std::string kNegativeAmountText = "Сумма не может быть отрицательной.";

// Replaces the field's text as a person does: everything selected and
// erased, then the text typed key by key (a key without a Latin key code,
// "₽" or a no-break space, as the key event of its text).
inline void typeAmount(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar key : text) {
        if (key.unicode() < 0x80) {
            QTest::keyClick(field, key.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(field, &release);
    }
}

// The program's own money texts, as its formatters write them on every
// screen (grouped by U+00A0, or by U+202F where a text comes from the
// desktop's number format, with or without "₽"), with their kopecks.
inline std::vector<TypedMoneyCase> programMoneyTexts() {
    const auto text = [](const std::string& shown) { return QString::fromStdString(shown); };
    return {
        {text(formatRublesWhole(Money::fromKopecks(499950))), 500000},
        {text(formatRublesWhole(Money::fromKopecks(123456700))), 123456700},
        {text(formatRublesExact(Money::fromKopecks(499950))), 499950},
        {text(formatRublesExact(Money::fromKopecks(1230))), 1230},
        {QStringLiteral("1500,5"), 150050},
        {text(formatMoneyTwoDecimals(Money::fromKopecks(150050))), 150050},
        {text(formatKopecksTwoDecimals(499950)), 499950},
        {text(groupThousands("4999") + ",50"), 499950},
        {text(groupThousands("4999") + ",50\u00a0₽"), 499950},
        {QStringLiteral("4\u202f999,50"), 499950},
        {QStringLiteral("1\u202f234\u202f567,05\u202f₽"), 123456705},
    };
}

// Pastes the text into the emptied field through the clipboard, as a
// person copying an amount from another screen does.
inline void pasteAmount(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    field->del();
    QGuiApplication::clipboard()->setText(text);
    field->paste();
}

}  // namespace nurv::testing
