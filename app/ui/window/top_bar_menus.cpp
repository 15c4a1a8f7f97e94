/*
 * Gives the top-bar filters, the extra menu and the account menu one shared way to open and close.
 * The base class shows the overlay, while the subclasses supply items, a current value and the
 * reaction to a choice. A click goes from the face to `toggleMenu` and on to the overlay, whose
 * callback resets the open state before it passes the choice to `chosen`. Those handlers report
 * through the owner's callbacks and leave the stored selection as it is. A flag shared with the
 * overlay's callback tells whether the button still exists.
 */
#include "ui/window/top_bar_menus.h"

#include "core/base/text.h"
#include "ui/fields/select_menu_overlay.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace nurv {

namespace {

// Sets up the pen and an empty brush, then lets the caller draw on a 36 by 36 canvas. The colour
// is read once, so a finished icon keeps the theme colour of the moment it was drawn.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(currentAppColors().textSecondary, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return QIcon(pixmap);
}

QIcon locationPinIcon() {
    return drawnIcon([](QPainter& p) {
        QPainterPath pin;
        pin.moveTo(18, 32);
        pin.cubicTo(8, 20, 7, 15, 7, 13);
        // The arc starts at the left, (7, 14), and the negative sweep takes it clockwise over the
        // top to (29, 14), where the mirrored right side begins.
        pin.arcTo(QRectF(7, 3, 22, 22), 180, -180);
        pin.cubicTo(29, 15, 28, 20, 18, 32);
        p.drawPath(pin);
        p.drawEllipse(QPointF(18, 14), 4, 4);
    });
}

QIcon categoryIcon() {
    return drawnIcon([](QPainter& p) {
        p.drawRoundedRect(QRectF(5, 5, 11, 11), 2, 2);
        p.drawRoundedRect(QRectF(20, 5, 11, 11), 2, 2);
        p.drawRoundedRect(QRectF(5, 20, 11, 11), 2, 2);
        p.drawEllipse(QRectF(20, 20, 11, 11));
    });
}

QIcon threeDotsIcon() {
    return drawnIcon([](QPainter& p) {
        // The shared setup leaves the brush empty, so the dots would be outlines without this.
        p.setBrush(p.pen().color());
        for (int x : {8, 18, 28}) p.drawEllipse(QPointF(x, 18), 2.5, 2.5);
    });
}

// Zero margins let the face fill its button, whose fixed size is copied from the face.
QHBoxLayout* bareRow(QWidget* owner) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

}  // namespace

TopBarMenuButton::TopBarMenuButton(QWidget* parent) : QWidget(parent) {}

// The flag is cleared before the menu is dismissed; a callback run by the dismissal would
// otherwise reach `showOpen` and `chosen` with the subclass part already destroyed.
TopBarMenuButton::~TopBarMenuButton() {
    *alive_ = false;
    // The check on its own flag keeps a button with a closed menu from dismissing one that another
    // button opened.
    if (open_) dismissActiveDropdownMenu();
}

void TopBarMenuButton::toggleMenu() {
    // A click on an open button closes its menu, even while busy; a busy, hidden or empty-sized
    // button opens nothing. The open state is not changed here but in the result callback.
    if (busy() || !isVisible() || open_ || size().isEmpty()) {
        if (open_) dismissActiveDropdownMenu();
        return;
    }
    // The anchor is in global coordinates. For a 44 px button and a distance of 8 it becomes 53 px
    // high, which leaves a gap of 8 after the 1 px overlap.
    QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    // A same-width menu overlaps the anchor's border by 1 px; stretch the
    // anchor so the menu starts `menuDistance` below the button.
    if (menuDistance() > 0) anchor.setHeight(height() + menuDistance() + 1);
    // The open state is set before the overlay is shown, so a callback that runs during that call
    // has the last word.
    open_ = true;
    showOpen(true);
    SelectMenuStyle style;
    style.minimumWidth = menuMinimumWidth();
    // The destructor closes an open menu after the subclass is gone: the
    // flag it clears keeps the callback off the half-destroyed button.
    std::shared_ptr<bool> alive = alive_;
    showSelectMenuOverlay(this, menuValue(), menuItems(), anchor, style, [this, alive](SelectMenuResult result) {
        if (!*alive) return;
        // The button returns to its closed state first and the choice is handed on last, so
        // nothing here uses the button after the owner's code has run. A menu closed without a
        // choice only resets the state.
        open_ = false;
        showOpen(false);
        if (result.selected) chosen(result.value);
    });
}

PointFilterChip::PointFilterChip(std::vector<RentalPoint> points, std::optional<RentalPoint> selected, bool allowAll,
                                 bool busy, Change onChanged, double width, QWidget* parent)
    : TopBarMenuButton(parent),
      points_(std::move(points)),
      selected_(std::move(selected)),
      allowAll_(allowAll),
      busy_(busy),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("top-bar-point-filter"));
    // The face starts closed and in the attached style, so it joins the menu visually when opened.
    face_ = new TopBarChipFace(
        width, label(), locationPinIcon(), false, [this] { toggleMenu(); }, true, this);
    bareRow(this)->addWidget(face_);
    setFixedSize(face_->size());
}

QString PointFilterChip::label() const {
    if (selected_) return toQString(selected_->name);
    return allowAll_ ? QStringLiteral("Все точки") : QStringLiteral("Точка");
}

