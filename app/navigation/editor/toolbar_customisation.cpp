/*
 * Lets a super-administrator pick a section whose buttons are to be edited, and guards the saving
 * of a quick action set. A static table of sections is filtered by toolbar and access, shown in a
 * modal picker, and the choice is checked again before the shell switches to layout editing. The
 * saving part runs from start() through saved() or failed() to end(), and drops the outcome when
 * the identity changed in between.
 */
#include "navigation/editor/toolbar_customisation.h"

#include "navigation/editor/editor_dialog_frame.h"
#include "navigation/sections/workspace_sections.h"
#include "session/access/section_access.h"
#include "session/records/role_words.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

// Built once on first call and kept for the life of the program, so the returned reference stays
// valid. The row order is the order of the picker's buttons.
const std::vector<SectionToolbarRow>& sectionToolbarTable() {
    using S = AppSection;
    static const std::vector<SectionToolbarRow> table = {
        {S::home, "Дашборд", "▦", {"home_sections", "home_actions"}},
        {S::clients, "Клиенты", "☺", {"clients_workspace", "clients_toolbar"}},
        {S::rental, "Прокат", "⚲", {"active_rentals_actions_toolbar", "active_rentals_filters_toolbar"}},
        {S::bookings, "Брони", "✓", {"bookings_metrics", "bookings_toolbar", "bookings"}},
        {S::workshop, "Мастерская", "⚒", {"open_repairs_toolbar"}},
        {S::repair, "Ремонт", "✚", {"open_repairs_toolbar"}},
        {S::services, "Услуги", "⚙", {"services_toolbar"}},
        {S::inventory, "Инвентарь", "⌂", {"inventory_workspace", "inventory_toolbar"}},
        {S::parts, "Запчасти", "▣", {"stock_parts_toolbar", "stock_parts"}},
        {S::shop, "Магазин", "⌘", {"shop_toolbar"}},
        {S::employees, "Сотрудники", "☻", {"employees_workspace", "employees_toolbar"}},
        {S::payroll, "Зарплата", "₽", {"payroll_toolbar", "payroll_metrics"}},
        {S::schedule, "График", "▤", {"schedule_toolbar", "schedule_metrics"}},
        {S::superAdminCenter, "Центр управления", "♜", {"superadmin_overview"}},
        {S::users, "Пользователи", "♜", {"super_admin_users_toolbar"}},
        {S::points, "Точки", "⌘", {"point_status_metrics", "points_workspace", "admin_points_list_toolbar"}},
        {S::settings, "Настройки", "☰", {"settings_major", "settings_preferences"}},
        {S::help, "Помощь", "?", {"settings_major", "settings_preferences"}},
        {S::export_, "Экспорт", "⇩", {"export_cards"}},
        {S::diagnostics, "Диагностика", "♡", {"diagnostics_toolbar", "diagnostics_metrics"}},
        {S::cash, "Касса", "▭", {"cash_primary_actions", "cash_toolbar"}},
        {S::reports, "Отчёты", "▥", {"reports_toolbar", "reports_metrics", "reports_sections"}},
        {S::analytics, "Аналитика", "✧", {"analytics_toolbar", "analytics_sections", "analytics_infographics"}},
        {S::partners, "Партнёры", "☍", {"partners_workspace"}},
    };
    return table;
}

// Decided by the text of the ids: one that contains "toolbar" is enough. Clients pass through
// "clients_toolbar", while home, with "home_sections" and "home_actions", does not. Renaming an id
// can therefore add a section to the picker or drop it.
bool sectionOffersToolbar(const SectionToolbarRow& row) {
    return std::any_of(row.ids.begin(), row.ids.end(),
                       [](const std::string& id) { return id.find("toolbar") != std::string::npos; });
}

// Keeps the table's order and copies the rows that both have a toolbar and may be shown to this
// login on this backend. Without a login the list is empty.
std::vector<SectionToolbarRow> toolbarPickerRows(const LoginRecord* login, BackendKind backend) {
    std::vector<SectionToolbarRow> rows;
    if (login == nullptr) return rows;
    for (const SectionToolbarRow& row : sectionToolbarTable()) {
        if (sectionOffersToolbar(row) && canShowSection(login, row.section, backend)) rows.push_back(row);
    }
    return rows;
}

