/*
 * Draws a user's rights as a table with one row per section and four checkboxes: access, create,
 * edit and delete. It stores no edits: each click goes out through the inputs' change handler as a
 * full SectionPermission. A box starts from the flags the block was built with, so the owner has
 * to build the block anew with the updated rights before the next click. Ready-made sets use the
 * same handler, and a super administrator sees the table locked and without those sets.
 */
#include "staff/screens/section_rights_block.h"

#include "core/base/text.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "session/records/role_words.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace nurv {

// The label is made without a parent; the layout it is added to takes it over. QColor::name()
// gives #rrggbb, so a color's transparency is dropped.
QLabel* staffTextLabel(const QString& text, const QString& objectName, const QColor& color, int size, int weight) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: %3;").arg(color.name()).arg(size).arg(weight));
    return label;
}

namespace {

// A ready-made set: the change handler once per fixed section, in order.
void applyRightsSet(const SectionRightChange& change, const std::function<SectionPermission(const std::string&)>& set) {
    // The handler gets a separate call for each section, so the owner has to gather them rather
    // than keep the last. The fixed list is used even when the table shows menu rows.
    for (const RightsSection& section : rightsSectionList()) change(section.key, set(section.key));
}

}  // namespace

SectionPermission shownSectionRight(const SectionRightsBlockInputs& inputs, const std::string& key) {
    // The role outranks the stored rights: whatever they hold, a super administrator is shown with
    // full access.
    if (isSuperAdminRoleWord(inputs.role)) return SectionPermission::all();
    return sectionRightOf(inputs.rights, key);
}

// The rights of an ordinary working shift, in the order access, create, edit, delete. The key is
// trimmed and lowercased first, so " Cash " matches "cash" and gets everything but delete,
// "reports" gets viewing alone, and a key in neither list gets nothing. A new section stays closed
// in this set until its key is added to a list.
SectionPermission workShiftRight(const std::string& key) {
    const std::string word = toLowerText(trimText(key));
    for (const char* open :
         {"clients", "rental", "booking", "inventory", "workshop", "repair", "services", "parts", "shop", "cash"})
        if (word == open) return {true, true, true, false};
    for (const char* view : {"employees", "payroll", "schedule", "reports"})
        if (word == view) return {true, false, false, false};
    return SectionPermission::none();
}

std::vector<PermissionSectionRow> sectionRightsRows(const std::vector<PermissionSectionRow>& menuRows) {
    if (!menuRows.empty()) return menuRows;
    std::vector<PermissionSectionRow> rows;
    // These stand-by rows carry no group, so the table built from them has no headings.
    for (const RightsSection& section : rightsSectionList()) rows.push_back({section.key, section.label, ""});
    return rows;
}

