/*
 * Fills the employees and users list panels and connects their rows and buttons to one shared
 * staff editor. Registration gives each section a factory, whose builder creates the view, sets
 * its first config and installs a refresh handler that makes a new config. A config is a snapshot:
 * it copies the records, rights, busy flag and edited record, and its handlers work on those
 * copies until the next refresh. Taps go to the editor and then ask for a refresh, while the
 * refresh actions reload the workspace data.
 */
#include "staff/screens/staff_section_screen.h"

#include "cash/shifts/checks/cash_command_outcome.h"
#include "core/base/text.h"
#include "navigation/frame/section_screen_switch.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "session/access/section_permissions.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/lists/list_filter_preferences.h"
#include "shell/screens/local_changes_dialog.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "staff/screens/shell_staff_editor.h"
#include "staff/screens/staff_list_rules.h"
#include "staff/screens/staff_list_view.h"
#include "ui/theme/app_colors.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace nurv {

namespace {

QString staffText(const std::string& text) { return QString::fromStdString(text); }

// The id is plain ASCII and must match the word the row's onContextAction compares it with. The
// label is Cyrillic, hence fromUtf8.
RowContextAction staffRowAction(const char* id, const char* label, bool enabled, bool destructive = false,
                                bool dividerBefore = false) {
    RowContextAction action;
    action.id = QString::fromLatin1(id);
    action.label = QString::fromUtf8(label);
    action.enabled = enabled;
    action.destructive = destructive;
    action.dividerBefore = dividerBefore;
    return action;
}

// Accent and alert exclude each other: a pending record gets the alert chip with the waiting text,
// any other the accent chip with savedText.
RowValueChip stateChip(bool pending, const QString& savedText) {
    RowValueChip chip{pending ? QStringLiteral("Ждёт отправки") : savedText};
    chip.accent = !pending;
    chip.alert = pending;
    return chip;
}

// The editor as one list's handlers use it: its dialogs open over that
// list (both sections share the editor, and either may be on screen).
struct StaffEditorOver {
    ShellStaffEditor* editor;
    QPointer<QWidget> view;
    ShellStaffEditor* operator->() const {
        // The context is set on every call through the arrow. A handler that used the plain editor
        // pointer would open its dialog over whichever list called last.
        editor->setDialogContext(view);
        return editor;
    }
};

// The section's shell side, made once per runtime.
struct StaffSection {
    explicit StaffSection(AppShellRuntime& runtime) : runtime(runtime), editor(runtime) {}
    // Only a reference, which does not keep the runtime alive: the runtime has to outlast the
    // section and its editor.
    AppShellRuntime& runtime;
    ShellStaffEditor editor;
};

// Refreshing makes a new config and replaces the rows, among them the one whose tap handler is
// still running. The work therefore waits for the next turn of the event loop, and is dropped if
// the view is gone by then.
void refreshLater(const QPointer<QWidget>& view) {
    if (view.isNull()) return;
    QTimer::singleShot(0, view.data(), [view] {
        if (!view.isNull()) refreshSectionScreen(view.data());
    });
}

// The database location, backend and time are read when the dialog is asked for, not when the
// config was made.
void showLocalChanges(StaffSection* section, const QPointer<QWidget>& view, const char* kind) {
    AppShellState& shell = section->runtime.state;
    static_cast<void>(showRecordLocalChanges(view, section->runtime.services.syncTransport.get().database().location(),
                                             shell.backend, kind, std::string(), std::string(), shell.clock().now()));
}

// The rights give three levels: full allows everything, points alone allows opening the card to
// assign points, and with neither only selecting and refreshing remain. The flags are fixed for
// the life of this config, so a change of rights or of the busy state shows after the next
// refresh.
StaffListConfig employeesConfig(StaffSection* section, QPointer<QWidget> view) {
    AppShellState& shell = section->runtime.state;
    ShellStaffEditor& editor = section->editor;
    const bool full = editor.superAdmin();
    const bool points = editor.adminOnNextBackend();
    const bool busy = shell.busy;
    const std::optional<EmployeeRecord> selected = editor.staffEditor().editedEmployee;
    // A shared constant copy: the rows function runs again on each search or filter change and
    // must see the same list, even if the shell's vector is replaced meanwhile. Sharing it also
    // spares a copy of the vector per lambda.
    auto employees = std::make_shared<const std::vector<EmployeeRecord>>(shell.employees);
    const StaffEditorOver ed{&editor, view};
    // The shell is captured by reference, so it must outlive each config that holds this handler.
    const auto refresh = [&shell] { static_cast<void>(reloadLocalWorkspaceData(&shell)); };
    const QString openLabel = full ? QStringLiteral("Открыть карточку") : QStringLiteral("Назначить точки");
    // Finds the edited employee among the rows that pass the search and filter, and returns the
    // record from this config's list, not the editor's copy. A selection that is filtered out
    // gives nothing, so the toolbar can't act on a row the user does not see.
    const auto visibleSelection = [employees, selected](const std::string& search,
                                                        const std::string& filter) -> std::optional<EmployeeRecord> {
        if (!selected) return std::nullopt;
        for (const std::size_t i : shownEmployeeIndexes(*employees, search, filter))
            if (isSameEmployeeRecord((*employees)[i], *selected)) return (*employees)[i];
        return std::nullopt;
    };
    // A box shared by the rows function, which fills it on each run, and the toolbar handlers,
    // which read it when pressed. An optional captured by value would leave each lambda with its
    // own copy, and the buttons would never learn of a new selection.
    auto shownSelection = std::make_shared<std::optional<EmployeeRecord>>();

    StaffListConfig config;
    config.busy = busy;
    config.rows = [employees, selected, full, points, busy, ed, view, refresh, openLabel, visibleSelection,
                   shownSelection, section](const std::string& search, const std::string& filter) {
        const AppColors& colors = currentAppColors();
        StaffListRows out;
        // The total and the filter options come from the whole list, not the filtered one.
        // Otherwise choosing one point would remove the other points from the dropdown, and a
        // search without matches would look like an empty list.
        out.total = employees->size();
        out.filterOptions = employeePointFilterOptions(*employees);
        *shownSelection = visibleSelection(search, filter);
        out.visibleSelection = shownSelection->has_value();
        for (const std::size_t i : shownEmployeeIndexes(*employees, search, filter)) {
            const EmployeeRecord& e = (*employees)[i];
            // Any non-blank local_state counts as pending. It decides both the leading icon and
            // the status chip.
            const bool pending = !trimText(e.local_state).empty();
            const QString name = trimText(e.name).empty() ? QStringLiteral("Без имени") : staffText(e.name);
            const std::string pointNames = joinTexts(employeePointNames(e), ", ");
            DataListRow row;
            // The id makes the key, so employee 7 gets "employee-row-7".
            row.key = QStringLiteral("employee-row-") + QString::number(e.id);
            row.tableKey = QStringLiteral("employees-list");
            row.selected = *shownSelection && isSameEmployeeRecord(**shownSelection, e);
            row.selectedBackground = colors.primaryTint;
            row.leading = pending ? rentalGlyphIcon(RentalGlyph::clock, colors.warning)
                                  : rentalGlyphIcon(RentalGlyph::checkCircle, colors.primary);
            row.title = name;
            row.subtitle = staffText(joinNonEmptyTexts({pointNames, trimText(e.phone)}, " · "));
            DataListCell nameCell;
            nameCell.content.text = name;
            // The flex values 4, 2, 2, 2 repeat the column widths in employeesListDescription.
            // Change both together, or the cells no longer line up with the header.
            nameCell.flex = 4;
            DataListCell phone;
            phone.content.text = trimText(e.phone).empty() ? QStringLiteral("-") : staffText(e.phone);
            phone.flex = 2;
            DataListCell point;
            point.content.text = pointNames.empty() ? QStringLiteral("-") : staffText(pointNames);
            point.flex = 2;
            DataListCell status;
            status.content.chip = stateChip(pending, QStringLiteral("Сохранён"));
            status.content.text = status.content.chip->text;
            status.flex = 2;
            row.cells = {nameCell, phone, point, status};
            // Capturing e copies the record, although e is a reference here. The handler can thus
            // outlive this loop and the list it came from.
            row.onTap = [ed, e, busy, view] {
                if (busy) return;
                ed->selectEmployee(e);
                // The editor now holds the new selection, but the highlight and the buttons come
                // from the config, so they follow only after a refresh.
                refreshLater(view);
            };
            row.onDoubleTap = [ed, e, busy, full, points] {
                if (!busy && (full || points)) static_cast<void>(ed->openEmployeeEditor(e));
            };
            // A full user gets new, open, delete, history and refresh, a points user open and
            // refresh, anyone else refresh alone.
            if (full || points) {
                if (full) row.contextActions.push_back(staffRowAction("new", "Новый сотрудник", true));
                // The label is left blank here because openLabel is a QString chosen by the
                // rights, while the helper takes a literal. It is filled in on the next line.
                RowContextAction open = staffRowAction("open", "", true);
                open.label = openLabel;
                row.contextActions.push_back(open);
                if (full) {
                    row.contextActions.push_back(staffRowAction("delete", "Удалить сотрудника", !busy, true, true));
                    row.contextActions.push_back(staffRowAction("history", "История", true, false, true));
                }
            }
            row.contextActions.push_back(staffRowAction("refresh", "Обновить", true));
            // The rights and the busy flag are checked here again, so an id does nothing for a
            // user who lacks the right, whatever the menu offered. Refresh is handled first
            // because it needs no right.
            row.onContextAction = [ed, e, full, points, busy, view, refresh, section](const QString& id) {
                if (id == QLatin1String("refresh")) return refresh();
                if (!full && !points) return;
                if (id == QLatin1String("new") && full) static_cast<void>(ed->openNewEmployeeEditor());
                if (id == QLatin1String("open")) static_cast<void>(ed->openEmployeeEditor(e));
                if (id == QLatin1String("delete") && full && !busy) static_cast<void>(ed->deleteEmployee(e));
                if (id == QLatin1String("history") && full) showLocalChanges(section, view, "сотрудники");
            };
            out.rows.push_back(std::move(row));
        }
        return out;
    };
    const AppColors& colors = currentAppColors();
    // The four flags in these lists are, in order, destructive, primary, enabled and
    // needsSelection. Here false, true, true, false gives a primary button that works without a
    // selection.
    if (full)
        config.actions.push_back({QStringLiteral("employees_new"), QStringLiteral("Новый сотрудник"),
                                  rentalGlyphIcon(RentalGlyph::add, colors.onPrimary), false, true, true, false,
                                  [ed] { static_cast<void>(ed->openNewEmployeeEditor()); }});
    if (full || points)
        config.actions.push_back(
            {QStringLiteral("employees_open"), openLabel, QIcon(), false, false, true, true, [ed, shownSelection] {
                 // The box is read at the press, so the button opens the record selected after the
                 // latest search, not the one from when the config was made. An empty box does
                 // nothing.
                 if (*shownSelection) static_cast<void>(ed->openEmployeeEditor(**shownSelection));
             }});
    // Without full rights these buttons are left out altogether, not disabled.
    if (full) {
        config.actions.push_back({QStringLiteral("employees_delete"), QStringLiteral("Удалить сотрудника"),
                                  rentalGlyphIcon(RentalGlyph::deleteForever, colors.danger), true, false, true, true,
                                  [ed, shownSelection] {
                                      if (*shownSelection) static_cast<void>(ed->deleteEmployee(**shownSelection));
                                  }});
        config.actions.push_back({QStringLiteral("employees_history"), QStringLiteral("История"),
                                  rentalGlyphIcon(RentalGlyph::history, colors.primary), false, false, true, false,
                                  [section, view] { showLocalChanges(section, view, "сотрудники"); }});
    }
    // Added outside the rights checks, so this button is there for each user and stands last.
    config.actions.push_back({QStringLiteral("employees_refresh"), QStringLiteral("Обновить"),
                              rentalGlyphIcon(RentalGlyph::refresh, colors.primary), false, false, true, false,
                              refresh});
    return config;
}

// Built like employeesConfig, but here the rights disable actions and do not remove them: the
// toolbar has the same five buttons for each user.
StaffListConfig usersConfig(StaffSection* section, QPointer<QWidget> view) {
    AppShellState& shell = section->runtime.state;
    ShellStaffEditor& editor = section->editor;
    // The pointer is used only while this function runs. The handlers keep the three answers drawn
    // from it, so they do not depend on the login record staying in place.
    const LoginRecord* login = editor.login();
    const bool mayCreate = canCreateInSection(login, "users");
    const bool mayEdit = canEditInSection(login, "users");
    const bool mayDelete = canDeleteInSection(login, "users");
    const bool busy = shell.busy;
    const std::optional<UserRecord> selected = editor.staffEditor().editedAccount;
    auto users = std::make_shared<const std::vector<UserRecord>>(shell.lists.users);
    // The employees are needed as well, because the user search and the row texts use the name of
    // the linked employee.
    auto employees = std::make_shared<const std::vector<EmployeeRecord>>(shell.employees);
    const StaffEditorOver ed{&editor, view};
    auto shownSelection = std::make_shared<std::optional<UserRecord>>();

    StaffListConfig config;
    config.busy = busy;
    config.rows = [users, employees, selected, mayEdit, mayDelete, busy, ed, view, section, shownSelection](
                      const std::string& search, const std::string& filter) {
        const AppColors& colors = currentAppColors();
        StaffListRows out;
        out.total = users->size();
        out.filterOptions = accountRoleFilterOptions(*users);
        // The indexes are worked out once and serve both the search for the selection and the
        // rows, so the two can't disagree.
        const std::vector<std::size_t> shown = shownUserIndexes(*users, *employees, search, filter);
        // The box outlives a single run. Without the reset, a user hidden by a new filter would
        // stay in it, and the toolbar could open or delete that user.
        shownSelection->reset();
        if (selected)
            for (const std::size_t i : shown)
                if (isSameAccountRecord((*users)[i], *selected)) {
                    *shownSelection = (*users)[i];
                    // The first match wins, and later records that also match do not replace it.
                    break;
                }
        out.visibleSelection = shownSelection->has_value();
        for (const std::size_t i : shown) {
            const UserRecord& u = (*users)[i];
            const bool pending = !trimText(u.local_state).empty();
            const QString login = trimText(u.username).empty() ? QStringLiteral("Без логина") : staffText(u.username);
            const std::string role = accountRoleLabel(u.role);
            const std::string employee = linkedEmployeeName(u, *employees);
            DataListRow row;
            row.key = QStringLiteral("user-row-") + QString::number(u.id);
            row.tableKey = QStringLiteral("users-list");
            row.selected = *shownSelection && isSameAccountRecord(**shownSelection, u);
            row.selectedBackground = colors.primaryTint;
            row.leading = pending ? rentalGlyphIcon(RentalGlyph::clock, colors.warning)
                                  : rentalGlyphIcon(RentalGlyph::accountCircle, colors.primary);
            row.title = login;
            row.subtitle = staffText(joinNonEmptyTexts({trimText(u.fullname), role, employee}, " · "));
            DataListCell loginCell;
            loginCell.content = cellTitleSubtitle(login, staffText(u.fullname));
            loginCell.flex = 4;
            loginCell.maxLines = 2;
            DataListCell roleCell;
            roleCell.content.text = staffText(joinNonEmptyTexts({role, employee}, " · "));
            roleCell.flex = 2;
            DataListCell status;
            // In the saved state the chip shows the role label and not a word such as "Сохранён".
            // A pending administrator shows "Ждёт отправки" here, while the role stays readable in
            // the cell before it.
            status.content.chip = stateChip(pending, staffText(role));
            status.content.text = status.content.chip->text;
            status.flex = 2;
            row.cells = {loginCell, roleCell, status};
            // As with employees, u is copied into the handlers. While busy a tap leaves the
            // selection as it is.
            row.onTap = [ed, u, busy, view] {
                if (busy) return;
                ed->selectUserForEditing(u);
                refreshLater(view);
            };
            row.onDoubleTap = [ed, u, busy, mayEdit] {
                if (!busy && mayEdit) static_cast<void>(ed->openUserEditor(u));
            };
            // The three entries are present for each user, and the rights and the busy flag only
            // decide whether the first two can be chosen. History stays available even while busy.
            row.contextActions = {staffRowAction("open", "Открыть пользователя", !busy && mayEdit),
                                  staffRowAction("delete", "Удалить пользователя", !busy && mayDelete, true, true),
                                  staffRowAction("history", "История", true, false, true)};
            // The same conditions are tested again when an entry is chosen, so the handler does
            // not rest on the menu's enabled flags.
            row.onContextAction = [ed, u, busy, mayEdit, mayDelete, section, view](const QString& id) {
                if (id == QLatin1String("open") && !busy && mayEdit) static_cast<void>(ed->openUserEditor(u));
                if (id == QLatin1String("delete") && !busy && mayDelete) static_cast<void>(ed->deleteUser(u));
                if (id == QLatin1String("history")) showLocalChanges(section, view, "пользователи");
            };
            out.rows.push_back(std::move(row));
        }
        return out;
    };
    const AppColors& colors = currentAppColors();
    // Enabled carries only the right. The view adds the idle state and, where needsSelection is
    // set, a visible selection: with mayEdit true and no selected row, the open button is still
    // disabled.
    config.actions = {
        {QStringLiteral("users_new"), QStringLiteral("Новый пользователь"),
         rentalGlyphIcon(RentalGlyph::personAdd, colors.onPrimary), false, true, mayCreate, false,
         [ed] { static_cast<void>(ed->openNewUserEditor()); }},
        {QStringLiteral("users_open"), QStringLiteral("Открыть пользователя"),
         rentalGlyphIcon(RentalGlyph::openInNew, colors.primary), false, false, mayEdit, true,
         [ed, shownSelection] {
             if (*shownSelection) static_cast<void>(ed->openUserEditor(**shownSelection));
         }},
        {QStringLiteral("users_delete"), QStringLiteral("Удалить пользователя"),
         rentalGlyphIcon(RentalGlyph::deleteForever, colors.danger), true, false, mayDelete, true,
         [ed, shownSelection] {
             if (*shownSelection) static_cast<void>(ed->deleteUser(**shownSelection));
         }},
        {QStringLiteral("users_history"), QStringLiteral("История"),
         rentalGlyphIcon(RentalGlyph::history, colors.primary), false, false, true, false,
         [section, view] { showLocalChanges(section, view, "пользователи"); }},
        {QStringLiteral("users_refresh"), QStringLiteral("Обновить"),
         rentalGlyphIcon(RentalGlyph::refresh, colors.primary), false, false, true, false,
         [&shell] { static_cast<void>(reloadLocalWorkspaceData(&shell)); }},
    };
    return config;
}

StaffListDescription employeesListDescription() {
    const AppColors& colors = currentAppColors();
    StaffListDescription description;
    description.prefix = QStringLiteral("employees");
    description.title = QStringLiteral("Сотрудники");
    description.toolbarId = QStringLiteral("employees_toolbar");
    description.searchHint = QStringLiteral("ФИО или телефон");
    description.filterCaption = QStringLiteral("Точка");
    // The view saves under these two names, while restoreEmployeesListFilters reads its own pair.
    // They must stay the same, or a saved filter would not come back.
    description.searchPreference = list_filters::kEmployeesSearch;
    description.filterPreference = list_filters::kEmployeesPoint;
    description.restore = restoreEmployeesListFilters;
    description.columns = {{QStringLiteral("Сотрудник"), 4},
                           {QStringLiteral("Телефон"), 2},
                           {QStringLiteral("Точка"), 2},
                           {QStringLiteral("Статус"), 2}};
    description.emptyIcon = rentalGlyphIcon(RentalGlyph::checkCircle, colors.textMuted, 40);
    description.emptyTitle = QStringLiteral("Сотрудники еще не загружены");
    description.emptyHint = QStringLiteral("Обновите данные сотрудников.");
    description.noMatchHint = QStringLiteral("Очистите поиск или фильтр по точке.");
    return description;
}

StaffListDescription usersListDescription() {
    const AppColors& colors = currentAppColors();
    StaffListDescription description;
    description.prefix = QStringLiteral("users");
    description.title = QStringLiteral("Пользователи");
    // This id does not start with the prefix, unlike the names the view builds itself. The view
    // uses it both as the toolbar's id and as its object name.
    description.toolbarId = QStringLiteral("super_admin_users_toolbar");
    description.searchHint = QStringLiteral("Логин, ФИО или сотрудник");
    description.filterCaption = QStringLiteral("Роль");
    description.searchPreference = list_filters::kUsersSearch;
    description.filterPreference = list_filters::kUsersRole;
    description.restore = restoreUsersListFilters;
    // Three columns with the widths 4, 2, 2, in the order and with the flex values of the cells
    // made in usersConfig.
    description.columns = {
        {QStringLiteral("Логин"), 4}, {QStringLiteral("Роль / сотрудник"), 2}, {QStringLiteral("Статус"), 2}};
    description.emptyIcon = rentalGlyphIcon(RentalGlyph::accountCircle, colors.textMuted, 40);
    description.emptyTitle = QStringLiteral("Пользователи еще не загружены");
    description.emptyHint = QStringLiteral("Загрузите базу или нажмите «Новый пользователь».");
    description.noMatchHint = QStringLiteral("Очистите поиск или фильтр по роли.");
    return description;
}

using StaffConfigOf = StaffListConfig (*)(StaffSection*, QPointer<QWidget>);

// Makes the builder for either list; the two sections differ only in the description and config
// functions passed in. The builder holds the shared section, and that keeps the editor alive for
// the plain pointers in the configs.
SectionScreenBuilder staffListOver(std::shared_ptr<StaffSection> section, StaffListDescription (*description)(),
                                   StaffConfigOf configOf) {
    return [section, description, configOf](const WindowsSectionFrame&) -> QWidget* {
        AppShellRuntime& runtime = section->runtime;
        UiPreferenceStore* preferences = runtime.session.preferences;
        // Without a preference store, an entity cache or a sync transport no view is made, and the
        // caller gets a null pointer.
        if (preferences == nullptr || !runtime.services.entityCache.isSet() || !runtime.services.syncTransport.isSet())
            return nullptr;
        // The description is made anew for each view, so its icons take the colours of the theme
        // in use at that moment.
        auto* view = new StaffListView(description(), *preferences, runtime.state.clock());
        // The view has to exist before its config, since the handlers in the config need it as the
        // place for their dialogs and refreshes.
        QPointer<QWidget> context(view);
        view->setConfig(configOf(section.get(), context));
        QPointer<StaffListView> shown(view);
        StaffSection* raw = section.get();
        // Each refresh runs configOf again, which is how new records, rights, the busy flag and
        // the editor's selection reach the screen. The handler holds a plain section pointer, so
        // it relies on the builder to keep the section alive.
        setSectionScreenRefresh(view, [shown, raw, configOf, context] {
            if (!shown.isNull()) shown->setConfig(configOf(raw, context));
        });
        return view;
    };
}

}  // namespace

