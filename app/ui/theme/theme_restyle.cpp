#include "ui/theme/theme_restyle.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/application_content.h"
#include "ui/theme/icon_ink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace nurv {
namespace {

enum class ColorUse { text, border, fill };

struct RoleColor {
    std::string_view role;
    QRgb to = 0;
    ColorUse use = ColorUse::fill;
};

// What a role colours, by its name.
ColorUse useOfRole(std::string_view name) {
    if (name.find("border") != std::string_view::npos || name.find("Border") != std::string_view::npos)
        return ColorUse::border;
    static const std::set<std::string_view> textRoles = {"text", "textSecondary", "textMuted", "onPrimary"};
    return textRoles.contains(name) ? ColorUse::text : ColorUse::fill;
}

// The roles that repeat another role's colour in one of the sets: a shared
// colour takes the plain role first.
bool isAliasRole(std::string_view name) {
    static const std::set<std::string_view> aliases = {
        "accent",        "secondary",      "cardGradientStart", "cardGradientMiddle", "cardGradientEnd",
        "overlayBorder", "overlaySurface", "overlaySurfaceAlt", "fieldFill"};
    return aliases.contains(name);
}

// The colours of one direction, keyed by their RGB: every role that has
// the colour in the old set, plain roles first, then aliases, then the
// palette extension's roles.
class ThemeColorMap {
public:
    ThemeColorMap(const AppColors& from, const AppColors& to) {
        std::vector<std::pair<std::string_view, QColor>> fromRoles = from.roles();
        std::vector<std::pair<std::string_view, QColor>> toRoles = to.roles();
        const AppPalette& fromPalette = from.isDark ? darkAppPalette() : lightAppPalette();
        const AppPalette& toPalette = to.isDark ? darkAppPalette() : lightAppPalette();
        for (bool aliases : {false, true})
            for (std::size_t i = 0; i < fromRoles.size() && i < toRoles.size(); ++i) {
                // The veil's colour is translucent black or ink: not a colour of a widget.
                if (fromRoles[i].first == "barrier" || isAliasRole(fromRoles[i].first) != aliases) continue;
                add(fromRoles[i].first, fromRoles[i].second, toRoles[i].second);
            }
        const auto paletteFrom = fromPalette.roles();
        const auto paletteTo = toPalette.roles();
        for (std::size_t i = 0; i < paletteFrom.size() && i < paletteTo.size(); ++i)
            add(paletteFrom[i].first, paletteFrom[i].second, paletteTo[i].second);
    }

    // The new colour's RGB for an old one used as `use`, or none. A text
    // over the title bar's fill (`fill`, the fill of the same rule) is the
    // text on the brand, not on a primary button.
    std::optional<QRgb> find(QRgb rgb, ColorUse use, std::optional<QRgb> fill = std::nullopt) const {
        const auto found = byColor_.find(rgb & 0xFFFFFFu);
        if (found == byColor_.end() || found->second.empty()) return std::nullopt;
        if (use == ColorUse::text && fill && onBrandFill(*fill))
            for (const RoleColor& role : found->second)
                if (role.role == "onBrand") return role.to;
        for (const RoleColor& role : found->second)
            if (role.use == use) return role.to;
        return found->second.front().to;
    }
    // As find, for a colour read back from a pixmap's edge (rounded by its
    // alpha): the nearest old colour a few levels away.
    std::optional<QRgb> findNear(QRgb rgb, ColorUse use) const {
        if (const std::optional<QRgb> exact = find(rgb, use)) return exact;
        std::optional<QRgb> nearest;
        int best = 7;
        for (const auto& [key, roles] : byColor_) {
            const int distance = std::abs(qRed(key) - qRed(rgb)) + std::abs(qGreen(key) - qGreen(rgb)) +
                                 std::abs(qBlue(key) - qBlue(rgb));
            if (distance < best) {
                best = distance;
                nearest = key;
            }
        }
        return nearest ? find(*nearest, use) : std::nullopt;
    }
    bool empty() const { return byColor_.empty(); }

private:
    bool onBrandFill(QRgb fill) const {
        const auto found = byColor_.find(fill & 0xFFFFFFu);
        if (found == byColor_.end()) return false;
        for (const RoleColor& role : found->second)
            if (role.role == "titleBarBackground" || role.role == "brandBackground") return true;
        return false;
    }
    void add(std::string_view name, const QColor& from, const QColor& to) {
        const QRgb key = from.rgb() & 0xFFFFFFu;
        const QRgb target = to.rgb() & 0xFFFFFFu;
        if (key == target) return;
        byColor_[key].push_back({name, target, useOfRole(name)});
    }

