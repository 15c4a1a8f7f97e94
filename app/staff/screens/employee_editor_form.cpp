/*
 * Builds the scrolling content of the staff dialogs from small builder functions, with flags in
 * the config deciding which parts appear. The config moves into one shared object that the
 * handlers capture, so they can read it long after the constructor has returned. Typed text is
 * written through raw pointers into the form the config points to, so that form must outlive these
 * widgets. Points, role and employee link are only reported through the config's callbacks, and
 * whoever set those updates the form. After the content is shown, a deferred step makes the
 * surrounding window taller if the content does not fit.
 */
#include "staff/screens/employee_editor_form.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "session/records/role_words.h"
#include "staff/employees/employee_save.h"
#include "staff/employees/staff_shared.h"
#include "staff/screens/staff_list_rules.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/fields/select_field.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/forms/form_layout_blocks.h"
#include "ui/kit/row_value_chip.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nurv {

namespace {

// A field whose typing goes straight into the form's text.
QWidget* boundField(const char* caption, const QString& objectName, std::string* target, bool busy,
                    const QString& inputHints = QString(), bool secret = false) {
    // The starting text goes in through the constructor, before the connection below exists, so
    // building a field never writes to the form.
    auto* edit = new QLineEdit(QString::fromStdString(*target));
    edit->setObjectName(objectName);
    edit->setEnabled(!busy);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    if (!inputHints.isEmpty()) edit->setProperty("inputHints", inputHints);
    // `target` is kept as a plain pointer and must stay valid as long as the field does.
    // textEdited reports only what the user types, so a setText from code would change the field
    // but not the form.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [target](const QString& text) { *target = text.toStdString(); });
    return makeLabeledBlock(caption, edit);
}

// A pay field: a bound field with the refusal of what is typed under it,
// named after the field with "-error"; the save refuses the same text.
QWidget* boundPayField(const char* caption, const QString& objectName, std::string* target, bool busy,
                       std::optional<std::string> (*refusalOf)(const std::string&)) {
    // The refusal is only shown here. A refused text still reaches the form like any other typing,
    // and the save button is what stops it.
    auto* column = new QWidget;
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    QWidget* field = boundField(caption, objectName, target, busy, QStringLiteral("digits"));
    lines->addWidget(field);
    QLabel* error = makeFieldRefusalLine(objectName + QStringLiteral("-error"));
    const auto show = [error, refusalOf](const std::string& text) { showFieldRefusal(error, refusalOf(text)); };
    // Runs once at build time, so a text that the form already holds and that is refused has its
    // message before anything is typed.
    show(*target);
    // boundField hands back the labelled block and not the input, so the input is looked up by its
    // object name. This handler uses the text carried by the signal and so does not depend on
    // running after the one that fills the form.
    if (auto* edit = field->findChild<QLineEdit*>(objectName))
        QObject::connect(edit, &QLineEdit::textEdited, error,
                         [show](const QString& text) { show(text.toStdString()); });
    lines->addWidget(error);
    return column;
}

// Rounds to a whole percent, halves away from zero: 12.5 gives "13%" and 12.4 gives "12%". NaN and
// infinity are caught first because llround has no defined result for them.
std::string percentText(double value) {
    if (!std::isfinite(value)) return "0%";
    return std::to_string(static_cast<long long>(std::llround(value))) + "%";
}

// A read-only summary of the stored record. Name, phone and pay come from `e`, so typing in the
// fields below does not alter the card; only the points line prefers what is selected in the form.
// `chooser` may be null, and otherwise the card's layout takes it over.
QFrame* employeeCard(const EmployeeEditorConfig& c, const EmployeeRecord& e,
                     const std::shared_ptr<EmployeeEditorConfig>& shared, QWidget* chooser) {
    const AppColors& colors = currentAppColors();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("employee-card"));
    card->setStyleSheet(QStringLiteral("QFrame#employee-card { border: 1px solid %1; border-radius: 10px; }")
                            .arg(colors.border.name()));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 12, 14, 12);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(rentalGlyphIcon(RentalGlyph::checkCircle, colors.primary).pixmap(18, 18));
    heading->addWidget(icon);
    heading->addWidget(staffTextLabel(QStringLiteral("Карточка сотрудника"), QStringLiteral("employee-card-title"),
                                      colors.text, 14, 700));
    heading->addStretch(1);
    // A blank local_state means nothing is waiting to be sent. Any other text counts as pending
    // and is shown as it is in the synchronisation row further down.
    const bool saved = trimText(e.local_state).empty();
    RowValueChip chip{saved ? QStringLiteral("Сохранён") : QStringLiteral("Ждёт отправки")};
    chip.accent = saved;
    chip.alert = !saved;
    heading->addWidget(staffTextLabel(chip.text, QStringLiteral("employee-card-state"),
                                      saved ? colors.success : colors.warning, 12, 700));
    lines->addLayout(heading);
    QLabel* name =
        staffTextLabel(trimText(e.name).empty() ? QStringLiteral("Без имени") : QString::fromStdString(e.name),
                       QStringLiteral("employee-card-name"), colors.text, 15, 700);
    // Limits a long name to the height of four text lines plus 4 pixels: with a line spacing of 18
    // that is 76 pixels.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 4 + 4);
    lines->addWidget(name);
    std::string points;
    // The selection in the form comes first, so the card shows a changed choice when it is built
    // again. Without a selection it falls back to the record's list of names, and then to its
    // single point name.
    if (c.form->selectedPoints.empty()) {
        points = !e.point_names.empty() ? joinTexts(e.point_names, ", ") : trimText(e.point_name);
    } else {
        std::vector<std::string> names;
        for (const RentalPoint& p : c.form->selectedPoints) names.push_back(p.name);
        points = joinTexts(names, ", ");
    }
    lines->addWidget(makeLabeledValueRow("ID", std::to_string(e.id)));
    lines->addWidget(makeLabeledValueRow("Точки", points));
    lines->addWidget(makeLabeledValueRow("Телефон", e.phone));
    // Passport, address and pay stay off the card unless the config grants the full employee data;
    // ID, points and phone are shown either way.
    if (c.fullEmployeeData) {
        lines->addWidget(makeLabeledValueRow("Паспорт", e.passport));
        lines->addWidget(makeLabeledValueRow("Адрес", e.address));
        // Only a rate above zero is printed as money; zero or a negative one becomes a dash.
        lines->addWidget(makeLabeledValueRow(
            "Ставка за смену", e.salary_per_shift.isPositive() ? formatRublesExact(e.salary_per_shift) : "-"));
        lines->addWidget(makeLabeledValueRow("% ремонт", percentText(e.repair_percent)));
        lines->addWidget(makeLabeledValueRow("% запчасти", percentText(e.parts_percent)));
    }
    lines->addWidget(makeLabeledValueRow("Создан", e.created_at ? formatShortLocalDateTime(*e.created_at) : ""));
    lines->addWidget(
        makeLabeledValueRow("Синхронизация", saved ? std::string("синхронизировано") : "очередь: " + e.local_state));
    if (chooser != nullptr) lines->addWidget(chooser);
    static_cast<void>(shared);
    return card;
}

