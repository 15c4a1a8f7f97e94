/*
 * Builds the bar shown while the interface layout is edited: an icon, a title and a hint above a
 * row of action buttons, all on a tinted rounded background. The constructor does the whole
 * assembly once and sends each button through one helper, which ties its enabled state to the busy
 * flag and to a bound action. The busy flag is not stored, so a panel keeps the state it was built
 * with. Only the background is drawn by hand, in the paint event.
 */
#include "navigation/editor/workspace_layout_editor_panel.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

QPushButton* editorButton(const char* key, const char* label, AppButtonLook look, bool busy,
                          const std::function<void()>& action) {
    // The key becomes Latin-1 text and the label UTF-8, because the labels here are Cyrillic and
    // the keys plain ASCII.
    QPushButton* button = makeAppButton(QString::fromUtf8(label), QString::fromLatin1(key), look);
    button->setDefault(false);
    // An unbound action leaves the button disabled. The click handler below relies on this: it
    // calls the action without a check, and calling an empty std::function throws.
    button->setEnabled(!busy && static_cast<bool>(action));
    button->setMinimumHeight(36);
    // The action is captured by copy, so the button does not depend on the caller's actions
    // struct, which ends with the constructor.
    QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

}  // namespace

WorkspaceLayoutEditorPanel::WorkspaceLayoutEditorPanel(bool busy, WorkspaceLayoutEditorActions actions, QWidget* parent)
    : QWidget(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("windows_layout_editor_bar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    QLabel* icon = drawnIconLabel(appIconForGlyph(QStringLiteral("▦")), c.primaryStrong, 22, nullptr,
                                  QStringLiteral("workspace_layout_editor_icon"));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Режим редактора интерфейса"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 800;").arg(c.text.name()));
    auto* hint = new QLabel(
        QStringLiteral("Тяните разделы за значок ☰. Размеры меняются за бирюзовые ручки «Ширина» и «Высота»."));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    texts->addWidget(title);
    texts->addWidget(hint);
    // The stretch of 1 hands the spare width to the texts, so the word-wrapped hint has room while
    // the icon keeps its own size.
    header->addLayout(texts, 1);
    column->addLayout(header);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The leading stretch takes the free space and pushes the buttons to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(editorButton("manage_windows_layout_sections", "Разделы и подразделы", AppButtonLook::outlined,
                                    busy, actions.manageSections));
    buttons->addWidget(
        editorButton("open_windows_layout_help", "Как пользоваться", AppButtonLook::outlined, busy, actions.help));
    buttons->addWidget(
        editorButton("cancel_windows_layout_edit", "Отменить", AppButtonLook::text, busy, actions.cancel));
    buttons->addWidget(
        editorButton("reset_windows_layout", "По умолчанию", AppButtonLook::outlined, busy, actions.reset));
    buttons->addWidget(editorButton("save_windows_layout_personal", "Сохранить для себя", AppButtonLook::tonal, busy,
                                    actions.saveForMe));
    buttons->addWidget(editorButton("save_windows_layout_global", "Сохранить для всех", AppButtonLook::filled, busy,
                                    actions.saveForEveryone));
    column->addLayout(buttons);
}

void WorkspaceLayoutEditorPanel::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = c.primary;
    // At 8 % opacity the fill only tints whatever the parent has painted behind the bar.
    tint.setAlphaF(0.08);
    p.setPen(QPen(c.primarySoft, 1));
    p.setBrush(tint);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget. At a width of 400 the path runs from 0.5 to 399.5 and the stroke covers 0 to 1 and
    // 399 to 400.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace nurv