    std::map<QRgb, std::vector<RoleColor>> byColor_;
};

// The property a colour at `at` is the value of, from the sheet's text
// before it ("color", "border-bottom", "background").
ColorUse useAt(const QString& sheet, qsizetype at, ColorUse fallback) {
    qsizetype start = at;
    while (start > 0) {
        const QChar c = sheet.at(start - 1);
        if (c == u';' || c == u'{' || c == u'"' || c == u'\'' || c == u'<') break;
        --start;
    }
    const QString property = sheet.mid(start, at - start).trimmed().toLower();
    if (property.isEmpty()) return fallback;
    if (property.contains(QStringLiteral("border")) || property.contains(QStringLiteral("outline")))
        return ColorUse::border;
    if (property.contains(QStringLiteral("background")) || property.contains(QStringLiteral("gradient")) ||
        property.contains(QStringLiteral("stop")))
        return ColorUse::fill;
    if (property.contains(QStringLiteral("color"))) return ColorUse::text;
    return fallback;
}

// The RGB of a colour token ("#rrggbb", "#aarrggbb", "rgb(…)", "rgba(…)").
std::optional<QRgb> rgbOfToken(const QString& token) {
    static const QRegularExpression parts(QStringLiteral(R"(^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3}))"));
    if (token.startsWith(u'#')) return token.mid(1).toUInt(nullptr, 16) & 0xFFFFFFu;
    const QRegularExpressionMatch match = parts.match(token);
    if (!match.hasMatch()) return std::nullopt;
    return qRgb(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()) & 0xFFFFFFu;
}

// The fill of the rule a colour at `at` stands in.
std::optional<QRgb> fillOfRuleAt(const QString& sheet, qsizetype at) {
    static const QRegularExpression fill(
        QStringLiteral(R"(background(?:-color)?\s*:\s*(#[0-9a-fA-F]{6,8}|rgba?\([^)]*\)))"));
    const qsizetype open = sheet.lastIndexOf(u'{', at);
    qsizetype close = sheet.indexOf(u'}', at);
    if (close < 0) close = sheet.size();
    const qsizetype start = open < 0 ? 0 : open;
    const QRegularExpressionMatch match = fill.match(sheet.mid(start, close - start));
    if (!match.hasMatch()) return std::nullopt;
    return rgbOfToken(match.captured(1));
}

QString translateWith(const QString& sheet, const ThemeColorMap& map, ColorUse fallback) {
    static const QRegularExpression colour(QStringLiteral(
        R"(#([0-9a-fA-F]{8}|[0-9a-fA-F]{6})(?![0-9a-fA-F])|rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(,[^)]*)?\))"));
    if (!sheet.contains(u'#') && !sheet.contains(QStringLiteral("rgb"))) return sheet;
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = colour.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QRgb rgb = 0;
        QString alpha;
        const bool hex = !match.captured(1).isEmpty();
        if (hex) {
            const QString digits = match.captured(1);
            const quint32 value = digits.toUInt(nullptr, 16);
            rgb = value & 0xFFFFFFu;
            if (digits.size() == 8) alpha = digits.left(2);
        } else {
            const int r = match.captured(2).toInt();
            const int g = match.captured(3).toInt();
            const int b = match.captured(4).toInt();
            if (r > 255 || g > 255 || b > 255) continue;
            rgb = qRgb(r, g, b) & 0xFFFFFFu;
            alpha = match.captured(5);
        }
        const ColorUse use = useAt(sheet, match.capturedStart(), fallback);
        const std::optional<QRgb> to =
            map.find(rgb, use, use == ColorUse::text ? fillOfRuleAt(sheet, match.capturedStart()) : std::nullopt);
        if (!to) continue;
        out += sheet.mid(done, match.capturedStart() - done);
        const QColor made = QColor::fromRgb(*to);
        if (hex) {
            out += u'#' + alpha.toLower() + made.name().mid(1);
        } else {
            out += (alpha.isEmpty() ? QStringLiteral("rgb(%1, %2, %3") : QStringLiteral("rgba(%1, %2, %3"))
                       .arg(made.red())
                       .arg(made.green())
                       .arg(made.blue()) +
                   alpha + u')';
        }
        done = match.capturedEnd();
    }
    if (done == 0) return sheet;
    out += sheet.mid(done);
    return out;
}