// Chips for the points of the employee, and a selector that picks the primary one among them.
// Points are matched by staffPointKey throughout, so chips, selection and primary point agree even
// though each list holds its own copies.
QWidget* pointsChooser(const std::shared_ptr<EmployeeEditorConfig>& shared) {
    const EmployeeEditorConfig& c = *shared;
    const AppColors& colors = currentAppColors();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("employee-points-selector"));
    // Disabling the box disables the chips and the selector inside it as well, so the chips need
    // no check of their own.
    box->setEnabled(!c.busy);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 8, 0, 0);
    lines->addWidget(staffTextLabel(QStringLiteral("Точки сотрудника"), QStringLiteral("employee-points-title"),
                                    colors.text, 13, 700));
    lines->addWidget(
        staffTextLabel(QStringLiteral("Можно выбрать несколько. Основная точка используется старыми версиями "
                                      "приложения и в графике."),
                       QStringLiteral("employee-points-note"), colors.textSecondary, 12));
    auto* chips = new QWidget;
    auto* wrap = new WrapLayout(chips, 8);
    std::vector<std::string> selectedKeys;
    for (const RentalPoint& p : c.form->selectedPoints) selectedKeys.push_back(staffPointKey(p));
    for (const RentalPoint& point : c.points) {
        auto* chip = new QCheckBox(QString::fromStdString(point.name));
        chip->setObjectName(QStringLiteral("employee-point-chip-") + QString::fromStdString(staffPointKey(point)));
        // The tick is set before the handler is connected. In the other order, building the
        // chooser would report each selected point as a fresh change.
        chip->setChecked(std::find(selectedKeys.begin(), selectedKeys.end(), staffPointKey(point)) !=
                         selectedKeys.end());
        // The handler keeps its own copy of the point, but reads the selection and the primary
        // point from the form at the moment of the click. A second tick therefore builds on the
        // first only if the receiver of pointsChanged has stored the new selection.
        QObject::connect(chip, &QCheckBox::toggled, chip, [shared, point](bool ticked) {
            const EmployeeEditorConfig& cfg = *shared;
            const PointChipChange change =
                pointChipChanged(cfg.points, cfg.form->selectedPoints, cfg.form->primaryPoint, point, ticked);
            // The selection is reported first. The primary point follows only when the tick
            // changes it as well, so its receiver can rely on the new selection having been
            // announced.
            if (cfg.pointsChanged) cfg.pointsChanged(change.selection);
            if (change.primary && cfg.primaryPointChosen) cfg.primaryPointChosen(*change.primary);
        });
        wrap->addWidget(chip);
    }
    lines->addWidget(chips);
    std::vector<SelectMenuItem> items;
    std::optional<QVariant> value;
    std::vector<RentalPoint> inOrder;
    // Only selected points can become primary, and they keep the order of the config's list. With
    // points A, B, C and selected C, A the selector offers A, C. `value` stays unset if the form
    // has no primary point or if that point is not among the selected ones.
    for (const RentalPoint& point : c.points) {
        if (std::find(selectedKeys.begin(), selectedKeys.end(), staffPointKey(point)) == selectedKeys.end()) continue;
        const QString key = QString::fromStdString(staffPointKey(point));
        items.push_back({QVariant(key), QString::fromStdString(point.name)});
        inOrder.push_back(point);
        if (c.form->primaryPoint && staffPointKey(*c.form->primaryPoint) == staffPointKey(point)) value = QVariant(key);
    }
    SelectFieldOptions options;
    const bool primaryEnabled = !c.busy && !items.empty();
    auto* primary = new SelectField(
        value, items,
        [shared, inOrder](const QVariant& chosen) {
            // The selector gives back only a key. It is turned into a point again through the list
            // captured at build time, which holds exactly the points that were offered.
            for (const RentalPoint& point : inOrder)
                if (QString::fromStdString(staffPointKey(point)) == chosen.toString() && shared->primaryPointChosen)
                    shared->primaryPointChosen(point);
        },
        options);
    primary->setObjectName(QStringLiteral("employee-primary-point"));
    primary->setEnabled(primaryEnabled);
    lines->addWidget(makeLabeledBlock("Основная точка", primary));
    return box;
}

