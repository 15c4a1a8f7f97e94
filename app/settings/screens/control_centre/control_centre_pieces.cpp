/*
 * Supplies the shared pieces of the control centre's screens: tone colours, icon labels, cards,
 * status tiles, notices, the page header and the section chips. A tone is turned into a strong
 * colour and a matching tint in one place, which tiles and notices both use. Colours are taken
 * from the current theme while a piece is built, so a theme change needs new widgets. The
 * navigation only reports a pressed section and keeps its mark where it was; the owner confirms
 * the switch by calling setCurrent.
 */
#include "settings/screens/control_centre/control_centre_pieces.h"

#include "core/base/enum_text.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace nurv {
namespace control_centre_piece_parts {

// Style sheets read this #AARRGGBB form, so translucent colours survive the trip through text.
QString cssColor(const QColor& color) { return color.name(QColor::HexArgb); }

// A limit of 0 lets the text wrap freely; otherwise text beyond the limit is cut off, at 34 pixels
// for two lines of 16.
QLabel* greyLabel(const QString& text, int maxLines = 0) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentAppColors().textSecondary)));
    if (maxLines > 0) label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    return label;
}

}  // namespace control_centre_piece_parts

using namespace control_centre_piece_parts;

// Gives a text sign for an icon name. Several names share a sign: cloud_done, cloud_off and
// cloud_queue all give the same cloud, so the state has to be told by colour or words as well. An
// unknown name gives ○ instead of failing.
QString controlCentreGlyph(const std::string& icon) {
    static const std::map<std::string, QString> glyphs = {
        {"dashboard", QStringLiteral("▦")},
        {"manage_search", QStringLiteral("⌕")},
        {"manage_accounts", QStringLiteral("⚙")},
        {"storefront", QStringLiteral("⌂")},
        {"pedal_bike", QStringLiteral("◎")},
        {"handshake", QStringLiteral("⚭")},
        {"devices", QStringLiteral("▭")},
        {"history", QStringLiteral("↺")},
        {"point_of_sale", QStringLiteral("⊞")},
        {"person_search", QStringLiteral("☉")},
        {"account_tree", QStringLiteral("⋔")},
        {"science", QStringLiteral("⚗")},
        {"favorite_border", QStringLiteral("♡")},
        {"file_download", QStringLiteral("⤓")},
        {"monitor_heart", QStringLiteral("♥")},
        {"cloud_done", QStringLiteral("☁")},
        {"cloud_off", QStringLiteral("☁")},
        {"cloud_queue", QStringLiteral("☁")},
        {"sync", QStringLiteral("⟳")},
        {"report_problem", QStringLiteral("⚠")},
        {"error", QStringLiteral("⊘")},
        {"schedule_send", QStringLiteral("⇡")},
        {"desktop_access_disabled", QStringLiteral("⌧")},
        {"person_off", QStringLiteral("☒")},
        {"inventory_2", QStringLiteral("▣")},
        {"check_circle", QStringLiteral("✔")},
        {"calendar", QStringLiteral("☷")},
        {"build", QStringLiteral("⚒")},
        {"arrow_forward", QStringLiteral("→")},
        {"chevron_right", QStringLiteral("›")},
        {"search", QStringLiteral("⌕")},
        {"filter_off", QStringLiteral("⊘")},
        {"event_available", QStringLiteral("☑")},
    };
    const auto found = glyphs.find(icon);
    return found == glyphs.end() ? QStringLiteral("○") : found->second;
}

// Takes icon names too, but draws the icon through appIconNamed and does not use the signs above.
QLabel* controlCentreIconLabel(const std::string& icon, const QColor& color, int size) {
    return drawnIconLabel(appIconNamed(toQString(icon)), color, size);
}

// Neutral leaves the switch and gets the accent colour at the end. Without a default branch, the
// compiler can warn when a new tone is not handled here.
QColor controlCentreToneColor(ControlCentreTone tone) {
    const AppColors& c = currentAppColors();
    switch (tone) {
        case ControlCentreTone::good:
            return c.success;
        case ControlCentreTone::warning:
            return c.warning;
        case ControlCentreTone::danger:
            return c.danger;
        case ControlCentreTone::neutral:
            break;
    }
    return c.accent;
}

// The background that goes with controlCentreToneColor; a tone added to one needs a case in the
// other. Neutral pairs the accent colour with the primary tint.
QColor controlCentreToneTint(ControlCentreTone tone) {
    const AppColors& c = currentAppColors();
    switch (tone) {
        case ControlCentreTone::good:
            return c.successTint;
        case ControlCentreTone::warning:
            return c.warningTint;
        case ControlCentreTone::danger:
            return c.dangerTint;
        case ControlCentreTone::neutral:
            break;
    }
    return c.primaryTint;
}