SectionRightsBlock::SectionRightsBlock(SectionRightsBlockInputs inputs, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("section-rights-block"));
    const AppColors& colors = currentAppColors();
    // The click handlers run long after the constructor returns, so they share this one read-only
    // copy; the reference below is for use within the constructor.
    auto shared = std::make_shared<const SectionRightsBlockInputs>(std::move(inputs));
    const SectionRightsBlockInputs& in = *shared;
    const bool superRole = isSuperAdminRoleWord(in.role);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(staffTextLabel(QStringLiteral("Права по разделам"), QStringLiteral("section-rights-title"),
                                     colors.text, 15, 700));
    layout->addWidget(staffTextLabel(
        superRole ? QStringLiteral("Суперадминистратор всегда имеет полный доступ. Все галочки показаны как "
                                   "действующие и не снимаются.")
                  : QStringLiteral("Отметьте, что пользователь может видеть, создавать, изменять и удалять. "
                                   "Сохранение применит всю матрицу целиком."),
        QStringLiteral("section-rights-notice"), colors.textSecondary));
    if (!superRole) {
        auto* sets = new QWidget;
        auto* wrap = new WrapLayout(sets, 8);
        struct Set {
            const char* key;
            const char* label;
            std::function<SectionPermission(const std::string&)> rights;
        };
        // The keys become the buttons' object names, so renaming one breaks whatever finds the
        // button by it.
        const std::vector<Set> all = {
            {"employee-shift-permission-preset", "Рабочая смена", workShiftRight},
            {"permission-preset-full", "Полный доступ", [](const std::string&) { return SectionPermission::all(); }},
            {"permission-preset-view", "Только просмотр",
             [](const std::string&) {
                 return SectionPermission{true, false, false, false};
             }},
            {"permission-preset-none", "Закрыть доступ", [](const std::string&) { return SectionPermission::none(); }},
        };
        for (const Set& set : all) {
            QPushButton* button = makeAppButton(QString::fromUtf8(set.label), QString::fromLatin1(set.key),
                                                AppButtonLook::outlined, sets);
            button->setEnabled(!in.busy);
            // Copied because the list of sets is gone by the time the button is clicked.
            const auto rights = set.rights;
            connect(button, &QPushButton::clicked, this, [shared, rights] {
                if (!shared->busy && shared->change) applyRightsSet(shared->change, rights);
            });
            wrap->addWidget(button);
        }
        layout->addWidget(sets);
    }
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    const QStringList headers = {QStringLiteral("Раздел"), QStringLiteral("Доступ"), QStringLiteral("Создание"),
                                 QStringLiteral("Изменение"), QStringLiteral("Удаление")};
    for (int column = 0; column < headers.size(); ++column) {
        QLabel* header = staffTextLabel(headers[column], QStringLiteral("section-rights-header-%1").arg(column),
                                        colors.textSecondary, 12, 600);
        if (column > 0) header->setAlignment(Qt::AlignCenter);
        grid->addWidget(header, 0, column);
        // The name column takes 4 of 12 parts, a third of the spare width, and each of the four
        // flag columns 2, a sixth.
        grid->setColumnStretch(column, column == 0 ? 4 : 2);
    }
    // Row 0 holds the headers. Each section takes two grid rows, its boxes and the rule below, and
    // a heading takes one more: a first section with a group puts the heading in row 1, the boxes
    // in row 2 and the rule in row 3, so the next section starts at 4.
    int line = 1;
    std::string group;
    bool first = true;
    for (const PermissionSectionRow& row : sectionRightsRows(in.menuRows)) {
        // A heading appears when the group differs from that of the row before, so rows of one
        // group must stand together: groups A, B, A would give three headings, two of them alike.
        if (!row.group.empty() && (first || row.group != group)) {
            QLabel* heading = staffTextLabel(QString::fromStdString(row.group),
                                             QStringLiteral("permission-group-") + QString::fromStdString(row.group),
                                             colors.primary, 12, 700);
            grid->addWidget(heading, line++, 0, 1, 5);
        }
        first = false;
        group = row.group;
        const SectionPermission flags = shownSectionRight(in, row.key);
        // Control centre sections have access as their one right here; the other three boxes are
        // shown empty and locked, whatever is stored.
        const bool control = isControlCentreSectionKey(row.key);
        grid->addWidget(
            staffTextLabel(QString::fromStdString(row.title),
                           QStringLiteral("section-rights-title-") + QString::fromStdString(row.key), colors.text),
            line, 0);
        const std::array<bool, 4> shown = {flags.access, !control && flags.create, !control && flags.edit,
                                           !control && flags.delete_};
        for (int flag = 0; flag < 4; ++flag) {
            auto* box = new QCheckBox;
            box->setObjectName(QStringLiteral("section-right-%1-%2").arg(QString::fromStdString(row.key)).arg(flag));
            box->setChecked(shown[static_cast<std::size_t>(flag)]);
            // Access can be changed unless the block is busy or the role is super administrator.
            // The other three also need access to be on already: with access off they are locked,
            // even if a stored flag still shows as ticked.
            const bool changeable = !in.busy && !superRole && (flag == 0 || (flags.access && !control));
            box->setEnabled(changeable);
            const std::string key = row.key;
            // Connected after setChecked, so filling in the starting state does not reach the
            // change handler.
            connect(box, &QCheckBox::toggled, this, [shared, key, flag, flags](bool on) {
                if (!shared->change) return;
                // Starts from all four flags, so the handler gets the whole right and not just the
                // box that moved.
                SectionPermission next = flags;
                if (flag == 0) {
                    // Turning access on keeps the stored flags: access off with create on becomes
                    // access and create. Turning it off clears all four, so no create, edit or
                    // delete right remains without access.
                    next = on ? SectionPermission{true, flags.create, flags.edit, flags.delete_}
                              : SectionPermission::none();
                } else if (flag == 1) {
                    next.create = on;
                } else if (flag == 2) {
                    next.edit = on;
                } else {
                    next.delete_ = on;
                }
                shared->change(key, next);
            });
            grid->addWidget(box, line, flag + 1, Qt::AlignCenter);
        }
        ++line;
        auto* rule = new QFrame;
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background: %1;").arg(colors.border.name()));
        // The rule spans all five columns and moves the counter on to the next section's first
        // row.
        grid->addWidget(rule, line++, 0, 1, 5);
    }
    layout->addWidget(table);
}

}  // namespace nurv