// Adds one factory per section, both going through sectionOf. Whichever asks first for a runtime
// creates its StaffSection, and the other then finds the same one, so a record selected in the
// editor is shared between the two lists.
void registerStaffSectionScreens(SectionScreenRegistry& registry) {
    // One staff editor per runtime, shared by both sections and held by
    // their builders: once those are gone, a runtime gets a fresh one.
    auto holders = std::make_shared<std::map<AppShellRuntime*, std::weak_ptr<StaffSection>>>();
    const auto sectionOf = [holders](AppShellRuntime& runtime) {
        // For an unknown runtime the map inserts an empty weak pointer, and lock gives null for
        // that as well as for an expired one. Both cases are handled by the creation below. Strong
        // pointers in the map would keep each editor alive as long as the registry's factories.
        std::shared_ptr<StaffSection> held = (*holders)[&runtime].lock();
        if (!held) {
            held = std::make_shared<StaffSection>(runtime);
            (*holders)[&runtime] = held;
        }
        return held;
    };
    // The section is fetched when the factory is called with a runtime, not at registration, so
    // nothing is created for a runtime that asks for neither list.
    registry.add(AppSection::employees, [sectionOf](AppShellRuntime& runtime) {
        return staffListOver(sectionOf(runtime), employeesListDescription, employeesConfig);
    });
    registry.add(AppSection::users, [sectionOf](AppShellRuntime& runtime) {
        return staffListOver(sectionOf(runtime), usersListDescription, usersConfig);
    });
}

}  // namespace nurv