// Empties a layout so that it can be filled again at once. Only widgets placed directly in it are
// removed; those inside a nested layout are not visited.
void clearControlCentreLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater waits for the event loop, which lets a widget's own handler lead here.
            // Until then the old widget would still be seen and found, so it is hidden and loses
            // its name: a search by name then meets only its replacement.
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        // takeAt gives up the layout's ownership of the item, and the item does not own its
        // widget.
        delete item;
    }
}

QProgressBar* controlCentreThinProgress(const QString& objectName) {
    auto* bar = new QProgressBar;
    bar->setObjectName(objectName);
    // An empty range makes the bar a busy indicator, with no percentage to report.
    bar->setRange(0, 0);
    bar->setFixedHeight(2);
    bar->setTextVisible(false);
    return bar;
}

// Content and header action may be null; those given become children of the card through its
// layouts. With fill the content takes the spare height, otherwise a stretch below keeps it at the
// top.
ControlCentreCard::ControlCentreCard(const QString& title, const QString& subtitle, QWidget* content,
                                     QWidget* headerAction, bool fill, QWidget* parent)
    : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("control-centre-card"));
    // Styled by a property, so that a page may name its card.
    setProperty("controlCentreCard", true);
    setStyleSheet(QStringLiteral("QFrame[controlCentreCard=\"true\"] { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(cssColor(c.surface), cssColor(c.border)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(title);
    title_->setObjectName(QStringLiteral("control-centre-card-title"));
    QFont heavy = title_->font();
    heavy.setPixelSize(18);
    heavy.setWeight(QFont::Black);
    title_->setFont(heavy);
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.text)));
    texts->addWidget(title_);
    subtitle_ = greyLabel(subtitle);
    subtitle_->setObjectName(QStringLiteral("control-centre-card-subtitle"));
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);
    head->addLayout(texts, 1);
    if (headerAction != nullptr) head->addWidget(headerAction, 0, Qt::AlignTop);
    column->addLayout(head);
    if (content != nullptr) column->addWidget(content, fill ? 1 : 0);
    if (!fill) column->addStretch(0);
}

// The label exists even for a card built without a subtitle, so this works at any time; an empty
// text hides it and gives its line back.
void ControlCentreCard::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

// Relies on the constructor adding the title row as the first item of the card's layout; should
// that item not be a horizontal layout, nothing is added. Call it once per card: a second call
// puts another icon in front of the first.
void ControlCentreCard::setLeadingIcon(const QIcon& icon) {
    auto* head = qobject_cast<QHBoxLayout*>(layout()->itemAt(0)->layout());
    if (head == nullptr) return;
    head->insertWidget(
        0, drawnIconLabel(icon, currentAppColors().text, 22, this, QStringLiteral("control-centre-card-icon")), 0,
        Qt::AlignTop);
}

ControlCentreStatusTile::ControlCentreStatusTile(const StatusTileContent& content, QWidget* parent)
    : QFrame(parent), tone_(content.tone) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("control-centre-status-tile"));
    // Shares the card's property, so the frame survives a page giving the tile its own object
    // name, as the overview does.
    setProperty("controlCentreCard", true);
    setStyleSheet(QStringLiteral("QFrame[controlCentreCard=\"true\"] { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(cssColor(c.surface), cssColor(c.border)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    QLabel* icon = controlCentreIconLabel(content.icon, controlCentreToneColor(content.tone), 22);
    icon->setFixedSize(44, 44);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;")
                            .arg(cssColor(controlCentreToneTint(content.tone))));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(greyLabel(toQString(content.title)));
    value_ = new QLabel(toQString(content.value));
    value_->setObjectName(QStringLiteral("control-centre-status-value"));
    QFont heavy = value_->font();
    heavy.setPixelSize(18);
    heavy.setWeight(QFont::Black);
    value_->setFont(heavy);
    value_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.text)));
    texts->addWidget(value_);
    // The two-line limit is measured before the font shrinks to 0.9 of its size, so it is slightly
    // generous: lines of 16 allow 34 pixels, and the smaller text needs about 29.
    QLabel* detail = greyLabel(toQString(content.detail), 2);
    QFont small = detail->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    detail->setFont(small);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
}

QString ControlCentreStatusTile::valueText() const { return value_->text(); }

