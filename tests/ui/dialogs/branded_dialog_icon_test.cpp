// A dialog's header icon is one of the application's drawn icons, tinted in
// its accent; the look check finds a style's standard pixmap there (tinted,
// it draws as a filled block) and lets a drawn icon pass.

#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>

#include "support/legibility_check.h"

namespace nurv {
namespace {

std::vector<QString> iconFindingsOf(const QIcon& icon) {
    auto* content = new QLabel(QStringLiteral("Текст вопроса"));
    BrandedDialog dialog(BrandedDialogParts{QStringLiteral("Вопрос"), QString(), icon, content, {}});
    dialog.resize(480, 200);
    dialog.show();
    return testing::iconFindingWidgets(dialog);
}

TEST(BrandedDialogIcon, TheLookCheckFindsAStandardPixmapAndPassesADrawnIcon) {
    for (const QStyle::StandardPixmap standard :
         {QStyle::SP_FileDialogDetailedView, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical}) {
        EXPECT_EQ(iconFindingsOf(QApplication::style()->standardIcon(standard)),
                  std::vector<QString>{QStringLiteral("branded-dialog-icon")})
            << standard;
    }
    for (const QIcon& drawn : {appWarningIcon(), appInfoIcon(), appTrashIcon(), appDocumentIcon(),
                               appAssetIcon(QStringLiteral("receipt")), appDoneIcon(), appReturnIcon()})
        EXPECT_TRUE(iconFindingsOf(drawn).empty());
}

}  // namespace
}  // namespace nurv