// The points chooser lands in one of two places: inside the card for an existing employee in a
// framed dialog, or below the data fields for a new one. The two conditions exclude each other, so
// its object names are not doubled within this part.
QWidget* employeePart(const std::shared_ptr<EmployeeEditorConfig>& shared) {
    const EmployeeEditorConfig& c = *shared;
    StaffEditorForm& form = *c.form;
    const AppColors& colors = currentAppColors();
    auto* part = new QWidget;
    part->setObjectName(QStringLiteral("employee-editor-part"));
    auto* lines = new QVBoxLayout(part);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    const bool existing = form.editedEmployee.has_value();
    if (c.framed && existing)
        lines->addWidget(employeeCard(c, *form.editedEmployee, shared, c.pointsFlag ? pointsChooser(shared) : nullptr));
    if (c.fullEmployeeData) {
        lines->addWidget(staffTextLabel(QStringLiteral("Данные сотрудника"), QStringLiteral("employee-data-title"),
                                        colors.text, 14, 700));
        lines->addWidget(boundField("ФИО", QStringLiteral("employee-name"), &form.employeeName, c.busy));
        lines->addWidget(boundField("Телефон", QStringLiteral("employee-phone"), &form.employeePhone, c.busy,
                                    QStringLiteral("phone")));
        // Each pay field gets the refusal function that the save button calls again below. Change
        // one of them in both places, or a text could be refused on screen and still be saved.
        lines->addWidget(new FormFieldRow({boundPayField("Смена", QStringLiteral("employee-salary"),
                                                         &form.salaryPerShiftText, c.busy, employeeShiftPayRefusal),
                                           boundPayField("% ремонт", QStringLiteral("employee-repair-percent"),
                                                         &form.repairPercentText, c.busy, employeePercentRefusal),
                                           boundPayField("% запчасти", QStringLiteral("employee-parts-percent"),
                                                         &form.partsPercentText, c.busy, employeePercentRefusal)}));
        lines->addWidget(boundField("Паспорт", QStringLiteral("employee-passport"), &form.employeePassport, c.busy));
        lines->addWidget(boundField("Адрес", QStringLiteral("employee-address"), &form.employeeAddress, c.busy));
        if (c.pointsFlag && !existing) lines->addWidget(pointsChooser(shared));
    }
    // The label follows what will be saved. Without the full data only points can be edited, so
    // the first text stays; with it, a missing edited employee means adding and a present one
    // means saving.
    QString label = QStringLiteral("Сохранить точки");
    QIcon icon = rentalGlyphIcon(RentalGlyph::checkCircle, colors.onPrimary);
    if (c.fullEmployeeData && !existing) {
        label = QStringLiteral("Добавить сотрудника");
        icon = rentalGlyphIcon(RentalGlyph::add, colors.onPrimary);
    } else if (c.fullEmployeeData) {
        label = QStringLiteral("Сохранить сотрудника");
    }
    QPushButton* save = makeAppButton(label, QStringLiteral("employee-save"), AppButtonLook::filled, part);
    save->setIcon(icon);
    save->setEnabled(!c.busy);
    // Busy and the handler are read from the shared config at the click, in addition to the
    // enabled state set at build time. An unset handler makes the click do nothing.
    QObject::connect(save, &QPushButton::clicked, save, [shared] {
        if (shared->busy || !shared->saveEmployee) return;
        // Pay the fields refuse (shown under them) is never saved.
        const StaffEditorForm& typed = *shared->form;
        // Pay is checked only when its fields are on screen. Otherwise an old refused text in the
        // form would block saving the points without any visible reason.
        if (shared->fullEmployeeData &&
            (employeeShiftPayRefusal(typed.salaryPerShiftText) || employeePercentRefusal(typed.repairPercentText) ||
             employeePercentRefusal(typed.partsPercentText)))
            return;
        shared->saveEmployee();
    });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(save);
    lines->addLayout(row);
    return part;
}