ControlCentreNotice::ControlCentreNotice(const std::string& icon, const QString& text, ControlCentreTone tone,
                                         QWidget* parent)
    : QFrame(parent) {
    // The style below selects by this name, so a notice that is renamed loses its background and
    // border, unlike a card.
    setObjectName(QStringLiteral("control-centre-notice"));
    QColor outline = controlCentreToneColor(tone);
    // An alpha of 0.35 becomes 59 in hex, the first pair of the style sheet colour, so the outline
    // is a faint shade of the tone.
    outline.setAlphaF(0.35);
    setStyleSheet(QStringLiteral("QFrame#control-centre-notice { background: %1; border: 1px solid %2; "
                                 "border-radius: 10px; }")
                      .arg(cssColor(controlCentreToneTint(tone)), cssColor(outline)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(controlCentreIconLabel(icon, controlCentreToneColor(tone), 18), 0, Qt::AlignTop);
    text_ = new QLabel(text);
    text_->setObjectName(QStringLiteral("control-centre-notice-text"));
    text_->setWordWrap(true);
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentAppColors().text)));
    row->addWidget(text_, 1);
}

QString ControlCentreNotice::text() const { return text_->text(); }

namespace control_centre_piece_parts {

// A free function because the header needs the button while its base class is being constructed,
// before it has anything of its own.
QPushButton* refreshAllButton(const std::function<void()>& refresh) {
    auto* button =
        makeAppButton(QStringLiteral("Обновить всё"), QStringLiteral("superadmin-refresh-all"), AppButtonLook::tonal);
    setAppButtonIcon(button, appRefreshIcon(), AppButtonLook::tonal);
    QObject::connect(button, &QPushButton::clicked, button, [refresh] {
        if (refresh) refresh();
    });
    return button;
}

}  // namespace control_centre_piece_parts

ControlCentreHeader::ControlCentreHeader(std::function<void()> refresh, QWidget* parent)
    : ControlCentreCard(QStringLiteral("Центр управления"),
                        QStringLiteral("Все инструменты суперадминистратора в одном понятном рабочем пространстве"),
                        nullptr, refreshAllButton(refresh), false, parent) {
    setObjectName(QStringLiteral("control-centre-header"));
}

ControlCentreNavigation::ControlCentreNavigation(ControlCentreSection current,
                                                 const std::set<ControlCentreSection>& shown,
                                                 std::function<void(ControlCentreSection)> select,
                                                 const ControlCentreSectionEntries& entries, QWidget* parent)
    : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("control-centre-navigation"));
    setStyleSheet(QStringLiteral("QFrame#control-centre-navigation { border: 1px solid %1; border-radius: 12px; "
                                 "background: %2; }")
                      .arg(cssColor(c.border), cssColor(c.surface)));
    auto* wrap = new WrapLayout(this, 8);
    wrap->setContentsMargins(10, 10, 10, 10);
    for (const ControlCentreNavigationEntry& entry : controlCentreNavigationEntries(entries)) {
        // Sections that are not shown get no chip at all, and the order stays that of the entries.
        if (!shown.contains(entry.section)) continue;
        auto* chip = new QPushButton(toQString(entry.title));
        chip->setIcon(tintedIcon(appIconNamed(toQString(entry.icon)), c.primaryStrong, 18));
        chip->setObjectName(QStringLiteral("superadmin-nav-") + toQString(std::string(enumValueName(entry.section))));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // A chip, not a button of the page: its own height, so that two rows
        // of choices leave the page most of the window.
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 15px; padding: 5px 12px;"
                                           " min-height: 18px; background: %2; color: %3; }"
                                           "QPushButton:checked { background: %4; border-color: %5; color: %6; }")
                                .arg(cssColor(c.borderStrong), cssColor(c.surface), cssColor(c.text),
                                     cssColor(c.primaryTint), cssColor(c.primary), cssColor(c.primaryStrong)));
        const ControlCentreSection section = entry.section;
        connect(chip, &QPushButton::clicked, this, [this, section, select] {
            // Qt has already toggled the pressed chip when clicked arrives. With section A current
            // and B pressed, B is checked; this unchecks B and leaves A marked until the owner
            // calls setCurrent with B. Pressing A itself would otherwise unmark it. setChecked
            // does not emit clicked, so there is no loop.
            setCurrent(current_);  // the screen moves the mark when it switches
            if (select) select(section);
        });
        wrap->addWidget(chip);
        chips_.emplace_back(entry.section, chip);
    }
    // Comes after the loop, since it marks the chips collected there.
    setCurrent(current);
}

// The section is stored even when it has no chip; then no chip is marked.
void ControlCentreNavigation::setCurrent(ControlCentreSection current) {
    current_ = current;
    for (const auto& [section, chip] : chips_) chip->setChecked(section == current);
}

}  // namespace nurv
