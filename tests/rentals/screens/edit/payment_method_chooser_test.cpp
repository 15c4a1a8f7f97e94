// The chooser of how money moves, over a window: its long question (a
// correction's refund names the amount and the whole payment) shows whole at
// the chooser's width, and «Отмена» answers none.

#include "rentals/screens/edit/additional_payment_dialog.h"

#include "support/async_test.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nurv::testing {
namespace {

QDialog* shownChooser() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QStringLiteral("payment-method-chooser"))
            return qobject_cast<QDialog*>(top);
    return nullptr;
}

TEST(PaymentMethodChooser, ALongQuestionShowsWholeAndCancelAnswersNone) {
    QWidget window;
    window.resize(1600, 1000);
    window.show();
    // A correction's question as long as it comes (seven lines at the width).
    const std::string message =
        "Из действующего проката исключено велосипедов: 0, добавлено: 0. Программа одной операцией освободит "
        "исключённый инвентарь, уменьшит итог и оплату, создаст возврат и запишет его в кассу или баланс клиента. "
        "Выберите фактический способ возврата — после выбора всё сохранится автоматически. Фискальный чек возврата "
        "пока не создаётся. По исходной оплате подходит вариант «Наличные». Итоговый состав оплаты: наличными "
        "500 ₽.";
    StartedTask<std::optional<std::string>> chosen(
        choosePaymentMethod(&window, message, "Как вернуть 100 ₽ клиенту"));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = shownChooser()) != nullptr; }));
    ASSERT_TRUE(waitForWindowExposed(dialog));
    spinPending();
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().left(40).toStdString());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "the text is cut at " << label->width() << " px, the dialog " << dialog->height() << " px";
        EXPECT_TRUE(dialog->rect().contains(label->geometry())) << "the text lies past the dialog";
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("payment-method-cancel")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return chosen.done(); }));
    EXPECT_EQ(chosen.result(), std::nullopt);
}

}  // namespace
}  // namespace nurv::testing
