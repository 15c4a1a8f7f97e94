/*
 * Asks which colleagues join a shift, in two dialogs. The picker shows check rows and a confirm
 * button that follows the number of ticks; the simple list answers with the first name clicked. In
 * both, the button handlers write the answer into a shared object and then accept the dialog, and
 * the coroutine that awaits runShiftDialog reads that object only after an accepted result. The
 * object is shared because the dialog may be gone by the time the coroutine goes on.
 */
#include "cash/shifts/screens/dialogs/shift_colleague_dialogs.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "navigation/next_frame/shell_account_menu.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace nurv {

namespace {

// Rows beyond this height scroll inside the list, so a long staff list does not stretch the
// dialog.
constexpr int kColleagueListMaxHeight = 420;
// The width of the scroll area and also the base for cutting long names, so a change here moves
// both together.
constexpr int kColleagueListWidth = 440;

// One check row: a tap anywhere on it toggles its box.
class ShiftColleagueCheckRow : public QWidget {
public:
    // Builds the whole row from the choice and keeps no reference to it. The object name has to be
    // set before the first applyTint, which builds its style selector from it.
    ShiftColleagueCheckRow(const ShiftColleagueChoice& choice, QWidget* parent) : QWidget(parent) {
        const AppColors& colors = currentAppColors();
        setObjectName(QString::fromStdString("shift-open-colleague-" + std::to_string(choice.employeeId)));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 4, 4, 4);
        // Lets the style sheet's background and border be painted on this QWidget subclass, which
        // has no paint code of its own.
        setAttribute(Qt::WA_StyledBackground, true);
        // The badge: the initials in extra-bold 13-point type ("?" without a name).
        row->addWidget(new InitialsAvatar(choice.name, 34, colors.primaryTint, colors.primaryStrong, this));
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* name = new QLabel(this);
        name->setObjectName(QStringLiteral("shift-colleague-name"));
        name->setWordWrap(true);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        // At most two lines, the rest cut with an ellipsis.
        const QFontMetrics metrics(bold);
        const QString full = QString::fromStdString(choice.name);
        const QString cut = metrics.elidedText(full, Qt::ElideRight, 2 * (kColleagueListWidth - 120));
        name->setText(cut);
        // Wrapping at words can leave a line partly empty, so a text within the 640 pixels might
        // still want a third line. The cap keeps the label at two lines plus 2 pixels.
        name->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
        name->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.text.name()));
        text->addWidget(name);
        if (choice.scheduledToday) {
            auto* line = new QHBoxLayout;
            line->setSpacing(4);
            auto* calendar = new QLabel(this);
            calendar->setPixmap(cashCalendarIcon(colors.success, 12).pixmap(12, 12));
            calendar->setStyleSheet(QStringLiteral("background: transparent;"));
            line->addWidget(calendar);
            auto* mark = new QLabel(QStringLiteral("по графику"), this);
            mark->setObjectName(QStringLiteral("shift-colleague-scheduled"));
            mark->setStyleSheet(
                QStringLiteral("color: %1; background: transparent; font-size: 12px;").arg(colors.success.name()));
            line->addWidget(mark);
            line->addStretch(1);
            text->addLayout(line);
        }
        row->addLayout(text, 1);
        box_ = new QCheckBox(this);
        box_->setObjectName(QStringLiteral("shift-colleague-check"));
        row->addWidget(box_);
        // The tint hangs on the box's signal and not on the click, so it stays right whether the
        // box or the row around it was clicked.
        QObject::connect(box_, &QCheckBox::toggled, this, [this](bool on) { applyTint(on); });
        // A new box is unticked and emits nothing, so the plain look has to be applied by hand
        // once.
        applyTint(false);
    }
    // A selected row is tinted with the accent and has a stronger border.
    void applyTint(bool selected) {
        const AppColors& colors = currentAppColors();
        // The selector names this row alone, which keeps the border off the labels inside it. For
        // employee 7 it reads #shift-open-colleague-7, with a 2px accent border when ticked and a
        // 1px plain one when not.
        setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 10px; }")
                          .arg(objectName(), selected ? colors.primaryTint.name() : colors.surface.name(),
                               selected ? QStringLiteral("2") : QStringLiteral("1"),
                               selected ? colors.accent.name() : colors.border.name()));
    }
    QCheckBox* box() const { return box_; }

protected:
    // A left click on the box itself is handled by the box and does not arrive here, so one click
    // never toggles twice.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) box_->toggle();
    }

private:
    QCheckBox* box_ = nullptr;
};

QIcon groupIcon() { return appGroupAddIcon(); }

}  // namespace

// Zero or less gives the label without a number; 3 gives "Добавить в смену · 3".
std::string colleagueConfirmLabel(int chosen) {
    return chosen <= 0 ? std::string("Добавить в смену") : "Добавить в смену · " + std::to_string(chosen);
}