// Whether the form has an edited account decides the captions, the permission that applies to
// saving and who may change the role. These states are worked out once, here; the role handler
// below does not touch the other widgets, so they follow a new role only when the part is built
// again.
QWidget* accountPart(const std::shared_ptr<EmployeeEditorConfig>& shared) {
    const EmployeeEditorConfig& c = *shared;
    StaffEditorForm& form = *c.form;
    const AppColors& colors = currentAppColors();
    const bool existing = form.editedAccount.has_value();
    auto* part = new QWidget;
    part->setObjectName(QStringLiteral("account-editor-part"));
    auto* lines = new QVBoxLayout(part);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    lines->addWidget(
        staffTextLabel(QStringLiteral("Учётная запись"), QStringLiteral("account-data-title"), colors.text, 14, 700));
    lines->addWidget(boundField("Логин", QStringLiteral("account-login"), &form.accountLogin, c.busy));
    lines->addWidget(boundField(existing ? "Новый пароль, если нужно" : "Пароль", QStringLiteral("account-password"),
                                &form.accountPassword, c.busy, QString(), true));
    lines->addWidget(boundField("Имя в системе", QStringLiteral("account-fullname"), &form.accountFullName, c.busy));

    std::vector<SelectMenuItem> roles;
    // The stored role word is the value and the label is only for display, so the form's role
    // selects the right entry whatever the label says.
    for (const auto& [value, label] : accountRoleEntries(form.accountRole, c.superAdmin))
        roles.push_back({QVariant(QString::fromStdString(value)), QString::fromStdString(label)});
    SelectFieldOptions roleOptions;
    auto* role = new SelectField(
        QVariant(QString::fromStdString(form.accountRole)), roles,
        [shared](const QVariant& value) {
            if (shared->roleChosen) shared->roleChosen(value.toString().toStdString());
        },
        roleOptions);
    role->setObjectName(QStringLiteral("account-role"));
    // Without superadmin rights the role can be picked for a new account but not changed on an
    // existing one.
    role->setEnabled(!c.busy && (c.superAdmin || !existing));

    // An empty string stands for "no link". Employee ids are sent as decimal text, so no id can be
    // mistaken for it.
    std::vector<SelectMenuItem> people = {{QVariant(QString()), QStringLiteral("Без привязки")}};
    const std::vector<EmployeeRecord> options = accountEmployeeOptions(c.employees, form.linkedEmployeeId);
    // A linked employee who is not among the options still gets an entry, for example "Сотрудник
    // #17". Without it the selector would have no entry for the current link.
    if (form.linkedEmployeeId && std::none_of(options.begin(), options.end(),
                                              [&](const EmployeeRecord& e) { return e.id == *form.linkedEmployeeId; }))
        people.push_back({QVariant(QString::number(*form.linkedEmployeeId)),
                          QStringLiteral("Сотрудник #") + QString::number(*form.linkedEmployeeId)});
    for (const EmployeeRecord& e : options)
        people.push_back({QVariant(QString::number(e.id)), QString::fromStdString(employeeDisplayName(e))});
    SelectFieldOptions personOptions;
    auto* person = new SelectField(
        QVariant(form.linkedEmployeeId ? QString::number(*form.linkedEmployeeId) : QString()), people,
        [shared](const QVariant& value) {
            if (!shared->linkedEmployeeChosen) return;
            const QString text = value.toString();
            // Turns the text value back into the optional id: empty text reports no link, "17"
            // reports 17.
            if (text.isEmpty())
                shared->linkedEmployeeChosen(std::nullopt);
            else
                shared->linkedEmployeeChosen(text.toLongLong());
        },
        personOptions);
    person->setObjectName(QStringLiteral("account-employee"));
    // Linking is left to a superadmin, and a partner account cannot be linked to an employee here.
    person->setEnabled(!c.busy && c.superAdmin && form.accountRole != "partner");
    lines->addWidget(new FormFieldRow({makeLabeledBlock("Роль", role), makeLabeledBlock("Сотрудник", person)}));

    // The rights matrix is built only for a superadmin, and its changes leave through
    // rightsChanged. Others get an explanatory line in its place, so their dialog holds no rights
    // widgets at all.
    if (c.superAdmin) {
        SectionRightsBlockInputs rights;
        rights.role = form.accountRole;
        rights.rights = form.rightsMatrix;
        rights.busy = c.busy;
        rights.menuRows = c.rightsRows;
        rights.change = c.rightsChanged;
        lines->addWidget(new SectionRightsBlock(std::move(rights)));
    } else {
        lines->addWidget(
            staffTextLabel(QStringLiteral("Матрица прав доступна только суперадминистратору. Администраторы не "
                                          "видят и не изменяют разрешения."),
                           QStringLiteral("account-rights-locked"), colors.textSecondary));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("account-cancel"), AppButtonLook::outlined, part);
    cancel->setEnabled(!c.busy);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [shared] {
        if (shared->cancel) shared->cancel();
    });
    QPushButton* save =
        makeAppButton(existing ? QStringLiteral("Сохранить пользователя") : QStringLiteral("Добавить пользователя"),
                      QStringLiteral("account-save"), AppButtonLook::filled, part);
    setAppButtonIcon(save, rentalGlyphIcon(existing ? RentalGlyph::checkCircle : RentalGlyph::add, colors.onPrimary),
                     AppButtonLook::filled);
    // Creating and editing are separate permissions, and only the one that matches the present
    // case counts: the right to create does not enable saving an existing account.
    save->setEnabled(!c.busy && (existing ? c.mayEditAccount : c.mayCreateAccount));
    QObject::connect(save, &QPushButton::clicked, save, [shared] {
        if (!shared->busy && shared->saveAccount) shared->saveAccount();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    lines->addLayout(buttons);
    return part;
}

}  // namespace