bool isThemeHost(const QWidget* widget) { return widget->property("visualDensity").isValid(); }

ColorUse useOfPaletteRole(QPalette::ColorRole role) {
    switch (role) {
        case QPalette::WindowText:
        case QPalette::Text:
        case QPalette::ButtonText:
        case QPalette::BrightText:
        case QPalette::HighlightedText:
        case QPalette::ToolTipText:
        case QPalette::PlaceholderText:
        case QPalette::Link:
        case QPalette::LinkVisited:
            return ColorUse::text;
        default:
            return ColorUse::fill;
    }
}

void restylePalette(QWidget* widget, const ThemeColorMap& map) {
    if (!widget->testAttribute(Qt::WA_SetPalette) || isThemeHost(widget)) return;
    QPalette palette = widget->palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int index = 0; index < QPalette::NColorRoles; ++index) {
            const auto role = static_cast<QPalette::ColorRole>(index);
            if (role == QPalette::NoRole || !palette.isBrushSet(group, role)) continue;
            const QBrush brush = palette.brush(group, role);
            if (brush.style() != Qt::SolidPattern) continue;
            const std::optional<QRgb> to = map.find(brush.color().rgb(), useOfPaletteRole(role));
            if (!to) continue;
            QColor made = QColor::fromRgb(*to);
            made.setAlpha(brush.color().alpha());
            palette.setColor(group, role, made);
            changed = true;
        }
    if (changed) widget->setPalette(palette);
}

QPixmap retinted(const QPixmap& pixmap, QRgb ink) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (ink & 0xFFFFFFu) | (image.pixel(x, y) & 0xFF000000u));
    QPixmap made = QPixmap::fromImage(image);
    made.setDevicePixelRatio(pixmap.devicePixelRatio());
    return made;
}

// A button's icon drawn in one theme colour (per mode) takes that colour's
// counterpart: the icons are pixmaps made once, in the colours of their
// time.
void restyleIcon(QAbstractButton* button, const ThemeColorMap& map) {
    const QIcon icon = button->icon();
    if (icon.isNull()) return;
    const QList<QSize> sizes = icon.availableSizes();
    const QSize size = sizes.isEmpty() ? button->iconSize() : sizes.front();
    QIcon made;
    bool changed = false;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        if (mode != QIcon::Normal && icon.availableSizes(mode).isEmpty()) continue;
        const QPixmap pixmap = icon.pixmap(size, 1.0, mode);
        if (pixmap.isNull()) continue;
        std::optional<QRgb> to;
        if (const std::optional<QRgb> ink = monochromeIconInk(pixmap.toImage()))
            to = map.findNear(*ink, ColorUse::text);
        made.addPixmap(to ? retinted(pixmap, *to) : pixmap, mode);
        changed = changed || to.has_value();
    }
    if (changed) button->setIcon(made);
}

