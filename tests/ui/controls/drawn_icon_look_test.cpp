// A picture beside a text is one of the application's drawn icons: the look
// check finds a style's standard pixmap in a label, a kit list's row menu or
// an empty state, and a label that shows a pictograph, arrow or dingbat
// alone or opening its words, as a label's or a button's text; it lets a
// drawn icon, a dash, a figure and a sentence with an arrow
// pass.

#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

#include "support/legibility_check.h"

namespace nurv {
namespace {

// The names of the widgets the look check finds an icon fault in, `add`
// having filled a small window.
template <typename Fill>
std::vector<QString> iconFindingsIn(Fill add) {
    QWidget window;
    window.resize(420, 320);
    auto* column = new QVBoxLayout(&window);
    add(window, *column);
    window.show();
    return testing::iconFindingWidgets(window);
}

QLabel* named(QLabel* label, const QString& name) {
    label->setObjectName(name);
    return label;
}

TEST(DrawnIconLook, TheLookCheckFindsATextGlyphAsAnIconAndPassesTexts) {
    struct Case {
        QString text;
        bool icon;
    };
    const std::vector<Case> cases{
        {QStringLiteral("⌕"), true},
        {QStringLiteral("☺"), true},
        {QStringLiteral("↺"), true},
        {QStringLiteral("✔"), true},
        {QStringLiteral("◷"), true},
        {QStringLiteral("☁̸"), true},
        {QStringLiteral(" ↗ "), true},
        {QStringLiteral("ℹ"), true},
        {QStringLiteral("—"), false},
        {QStringLiteral("…"), false},
        {QStringLiteral("15 ₽"), false},
        {QStringLiteral("A → B"), false},
        {QStringLiteral("!"), false},
        {QStringLiteral("№ 12"), false},
        {QStringLiteral("Поиск"), false},
        {QStringLiteral("▦ Обзор"), true},
        {QStringLiteral("⟳  Повторить"), true},
        {QStringLiteral("● Смена открыта"), true},
        {QStringLiteral("✎"), true},
        {QStringLiteral("Итог → 0 ₽"), false},
        {QStringLiteral("«Касса» → «Внести»"), false},
        {QStringLiteral("+ Добавить"), false},
    };
    // As a label's text and as a button's.
    for (const Case& one : cases) {
        const std::vector<QString> found = iconFindingsIn([&](QWidget& window, QVBoxLayout& column) {
            column.addWidget(named(new QLabel(one.text, &window), QStringLiteral("mark")));
            auto* button = new QPushButton(one.text, &window);
            button->setObjectName(QStringLiteral("button"));
            column.addWidget(button);
        });
        const std::vector<QString> expected =
            one.icon ? std::vector<QString>{QStringLiteral("mark"), QStringLiteral("button")} : std::vector<QString>{};
        EXPECT_EQ(found, expected) << one.text.toStdString();
    }
    // A tool button that shows its drawn icon alone keeps a glyph as its
    // name for the accessibility.
    const std::vector<QString> iconOnly = iconFindingsIn([&](QWidget& window, QVBoxLayout& column) {
        auto* button = new QToolButton(&window);
        button->setText(QStringLiteral("✕"));
        button->setIcon(appIconNamed(QStringLiteral("close")));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        column.addWidget(button);
    });
    EXPECT_TRUE(iconOnly.empty());
}

TEST(DrawnIconLook, TheLookCheckFindsAStandardPixmapBeyondTheDialogHeaders) {
    const QIcon standard = QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView);
    const std::vector<QString> found = iconFindingsIn([&](QWidget& window, QVBoxLayout& column) {
        auto* picture = new QLabel(&window);
        picture->setPixmap(standard.pixmap(32, 32));
        column.addWidget(named(picture, QStringLiteral("standard-label")));
        auto* empty =
            new EmptyStatePlaceholder(standard, QStringLiteral("Пусто"), QStringLiteral("Подсказка"), &window);
        empty->setObjectName(QStringLiteral("standard-empty"));
        column.addWidget(empty);
    });
    EXPECT_EQ(found, (std::vector<QString>{QStringLiteral("standard-label"), QStringLiteral("standard-empty")}));

    const std::vector<QString> drawn = iconFindingsIn([&](QWidget& window, QVBoxLayout& column) {
        for (const QIcon& icon : {appDocumentIcon(), appPersonIcon(), appBikeIcon(), appHistoryIcon(),
                                  appIconNamed(QStringLiteral("menu_book")), appArrowUpDownIcon()})
            column.addWidget(drawnIconLabel(icon, currentAppColors().textMuted, 24, &window));
        auto* empty = new EmptyStatePlaceholder(tintedIcon(appBikeIcon(), currentAppColors().textMuted, 34),
                                                QStringLiteral("Пусто"), QStringLiteral("Подсказка"), &window);
        column.addWidget(empty);
    });
    EXPECT_TRUE(drawn.empty());
}

}  // namespace
}  // namespace nurv
