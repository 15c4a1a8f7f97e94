/*
 * Draws the account button of the top bar and the popup menu it opens. accountMenuEntries turns
 * the model into a flat list of rows, openMenu makes widgets of them, and a click passes the row's
 * value text to handleAccountMenuChoice, which calls the matching callback of the model. That text
 * is the only link between row and action, so a new row also needs a branch there. The button
 * keeps its own copy of the model: setModel redraws the face only when its look changes, and an
 * open menu goes on using the copy it was built from.
 */
#include "navigation/next_frame/shell_account_menu.h"

#include "core/base/text.h"
#include "navigation/next_frame/frame_label.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_palette.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Shared by accountMenuEntries, which puts them before an id, and handleAccountMenuChoice, which
// cuts them off. They keep ids from colliding with the plain values such as `logout`.
constexpr const char* kShiftActionPrefix = "shift-action:";
constexpr const char* kPointPrefix = "point:";

// The drawn icon (ui/controls/app_icons' file) of a shift action.
std::string iconOfShiftAction(const std::string& id) { return id == "add" ? "plus" : "return"; }

// A drawn icon of the program in one colour, at the menu's text size.
QLabel* menuIcon(const std::string& name, const QColor& color, QWidget* parent) {
    return drawnIconLabel(appAssetIcon(toQString(name)), color, 16, parent);
}