std::vector<SelectMenuItem> PointFilterChip::menuItems() const {
    std::vector<SelectMenuItem> items;
    // The "all" item carries an invalid variant, which cannot be confused with a point's id.
    if (allowAll_) items.push_back({QVariant(), QStringLiteral("Все точки")});
    for (const RentalPoint& point : points_) items.push_back({QVariant::fromValue(point.id), toQString(point.name)});
    return items;
}

// The optional is filled in both cases: without a selection it holds an invalid variant, the same
// value the "all" item has.
std::optional<QVariant> PointFilterChip::menuValue() const {
    return selected_ ? QVariant::fromValue(selected_->id) : QVariant();
}

// Turns the chosen id back into the whole point. The "all" item reports no point, and an id that
// is not in the list reports nothing.
void PointFilterChip::chosen(const QVariant& value) {
    if (!onChanged_) return;
    if (!value.isValid()) {
        onChanged_(std::nullopt);
        return;
    }
    for (const RentalPoint& point : points_) {
        if (point.id == value.toLongLong()) {
            onChanged_(point);
            return;
        }
    }
}

CategoryFilterChip::CategoryFilterChip(QStringList categories, std::optional<QString> selected, bool busy,
                                       Change onChanged, double width, QWidget* parent)
    : TopBarMenuButton(parent),
      categories_(std::move(categories)),
      selected_(std::move(selected)),
      busy_(busy),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("top-bar-category-filter"));
    // The label is taken from the selection at construction, with the "all" text standing in when
    // there is none.
    face_ = new TopBarChipFace(
        width, selected_ ? *selected_ : QStringLiteral("Все категории"), categoryIcon(), false,
        [this] { toggleMenu(); }, true, this);
    bareRow(this)->addWidget(face_);
    setFixedSize(face_->size());
}

std::vector<SelectMenuItem> CategoryFilterChip::menuItems() const {
    std::vector<SelectMenuItem> items{{QVariant(), QStringLiteral("Все категории")}};
    for (const QString& category : categories_) items.push_back({category, category});
    return items;
}

std::optional<QVariant> CategoryFilterChip::menuValue() const { return selected_ ? QVariant(*selected_) : QVariant(); }

void CategoryFilterChip::chosen(const QVariant& value) {
    if (!onChanged_) return;
    // Validity decides, not emptiness: a category with an empty name still counts as a choice, and
    // only the "all" item gives no value.
    onChanged_(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
}

MoreMenuButton::MoreMenuButton(std::vector<SelectMenuItem> options, bool busy,
                               std::function<void(const QString&)> onSelected, QString label, double width,
                               QWidget* parent)
    : TopBarMenuButton(parent), options_(std::move(options)), busy_(busy), onSelected_(std::move(onSelected)) {
    setObjectName(QStringLiteral("top-bar-more-button"));
    // This face is not attached, so its corners stay rounded while the menu is open.
    face_ = new TopBarChipFace(
        width, label, threeDotsIcon(), false, [this] { toggleMenu(); }, false, this);
    bareRow(this)->addWidget(face_);
    setFixedSize(face_->size());
}

void MoreMenuButton::chosen(const QVariant& value) {
    // An item without a value is ignored.
    if (value.isValid() && onSelected_) onSelected_(value.toString());
}

AccountMenuButton::AccountMenuButton(QString initials, QString displayName, bool compact, bool shiftOpen, bool busy,
                                     AccountMenuActions actions, QWidget* parent)
    : TopBarMenuButton(parent), shiftOpen_(shiftOpen), busy_(busy), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("header-profile"));
    // The compact width of 44 equals the face height, which leaves room for the avatar alone.
    face_ = new AccountButtonFace(
        compact ? 44 : 170, std::move(initials), std::move(displayName), compact, false, [this] { toggleMenu(); },
        this);
    bareRow(this)->addWidget(face_);
    setFixedSize(face_->size());
}

// The optional entries appear only when their action is set, while the shift and logout entries
// are always listed. While busy, the shift entry is given false as its third field.
std::vector<SelectMenuItem> AccountMenuButton::menuItems() const {
    std::vector<SelectMenuItem> items{{QStringLiteral("shift"),
                                       shiftOpen_ ? QStringLiteral("Закрыть смену") : QStringLiteral("Открыть смену"),
                                       !busy_}};
    if (actions_.changePassword) items.push_back({QStringLiteral("password"), QStringLiteral("Сменить пароль")});
    if (actions_.openKnowledgeBase) items.push_back({QStringLiteral("help"), QStringLiteral("База знаний")});
    if (actions_.openSettings) items.push_back({QStringLiteral("settings"), QStringLiteral("Настройки")});
    items.push_back({QStringLiteral("logout"), QStringLiteral("Выйти")});
    return items;
}

// The words compared here must match the values given in `menuItems`; an unknown word does
// nothing.
void AccountMenuButton::chosen(const QVariant& value) {
    const QString choice = value.toString();
    if (choice == QStringLiteral("shift")) {
        // The busy state is checked here as well, so the shift action does not depend on the menu
        // alone to hold it back.
        if (!busy_ && actions_.shiftToggle) actions_.shiftToggle();
    } else if (choice == QStringLiteral("password")) {
        if (actions_.changePassword) actions_.changePassword();
    } else if (choice == QStringLiteral("help")) {
        if (actions_.openKnowledgeBase) actions_.openKnowledgeBase();
    } else if (choice == QStringLiteral("settings")) {
        if (actions_.openSettings) actions_.openSettings();
    } else if (choice == QStringLiteral("logout")) {
        if (actions_.signOut) actions_.signOut(false);
    }
}

}  // namespace nurv