// Blocks in exec() until a section is clicked or the dialog is closed. Each button writes its own
// section into a local variable and accepts; cancelling leaves that variable empty.
std::optional<AppSection> pickToolbarSection(QWidget* parent, const std::vector<SectionToolbarRow>& rows) {
    ScreenDialog<QDialog> dialog(parent);
    QVBoxLayout* column = prepareEditorDialog(*dialog, QStringLiteral("toolbar_section_picker"),
                                              QStringLiteral("Кнопки в разделах"), 500);
    const AppColors& c = currentAppColors();
    auto* hint =
        new QLabel(QStringLiteral("Выбери раздел. Крестик убирает кнопку, а «Добавить кнопку» возвращает "
                                  "скрытое действие с прежними функциями и правами."));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    column->addWidget(hint);
    column->addSpacing(12);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Without a parent window the height is taken as 760, which gives a list of 456 pixels.
    const int windowHeight = parent != nullptr && parent->window() != nullptr ? parent->window()->height() : 760;
    // Sixty percent of the window height, at most 460: a window of 600 gives 360, one of 900 would
    // give 540 and is held at 460. Longer lists scroll.
    scroll->setFixedSize(460, std::min(windowHeight * 60 / 100, 460));
    auto* list = new QWidget;
    auto* rowsColumn = new QVBoxLayout(list);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    std::optional<AppSection> chosen;
    for (const SectionToolbarRow& row : rows) {
        const std::string key = appSectionKey(row.section);
        auto* button = new QPushButton(QString::fromStdString(row.title));
        button->setObjectName(QStringLiteral("toolbar_section_") + QString::fromStdString(key));
        // The drawn icon of the section's sign before its title, where the
        // program has one.
        if (const QIcon drawn = appIconForGlyph(QString::fromStdString(row.icon)); !drawn.isNull()) {
            button->setIcon(tintedIcon(drawn, c.text, 16));
            button->setIconSize(QSize(16, 16));
        }
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; color: %1;"
                                             " background: %2; border: 1px solid %3; border-radius: 10px; }")
                                  .arg(c.text.name(), c.surfaceSubtle.name(), c.border.name()));
        const AppSection section = row.section;
        // chosen and dialog are captured by reference, which holds because clicks arrive while
        // exec() keeps this function running. The section is captured by value, so each button
        // keeps its own.
        QObject::connect(button, &QPushButton::clicked, dialog.get(), [&chosen, &dialog, section] {
            chosen = section;
            dialog->accept();
        });
        rowsColumn->addWidget(button);
    }
    rowsColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);
    QPushButton* cancel =
        editorDialogButton(QStringLiteral("Отмена"), QStringLiteral("cancel_toolbar_section_picker"), false);
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    column->addWidget(cancel, 0, Qt::AlignRight);
    dialog.exec();
    if (!dialog.answered()) return std::nullopt;
    return chosen;
}

// Runs the whole path from the permission check to the opened section. The picker is modal and
// events go on while it is open, so what was checked before it is checked again after it. A
// missing login hook ends the call, while a missing layoutBusy hook counts as not busy.
void manageSectionButtons(const ButtonsInSectionsShell& shell) {
    if (!shell.login || !isSuperAdminLogin(shell.login()) || (shell.layoutBusy && shell.layoutBusy())) return;
    // Remembered before the picker opens, to notice a change of login while it is shown. Without
    // the hook both readings are 0 and the comparison passes.
    const std::int64_t generation = shell.loginGeneration ? shell.loginGeneration() : 0;
    const std::vector<SectionToolbarRow> rows = toolbarPickerRows(shell.login(), shell.backend);
    if (!shell.pick) return;
    const std::optional<AppSection> chosen = shell.pick(rows);
    if (!chosen) return;
    if (shell.mounted && !shell.mounted()) return;
    if ((shell.loginGeneration ? shell.loginGeneration() : 0) != generation) return;
    // Fetched anew rather than kept from before the picker, so the rights are judged on the
    // current login record. The chosen section must also pass userCanAccessSection, a separate
    // call from the canShowSection filter of the list.
    const LoginRecord* login = shell.login();
    if (!isSuperAdminLogin(login) || !userCanAccessSection(login, *chosen, shell.backend)) return;
    // Editing mode is entered and an open custom section closed before the chosen section is
    // selected. Each hook is optional and skipped when unset.
    if (shell.enterLayoutEditingMode) shell.enterLayoutEditingMode();
    if (shell.closeCustomSection) shell.closeCustomSection();
    if (shell.selectSection) shell.selectSection(*chosen);
}

// Compares the present identity with the one taken in start(). Without an identity hook the answer
// is always true, so outcomes are then always reported.
bool QuickActionSetSaving::sameIdentity() const { return !hooks_.identity || hooks_.identity() == startedAs_; }

// Returns false while an earlier save is still running, and changes nothing in that case. After
// true, end() has to follow, or each later start() is refused.
bool QuickActionSetSaving::start() {
    if (saving_) return false;
    saving_ = true;
    // Taken before setSaving is called, so the save is tied to the identity that began it.
    if (hooks_.identity) startedAs_ = hooks_.identity();
    if (hooks_.setSaving) hooks_.setSaving(true);
    return true;
}

// Keeps the new set and shows the notice only for the identity that started the save; after a
// change of login the set of the former one is not applied. The saving state stays on until end().
void QuickActionSetSaving::saved(const std::vector<QuickActionId>& set) {
    if (!sameIdentity()) return;
    if (hooks_.keepQuickActions) hooks_.keepQuickActions(set);
    if (hooks_.notice) hooks_.notice(kQuickActionsSavedNotice);
}

void QuickActionSetSaving::failed() {
    if (!sameIdentity()) return;
    if (hooks_.notice) hooks_.notice(kQuickActionsFailedNotice);
    if (hooks_.transientMessage) hooks_.transientMessage(kQuickActionsFailedMessage);
}

// Clears the state without asking for the identity, so a change of login during a save does not
// block the next one.
void QuickActionSetSaving::end() {
    saving_ = false;
    if (hooks_.setSaving) hooks_.setSaving(false);
}

}  // namespace nurv