// One chosen row of the popup: the whole row is the button.
class AccountMenuRow : public QPushButton {
public:
    // The button's own text stays empty: icon, label and tick are child widgets, which lets each
    // have its own colour.
    AccountMenuRow(const AccountMenuEntry& entry, const AppPalette& palette, QWidget* parent) : QPushButton(parent) {
        if (!entry.key.empty()) setObjectName(toQString(entry.key));
        setProperty("menuValue", toQString(entry.value));
        setEnabled(entry.enabled);
        setFlat(true);
        setMinimumHeight(40);
        setCursor(entry.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QColor color = palette.text;
        QColor iconColor = palette.textMuted;
        // The first matching case wins: a disabled row is muted even when it is dangerous, and
        // danger goes before emphasis or a check mark.
        if (!entry.enabled) {
            color = iconColor = palette.textMuted;
        } else if (entry.danger) {
            color = iconColor = palette.danger;
        } else if (entry.emphasised || entry.checked) {
            color = iconColor = palette.primaryStrong;
        }
        setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 8px; background: "
                                     "%1; } QPushButton:hover { background: %2; }")
                          .arg(entry.checked ? palette.primaryTint.name() : QStringLiteral("transparent"),
                               palette.surfaceSubtle.name()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(10);
        row->addWidget(menuIcon(entry.icon, iconColor, this));
        auto* label = frameLabel(toQString(entry.label), color, this, 0, entry.emphasised || entry.checked ? 700 : 500);
        label->setObjectName(QStringLiteral("label"));
        row->addWidget(label, 1);
        if (entry.checked) row->addWidget(menuIcon("done", palette.primaryStrong, this));
        // Mouse events over the text go to the button beneath, so that the label does not cover
        // part of the clickable row.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

QWidget* shiftCard(const ShellShiftState& shift, const AppPalette& palette, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("nurv3-shift-team"));
    QColor outline = palette.success;
    // A quarter of full opacity. The style sheet below therefore takes this colour as HexArgb,
    // since the plain name() would drop the alpha.
    outline.setAlphaF(0.25);
    // The rule is tied to the object name; without that, the labels inside the card would take on
    // its background and border too.
    card->setStyleSheet(
        QStringLiteral("#nurv3-shift-team { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(shift.open ? palette.successTint.name() : palette.surfaceSubtle.name(),
                 shift.open ? outline.name(QColor::HexArgb) : palette.border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    const QColor stateColor = shift.open ? palette.success : palette.textMuted;
    // The state after a drawn dot of its colour.
    auto* state = new QHBoxLayout;
    state->setSpacing(6);
    state->addWidget(drawnIconLabel(appAssetIcon(QStringLiteral("dot")), stateColor, 14, card));
    state->addWidget(frameLabel(shift.open ? QStringLiteral("Смена открыта") : QStringLiteral("Смена не открыта"),
                                stateColor, card, 0, 700),
                     1);
    column->addLayout(state);
    for (const ShellTeamMember& member : shift.team) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new InitialsAvatar(member.name, 26, palette.primaryTint, palette.primaryStrong, card));
        row->addWidget(frameLabel(toQString(member.name), palette.text, card));
        if (member.isMe) row->addWidget(frameLabel(QStringLiteral(" · вы"), palette.textMuted, card));
        // Pushes the start time and the clock to the right edge, while the name stays at the left.
        row->addStretch(1);
        if (member.since)
            row->addWidget(frameLabel(QStringLiteral("с ") + toQString(*member.since), palette.textMuted, card));
        if (member.pending) {
            QLabel* clock = menuIcon("clock", palette.warning, card);
            clock->setToolTip(QStringLiteral("Сохранено на компьютере, ждёт отправки"));
            row->addWidget(clock);
        }
        column->addLayout(row);
    }
    return card;
}

}  // namespace

// Uses the first two words at most: `front desk one` gives `FD`. A name with no words gives `?`,
// so the circle is never blank.
QString initialsForAvatar(const std::string& name) {
    QString initials;
    const std::vector<std::string> parts = splitAtWhiteSpace(name);
    for (std::size_t i = 0; i < parts.size() && i < 2; ++i) {
        const QString part = toQString(parts[i]);
        // The first character, kept whole when it is a surrogate pair.
        const int length = part.size() > 1 && part.at(0).isHighSurrogate() ? 2 : 1;
        initials += part.left(length).toUpper();
    }
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

InitialsAvatar::InitialsAvatar(const std::string& name, int size, QColor fill, QColor text, QWidget* parent)
    : QWidget(parent), initials_(initialsForAvatar(name)), fill_(std::move(fill)), text_(std::move(text)) {
    setFixedSize(size, size);
    // Keeps the avatar from catching clicks meant for the widget it lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InitialsAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawEllipse(rect());
    QFont f = font();
    // The letters scale with the circle: 30 pixels give 11, 38 give 14. The lower bound matters
    // because Qt does not accept a pixel size of zero.
    f.setPixelSize(std::max(1, static_cast<int>(width() * 0.38)));
    f.setWeight(QFont::ExtraBold);
    p.setFont(f);
    p.setPen(text_);
    p.drawText(rect(), Qt::AlignCenter, initials_);
}

// The list order is the order on screen. Fields are given by position; the flags after the icon
// are enabled, emphasised, checked and danger.
std::vector<AccountMenuEntry> accountMenuEntries(const MainWindowTopBar& model) {
    using K = AccountMenuEntryKind;
    std::vector<AccountMenuEntry> entries;
    entries.push_back({K::header, "", "nurv3-menu-point", model.pointCaption, "pin"});
    // With fewer than two points there is nothing to choose, and without the callback a choice
    // would have no effect, so the whole block is left out.
    if (model.pointMenuEntries.size() >= 2 && model.choosePoint) {
        entries.push_back({K::divider});
        entries.push_back({K::caption, "", "", "Точка"});
        for (const PointMenuEntry& choice : model.pointMenuEntries)
            entries.push_back({K::item, kPointPrefix + choice.value, "nurv3-point-" + choice.value, choice.label,
                               choice.value == "all" ? "grid" : "pin", true, false, choice.marked});
    }
    if (model.shift) {
        const ShellShiftState& shift = *model.shift;
        entries.push_back({K::divider});
        entries.push_back({K::caption, "", "", "Смена"});
        entries.push_back({K::shiftCard, "", "nurv3-shift-team"});
        // A label supplied by the model replaces both standard texts, whether the shift is open or
        // not, and also changes the icon.
        std::string label = shift.toggleLabel ? *shift.toggleLabel
                            : shift.open      ? std::string("Закрыть смену")
                                              : std::string("Открыть смену");
        std::string icon = shift.toggleLabel ? "sign_in" : shift.open ? "stop" : "arrow_right";
        // Without a toggle callback the row is shown but disabled. It is emphasised in each case
        // but one: closing an open shift under the standard label.
        entries.push_back({K::item, "shift-toggle", "nurv3-shift-toggle", label, icon, static_cast<bool>(shift.toggle),
                           !(shift.open && !shift.toggleLabel)});
        for (const ShellShiftAction& action : shift.actions)
            entries.push_back({K::item, kShiftActionPrefix + action.id, "nurv3-shift-action-" + action.id, action.label,
                               iconOfShiftAction(action.id), static_cast<bool>(action.run)});
    }
    entries.push_back({K::divider});
    // The row appears only when the callback that serves it is set.
    if (model.protectedShellTask) entries.push_back({K::item, "password", "", "Сменить пароль", "lock"});
    entries.push_back({K::item, "logout", "", "Выйти", "sign_in", true, false, false, true});
    return entries;
}

// Works back from the value text to a callback. Each callback is tested before it is called, so a
// value whose callback is unset does nothing, as does an unknown value.
void handleAccountMenuChoice(const MainWindowTopBar& model, const std::string& value) {
    if (value == "password") {
        if (model.protectedShellTask) model.protectedShellTask();
    } else if (value == "logout") {
        if (model.signOut) model.signOut(false);
    } else if (value == "shift-toggle") {
        if (model.shift && model.shift->toggle) model.shift->toggle();
    } else if (value.starts_with(kShiftActionPrefix)) {
        if (!model.shift) return;
        // `shift-action:add` leaves `add`; the view is there to measure the prefix.
        const std::string id = value.substr(std::string_view(kShiftActionPrefix).size());
        for (const ShellShiftAction& action : model.shift->actions)
            if (action.id == id && action.run) action.run();
    } else if (value.starts_with(kPointPrefix)) {
        // `point:all` passes `all` on to the callback, just as the model's entry spelled it.
        if (model.choosePoint) model.choosePoint(value.substr(std::string_view(kPointPrefix).size()));
    }
}

ShellAccountMenu::ShellAccountMenu(const MainWindowTopBar& model, bool compact, QWidget* parent)
    : QToolButton(parent), model_(model), compact_(compact) {
    setObjectName(QStringLiteral("nurv3-account"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(44);
    connect(this, &QToolButton::clicked, this, [this] { openMenu(); });
    // Comes last because it reads model_ and compact_ and measures the finished face.
    rebuildFace();
}

void ShellAccountMenu::setModel(const MainWindowTopBar& model) {
    // The face is made anew only when what it shows differs (a notice or a
    // sync state leaves it as drawn); the menu opened later reads the model.
    const bool sameShift = model.shift.has_value() == model_.shift.has_value() &&
                           (!model.shift || model.shift->open == model_.shift->open);
    // The theme counts as well: the colours are written into the face when it is built, and
    // faceDark_ remembers which theme they came from.
    const bool sameFace = sameShift && model.userCaption == model_.userCaption &&
                          model.pointCaption == model_.pointCaption && appPaletteOf(parentWidget()).isDark == faceDark_;
    // Stored after the comparison, which needs the old values, and stored even when the face
    // stays, so that the next menu shows the new data.
    model_ = model;
    if (!sameFace) rebuildFace();
}

void ShellAccountMenu::setCompact(bool compact) {
    // Skips the rebuild, which would delete and recreate the child widgets for nothing. Compact
    // mode differs only in leaving out the shift text.
    if (compact == compact_) return;
    compact_ = compact;
    rebuildFace();
}

void ShellAccountMenu::rebuildFace() {
    // The face is made anew; an open menu (a window of its own) stays open
    // and keeps taking clicks.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != popup_) delete child;
    // The old layout has to go before the new one is made: a widget holds one layout, and Qt
    // refuses to set a second.
    delete layout();
    const AppPalette& palette = appPaletteOf(parentWidget());
    faceDark_ = palette.isDark;
    setToolTip(toQString(model_.userCaption + " · " + model_.pointCaption));
    setStyleSheet(QStringLiteral("QToolButton#nurv3-account { background: %1; border: 1px solid %2; border-radius: "
                                 "22px; }")
                      .arg(palette.surfaceSubtle.name(), palette.border.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 0, 10, 0);
    row->setSpacing(8);
    // A fixed box lets the state dot overlap the avatar, which a row layout would not do. The
    // avatar covers 0 to 30 across and 2 to 32 down; the dot of 11 pixels placed at 23 ends at 34,
    // the edge of the box.
    auto* avatarBox = new QWidget(this);
    avatarBox->setFixedSize(34, 34);
    avatarBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* avatar = new InitialsAvatar(model_.userCaption, 30, palette.primaryTint, palette.primaryStrong, avatarBox);
    avatar->move(0, 2);
    if (model_.shift) {
        const bool open = model_.shift->open;
        const QColor color = open ? palette.success : palette.textMuted;
        const QString text = open ? QStringLiteral("Смена открыта") : QStringLiteral("Смена не открыта");
        // Created after the avatar, so it is stacked above it.
        auto* dot = new QLabel(avatarBox);
        dot->setObjectName(QStringLiteral("nurv3-shift-state"));
        dot->setToolTip(text);
        dot->setFixedSize(11, 11);
        dot->move(23, 23);
        dot->setStyleSheet(QStringLiteral("background: %1; border: 2px solid %2; border-radius: 5px;")
                               .arg(color.name(), palette.surface.name()));
        row->addWidget(avatarBox);
        if (!compact_) {
            auto* label = frameLabel(text, color, this, 12, 700);
            label->setObjectName(QStringLiteral("nurv3-shift-state-text"));
            row->addWidget(label);
        }
    } else {
        row->addWidget(avatarBox);
    }
    row->addWidget(drawnIconLabel(appChevronDownIcon(), palette.textMuted, 14, this));
    // The parts of the face let clicks through to the button. The popup is a child of the button
    // too, so it and its contents are left out; otherwise the rows of an open menu would stop
    // reacting.
    for (QWidget* child : findChildren<QWidget*>())
        if (popup_.isNull() || (child != popup_ && !popup_->isAncestorOf(child)))
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // On a shown button the new children show only on a later turn, and a
    // layout leaves out what is hidden: the face is shown now, so that its
    // width counts every part of it.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != popup_) child->show();
    fitFace();
}

// QToolButton takes its size hint from its own text and icon, which are not set here, and not from
// the layout inside it. The width is therefore fixed by hand, and must be set again whenever the
// face changes.
void ShellAccountMenu::fitFace() {
    if (QLayout* row = layout()) setFixedWidth(row->sizeHint().width());
}

void ShellAccountMenu::showEvent(QShowEvent* event) {
    // Laid out again when shown: a style or font taken while hidden changes
    // what the face measures.
    fitFace();
    QToolButton::showEvent(event);
}

void ShellAccountMenu::openMenu() {
    // A second call while the menu exists closes it. Closing also deletes the popup, after which
    // popup_ is null and the next call builds a new menu.
    if (popup_) {
        popup_->close();
        return;
    }
    const AppPalette& palette = appPaletteOf(this);
    // As a Qt::Popup it is a window of its own, which Qt closes on a click outside it, although
    // the button remains its parent.
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("nurv3-account-menu"));
    popup->setFixedWidth(kAccountMenuWidth);
    popup->setStyleSheet(QStringLiteral("#nurv3-account-menu { background: %1; border: 1px solid %2; border-radius: "
                                        "12px; }")
                             .arg(palette.surface.name(), palette.border.name()));
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    // Each row's handler captures this copy, so a click acts on the model the menu was built from
    // even if setModel has run in the meantime.
    const MainWindowTopBar model = model_;
    for (const AccountMenuEntry& entry : accountMenuEntries(model_)) {
        switch (entry.kind) {
            case AccountMenuEntryKind::header: {
                auto* header = new QWidget(popup);
                auto* row = new QHBoxLayout(header);
                row->setContentsMargins(6, 6, 6, 6);
                row->addWidget(
                    new InitialsAvatar(model.userCaption, 38, palette.primaryTint, palette.primaryStrong, header));
                auto* texts = new QVBoxLayout;
                texts->addWidget(frameLabel(toQString(model.userCaption), palette.text, header, 0, 700));
                auto* pointLine = new QHBoxLayout;
                pointLine->setSpacing(4);
                pointLine->addWidget(menuIcon(entry.icon, palette.textMuted, header));
                auto* point = frameLabel(toQString(entry.label), palette.textMuted, header);
                point->setObjectName(toQString(entry.key));
                pointLine->addWidget(point, 1);
                texts->addLayout(pointLine);
                row->addLayout(texts, 1);
                column->addWidget(header);
                break;
            }
            case AccountMenuEntryKind::divider: {
                auto* line = new QFrame(popup);
                line->setFixedHeight(1);
                line->setStyleSheet(QStringLiteral("background: %1;").arg(palette.border.name()));
                column->addWidget(line);
                break;
            }
            case AccountMenuEntryKind::caption: {
                auto* caption = frameLabel(toQString(entry.label).toUpper(), palette.textMuted, popup, 11, 800);
                QFont f = caption->font();
                f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
                caption->setFont(f);
                caption->setContentsMargins(8, 6, 8, 2);
                column->addWidget(caption);
                break;
            }
            case AccountMenuEntryKind::shiftCard:
                // Read without a test because accountMenuEntries adds this kind only when the
                // shift is set, and `model` is a copy of what it was given.
                column->addWidget(shiftCard(*model.shift, palette, popup));
                break;
            case AccountMenuEntryKind::item: {
                auto* row = new AccountMenuRow(entry, palette, popup);
                const std::string value = entry.value;
                QPointer<QWidget> guard(popup);
                // The menu closes first, so it is out of the way when the action runs. Deletion on
                // close is deferred by Qt, so the captured values are still alive for the call
                // that follows. With the popup as context, the connection ends when it is
                // destroyed.
                connect(row, &QPushButton::clicked, popup, [model, value, guard] {
                    if (guard) guard->close();
                    handleAccountMenuChoice(model, value);
                });
                column->addWidget(row);
                break;
            }
        }
    }
    popup->adjustSize();
    // Lines up the right edges of menu and button. When the button is narrower than the menu, the
    // x value is negative and the menu reaches out to the left.
    const QPoint below = mapToGlobal(QPoint(width() - kAccountMenuWidth, height() + kAccountMenuOffset));
    popup->move(below);
    popup_ = popup;
    popup->show();
}

}  // namespace nurv