// Starts from three ordinary roles and adds what the current account needs, so that its own role
// is always in the list. For "user" seen by a superadmin the result has four entries, the last
// being the partner. A partner account gets the partner entry even without superadmin rights, and
// never twice.
std::vector<std::pair<std::string, std::string>> accountRoleEntries(const std::string& role, bool superAdmin) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"user", "Сотрудник"}, {"manager", "Менеджер"}, {"admin", "Администратор"}};
    if (superAdmin || role == "partner") entries.emplace_back("partner", "Партнёр · только свой кабинет");
    // The superadmin entry appears only for an account that already has such a role; the viewer's
    // own rights do not bring it in. Its value is the role word as given, so leaving the choice
    // alone keeps the spelling. A word unknown to the list is offered under itself.
    if (isSuperAdminRoleWord(role))
        entries.emplace_back(role, "Суперадминистратор");
    else if (role != "user" && role != "admin" && role != "manager" && role != "partner")
        entries.emplace_back(role, role);
    return entries;
}

EmployeeEditorForm::EmployeeEditorForm(EmployeeEditorConfig config, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("employee-editor-form"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setMinimumHeight(520);
    // The dialog's own surface shows through, in the light and the dark set.
    setStyleSheet(
        QStringLiteral("QScrollArea#employee-editor-form, QScrollArea#employee-editor-form > QWidget > "
                       "QWidget#employee-editor-content { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    // The handlers copy this pointer, so the config lives until the last widget holding one is
    // gone. It replaces `config`, which is moved from and must not be read below.
    auto shared = std::make_shared<EmployeeEditorConfig>(std::move(config));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("employee-editor-content"));
    content->setAutoFillBackground(false);
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(4, 4, 4, 4);
    lines->setSpacing(12);
    if (shared->framed && !shared->caption.isEmpty())
        lines->addWidget(staffTextLabel(shared->caption, QStringLiteral("employee-editor-caption"),
                                        currentAppColors().textSecondary, 12, 700));
    if (shared->employeePart) lines->addWidget(employeePart(shared));
    if (shared->accountPart) lines->addWidget(accountPart(shared));
    // Takes up spare height at the bottom, so the parts stay together at the top when the area is
    // taller than they are.
    lines->addStretch(1);
    // Comes last because QScrollArea expects the content to have its layout already. From here on
    // the scroll area owns the content.
    setWidget(content);
}

// The sizes are not final while the show event is being handled, so the measuring waits for the
// next turn of the event loop. With `this` as the context, the call is dropped if the form is
// destroyed before then.
void EmployeeEditorForm::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    QTimer::singleShot(0, this, &EmployeeEditorForm::growWindowToContent);
}

// Adds to the window the height that the content lacks. For content of 900 in a viewport of 520
// the lack is 380; a window of 640 would need 1020, but on a screen with 1000 usable pixels it
// stops at 900. It never makes the window smaller.
void EmployeeEditorForm::growWindowToContent() {
    QWidget* content = widget();
    QWidget* frame = window();
    // window() returns the form itself when it is shown without a dialog around it; there is then
    // nothing to resize.
    if (content == nullptr || frame == this) return;
    const int missing = content->height() - viewport()->height();
    if (missing <= 0) return;
    // Never past the screen, as the other long dialogs: the rest scrolls, so
    // the buttons at the end stay reachable on a low screen.
    const QScreen* screen = frame->screen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
    int bound = frame->maximumHeight();
    if (screen != nullptr) bound = std::min(bound, static_cast<int>(room.height() * 0.9));
    const int grown = std::min(bound, frame->height() + missing);
    // The limit can lie at or below the present height, and resizing to it would shrink the
    // window.
    if (grown <= frame->height()) return;
    frame->resize(frame->width(), grown);
    // The frame is measured after the resize and includes the title bar. The window moves only if
    // it now crosses the top or bottom of the usable area, and then it is centred vertically: a
    // frame of 900 in a room of 1000 starts 50 below its top.
    const QRect placed = frame->frameGeometry();
    if (screen != nullptr && (placed.top() < room.top() || placed.bottom() > room.bottom()))
        frame->move(placed.left(), room.top() + (room.height() - placed.height()) / 2);
}

}  // namespace nurv