// A label's picture of one theme colour (an icon beside a text) likewise.
void restylePixmap(QLabel* label, const ThemeColorMap& map) {
    const QPixmap pixmap = label->pixmap();
    if (pixmap.isNull()) return;
    const std::optional<QRgb> ink = monochromeIconInk(pixmap.toImage());
    if (!ink) return;
    if (const std::optional<QRgb> to = map.findNear(*ink, ColorUse::text)) label->setPixmap(retinted(pixmap, *to));
}

void restyleOne(QWidget* widget, const ThemeColorMap& map) {
    if (!isThemeHost(widget)) {
        const QString sheet = widget->styleSheet();
        if (!sheet.isEmpty()) {
            const QString made = translateWith(sheet, map, ColorUse::fill);
            if (made != sheet) widget->setStyleSheet(made);
        }
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->textFormat() != Qt::PlainText) {
        const QString text = label->text();
        if (Qt::mightBeRichText(text)) {
            const QString made = translateWith(text, map, ColorUse::text);
            if (made != text) label->setText(made);
        }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) restyleIcon(button, map);
    if (auto* label = qobject_cast<QLabel*>(widget)) restylePixmap(label, map);
    restylePalette(widget, map);
    widget->update();
}

void restyleTree(QWidget* root, const ThemeColorMap& map) {
    restyleOne(root, map);
    for (QWidget* child : root->findChildren<QWidget*>()) restyleOne(child, map);
}

// The map from one set into the other, made once a direction.
const ThemeColorMap& mapFrom(bool fromDark) {
    static const ThemeColorMap fromLight(lightAppColors(), darkAppColors());
    static const ThemeColorMap fromDarkSet(darkAppColors(), lightAppColors());
    return fromDark ? fromDarkSet : fromLight;
}

}  // namespace

QColor colorOfActiveTheme(const QColor& color, bool fromDark, bool text) {
    if (!color.isValid() || fromDark == currentAppColors().isDark) return color;
    const std::optional<QRgb> to = mapFrom(fromDark).find(color.rgb(), text ? ColorUse::text : ColorUse::fill);
    if (!to) return color;
    QColor made = QColor::fromRgb(*to);
    made.setAlpha(color.alpha());
    return made;
}

QIcon iconOfActiveTheme(const QIcon& icon, bool fromDark, const QSize& size) {
    if (icon.isNull() || fromDark == currentAppColors().isDark) return icon;
    const QPixmap pixmap = icon.pixmap(size);
    const std::optional<QRgb> ink = pixmap.isNull() ? std::nullopt : monochromeIconInk(pixmap.toImage());
    const std::optional<QRgb> to = ink ? mapFrom(fromDark).findNear(*ink, ColorUse::text) : std::nullopt;
    return to ? QIcon(retinted(pixmap, *to)) : icon;
}

void restyleOpenWindows(const AppColors& from, const AppColors& to) {
    if (qApp == nullptr || from.isDark == to.isDark) return;
    const ThemeColorMap map(from, to);
    std::vector<QPointer<QWidget>> tops;
    for (QWidget* top : QApplication::topLevelWidgets()) tops.emplace_back(top);
    for (const QPointer<QWidget>& top : tops)
        if (!top.isNull()) restyleTree(top.data(), map);
    // A window themed by its own sheet (a dialog) takes the new theme, and
    // the rules it added after the theme's keep their place with the new
    // colours; the application content applies it by itself.
    for (const QPointer<QWidget>& top : tops) {
        if (top.isNull() || !isThemeHost(top.data()) || qobject_cast<ApplicationContent*>(top.data()) != nullptr)
            continue;
        const QString sheet = top->styleSheet();
        const QString theme = top->property(kThemeSheetProperty).toString();
        const QString own = !theme.isEmpty() && sheet.startsWith(theme) ? sheet.mid(theme.size()) : QString();
        // The sheet goes first: a sheet still set when the palette changes
        // would put back the palette it was polished with.
        top->setStyleSheet(QString());
        applyActiveTheme(top.data());
        if (!own.isEmpty()) top->setStyleSheet(top->styleSheet() + translateWith(own, map, ColorUse::fill));
    }
}

}  // namespace nurv
