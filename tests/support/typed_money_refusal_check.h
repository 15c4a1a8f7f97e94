#pragma once
// The checks of a money or quantity field's refusal shared by the table
// tests: the refusal stands right under its field, in the reader's words,
// and goes once the field is typed again with an amount it takes.

#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

#include <string>

#include "support/typed_money_cases.h"

namespace nurv::testing {

// The refusal a money field shows for a case it cannot read: "Введите
// сумму." for an empty field, else the reader's words.
inline std::string unreadAmountRefusal(const TypedMoneyCase& c) {
    return c.empty() ? std::string("Введите сумму.") : c.refusal();
}

// `line` shows `refusal` right under `field` (within 24 px of its bottom,
// in `root`'s coordinates); typing `corrected` into the field takes it away.
inline void expectRefusalRightUnder(QWidget* root, QLineEdit* field, QLabel* line, const std::string& refusal,
                                    const std::string& what, const QString& corrected = QStringLiteral("100")) {
    ASSERT_TRUE(field != nullptr && line != nullptr) << what;
    EXPECT_TRUE(line->isVisible()) << what;
    EXPECT_EQ(line->text().toStdString(), refusal) << what;
    const int fieldBottom = field->mapTo(root, QPoint(0, field->height())).y();
    const int lineTop = line->mapTo(root, QPoint(0, 0)).y();
    EXPECT_TRUE(lineTop >= fieldBottom && lineTop - fieldBottom < 24)
        << what << ": the line at " << lineTop << ", the field ends at " << fieldBottom;
    typeAmount(field, corrected);
    EXPECT_FALSE(line->isVisible()) << what << ": the corrected field keeps its refusal";
}

}  // namespace nurv::testing
