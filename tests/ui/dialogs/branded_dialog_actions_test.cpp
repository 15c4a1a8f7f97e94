// A dialog's actions follow what they show: an action whose text grows
// after the dialog is shown gets the room of its new text (none keeps the
// width of its earlier one and cuts the new one at both ends), and a hidden
// action leaves no gap in its row.

#include "ui/dialogs/branded_dialog.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

TEST(BrandedDialogActions, AnActionsRoomFollowsItsTextAndAHiddenOneLeavesNoGap) {
    QWidget window;
    window.resize(1600, 1000);
    auto* other = new QPushButton(QStringLiteral("Закрыть отклонённую попытку"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    auto* main = new QPushButton(QStringLiteral("Просмотреть договор"));
    BrandedDialog dialog(
        BrandedDialogParts{
            QStringLiteral("Договор"), QString(), QIcon(), new QLabel(QStringLiteral("Текст")), {other, close, main}},
        &window);
    other->hide();
    dialog.show();
    testing::spinPending();
    const int rightEdge = main->geometry().right();
    main->setText(QStringLiteral("Показать QR для подписания"));
    testing::spinPending();
    EXPECT_GE(main->width(), main->sizeHint().width()) << "the new text has its room";
    EXPECT_EQ(main->geometry().right(), rightEdge) << "the row stays right-aligned";
    EXPECT_EQ(close->geometry().right() + 1 + 8, main->geometry().left()) << "beside it, no gap";
    other->show();
    testing::spinPending();
    EXPECT_GE(other->width(), other->sizeHint().width());
    EXPECT_FALSE(other->geometry().intersects(close->geometry()));
}

}  // namespace
}  // namespace nurv