// Returns the dialog unshown, together with the vector its confirm button will fill. With no
// choices the confirm button stays disabled and "Работаю один" is the only button that works.
ShiftColleaguePickerParts buildShiftColleaguePicker(const std::vector<ShiftColleagueChoice>& choices, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QLabel(QStringLiteral("Отмеченные войдут в смену, им отметится рабочий день."));
    hint->setObjectName(QStringLiteral("shift-colleagues-hint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; font-size: 12px;").arg(colors.textMuted.name()));
    layout->addWidget(hint);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    // Runs parallel to the choices: row i belongs to choice i, and the reading of the ticks below
    // relies on that.
    std::vector<ShiftColleagueCheckRow*> checkRows;
    for (const ShiftColleagueChoice& choice : choices) {
        auto* row = new ShiftColleagueCheckRow(choice, list);
        checkRows.push_back(row);
        rows->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    rows->addStretch(1);
    QScrollArea* scroll = cashScrollArea(list);
    scroll->setMaximumHeight(kColleagueListMaxHeight);
    scroll->setFixedWidth(kColleagueListWidth);
    layout->addWidget(scroll);
    QPushButton* alone = makeAppButton(QStringLiteral("Работаю один"), QStringLiteral("shift-open-colleagues-alone"),
                                       AppButtonLook::text);
    QPushButton* confirm = makeAppButton(QString::fromStdString(colleagueConfirmLabel(0)),
                                         QStringLiteral("shift-open-colleagues-confirm"), AppButtonLook::filled);
    setAppButtonIcon(confirm, appGroupAddIcon(), AppButtonLook::filled);
    // Nothing is ticked yet. The toggle handler below keeps the same rule, so an empty list cannot
    // be confirmed.
    confirm->setEnabled(false);
    ShiftColleaguePickerParts parts;
    // Created before the handlers are wired, because the confirm handler writes through this
    // pointer.
    parts.chosen = std::make_shared<std::vector<std::int64_t>>();
    auto dialog = std::make_unique<BrandedDialog>(BrandedDialogParts{QStringLiteral("Кто сегодня работает с вами?"),
                                                                     QString(),
                                                                     groupIcon(),
                                                                     body,
                                                                     {alone, confirm},
                                                                     std::nullopt},
                                                  parent);
    dialog->setObjectName(QStringLiteral("shift-open-colleagues"));
    dialog->setModal(true);
    QDialog* raw = dialog.get();
    // Collects the ids by walking the rows, so the order is that of the choices and not of the
    // ticking: with ids 4, 9 and 12, ticking the third and then the first gives 4, 12. Both
    // vectors are captured by value, since the caller's choices may not outlive the dialog.
    const auto ticked = [checkRows, choices] {
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < checkRows.size(); ++i)
            if (checkRows[i]->box()->isChecked()) ids.push_back(choices[i].employeeId);
        return ids;
    };
    for (ShiftColleagueCheckRow* row : checkRows) {
        QObject::connect(row->box(), &QCheckBox::toggled, confirm, [confirm, ticked] {
            // The count is taken afresh from all boxes, and toggled comes after the box has
            // changed, so the new state is already in it.
            const int count = static_cast<int>(ticked().size());
            confirm->setText(QString::fromStdString(colleagueConfirmLabel(count)));
            confirm->setEnabled(count > 0);
        });
    }
    std::shared_ptr<std::vector<std::int64_t>> chosen = parts.chosen;
    QObject::connect(alone, &QPushButton::clicked, raw, &QDialog::reject);
    // The ids are stored before accept, because accepting is what lets the waiting coroutine go on
    // and read them. Rejecting leaves the vector empty.
    QObject::connect(confirm, &QPushButton::clicked, raw, [raw, chosen, ticked] {
        *chosen = ticked();
        raw->accept();
    });
    // Moving the pointer does not move the dialog, so the raw pointer held by the handlers stays
    // good.
    parts.dialog = std::move(dialog);
    return parts;
}

// An accepted answer holds at least one id, as the confirm button works only with a tick. Working
// alone, closing the dialog and a context that is already gone all give nullopt.
QCoro::Task<std::optional<std::vector<std::int64_t>>> showShiftColleaguePicker(
    QPointer<QWidget> context, std::vector<ShiftColleagueChoice> choices) {
    ShiftColleaguePickerParts parts = buildShiftColleaguePicker(choices);
    const std::shared_ptr<std::vector<std::int64_t>> chosen = parts.chosen;
    if (co_await runShiftDialog(context, std::move(parts.dialog)) != QDialog::Accepted) co_return std::nullopt;
    co_return *chosen;
}

// A click on a name is the answer itself, with no confirming step. The choices are taken by value,
// so they live in the coroutine through the wait.
QCoro::Task<std::optional<std::int64_t>> pickShiftColleague(QPointer<QWidget> context,
                                                            std::vector<ShiftColleagueChoice> choices) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto picked = std::make_shared<std::optional<std::int64_t>>();
    // The handlers need the dialog, which is built only after its body, so the buttons are kept
    // here and wired later in the order of the choices.
    std::vector<QPushButton*> buttons;
    for (const ShiftColleagueChoice& choice : choices) {
        QPushButton* entry = makeAppButton(
            QString::fromStdString(choice.name),
            QString::fromStdString("shift-colleague-" + std::to_string(choice.employeeId)), AppButtonLook::text);
        layout->addWidget(entry);
        buttons.push_back(entry);
    }
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("shift-colleague-cancel"), AppButtonLook::text);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{
            QStringLiteral("Кто работает в смене?"), QString(), groupIcon(), body, {cancel}, std::nullopt},
        nullptr);
    dialog->setObjectName(QStringLiteral("shift-colleague-list"));
    dialog->setModal(true);
    QDialog* raw = dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Copied for each button, so a handler carries its own id and does not index the choices
        // when clicked.
        const std::int64_t id = choices[i].employeeId;
        QObject::connect(buttons[i], &QPushButton::clicked, raw, [raw, picked, id] {
            *picked = id;
            raw->accept();
        });
    }
    if (co_await runShiftDialog(context, std::move(dialog)) != QDialog::Accepted) co_return std::nullopt;
    co_return *picked;
}

}  // namespace nurv
