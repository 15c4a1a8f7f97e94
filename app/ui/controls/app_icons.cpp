/*
 * Leads a file name, a widget's picture name, a sign or one of the style's standard marks to an
 * SVG in the module's resources, and recolours icons to one ink. The lookups go through
 * appAssetIcon, the one place that builds a resource path and keeps the icon made for it. That
 * sharing also serves tintedIcon: its cache key holds the icon's cacheKey, which copies of one
 * icon have in common, so a tint asked for again can be found again. The cross of drawnCrossIcon
 * stands apart, as it is painted line by line and kept in neither store.
 */
#include "ui/controls/app_icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>
#include <cstdlib>

namespace nurv {

// Looks the name up under a lock and builds the icon on the first request only. The name goes into
// the path as given, so "gear" becomes ":/nurv/assets/gear.svg"; it must carry neither folder nor
// ending.
QIcon appAssetIcon(const QString& name) {
    // One icon per file: its drawing engine keeps the pixmaps it drew, so a
    // screen built again draws none anew.
    static QMutex guard;
    // Entries are never removed, so the hash grows to one icon for each different name asked for.
    static QHash<QString, QIcon> read;
    const QMutexLocker lock(&guard);
    const auto found = read.constFind(name);
    // The returned copy is made before the lock is released, so no caller holds a reference into
    // the hash, which a later insert could move.
    if (found != read.constEnd()) return *found;
    return *read.insert(name, QIcon(QStringLiteral(":/nurv/assets/") + name + QStringLiteral(".svg")));
}

QIcon appUpdateIcon() { return appAssetIcon(QStringLiteral("update")); }

QIcon appRefreshIcon() { return appAssetIcon(QStringLiteral("refresh")); }

QIcon appDownloadIcon() { return appAssetIcon(QStringLiteral("download")); }

QIcon appCardIcon() { return appAssetIcon(QStringLiteral("card")); }

QIcon appSaveIcon() { return appAssetIcon(QStringLiteral("save")); }

QIcon appLockIcon() { return appAssetIcon(QStringLiteral("lock")); }

QIcon appBoltIcon() { return appAssetIcon(QStringLiteral("bolt")); }

QIcon appDoneIcon() { return appAssetIcon(QStringLiteral("done")); }

QIcon appPlusIcon() { return appAssetIcon(QStringLiteral("plus")); }

QIcon appTrashIcon() { return appAssetIcon(QStringLiteral("trash")); }

QIcon appSearchIcon() { return appAssetIcon(QStringLiteral("search")); }

QIcon appInfoIcon() { return appAssetIcon(QStringLiteral("info")); }

// Several marks share one picture, so a warning and a critical message look alike here. The
// function never gives back an unset icon for an unlisted mark: a question or an information mark
// falls to the default and gets the circled i.
QIcon appDrawnIconFor(QStyle::StandardPixmap mark) {
    switch (mark) {
        case QStyle::SP_MessageBoxWarning:
        case QStyle::SP_MessageBoxCritical:
            return appWarningIcon();
        case QStyle::SP_DialogApplyButton:
        case QStyle::SP_DialogYesButton:
        case QStyle::SP_DialogOkButton:
            return appDoneIcon();
        case QStyle::SP_DialogSaveButton:
            return appSaveIcon();
        case QStyle::SP_DialogCloseButton:
        case QStyle::SP_DialogCancelButton:
        case QStyle::SP_DialogNoButton:
            return appCrossIcon();
        case QStyle::SP_TrashIcon:
            return appTrashIcon();
        case QStyle::SP_ArrowBack:
            return appReturnIcon();
        case QStyle::SP_FileDialogDetailedView:
        case QStyle::SP_FileDialogContentsView:
            return appDocumentIcon();
        default:
            return appInfoIcon();
    }
}

QIcon appEditIcon() { return appAssetIcon(QStringLiteral("edit")); }

QIcon appOpenInNewIcon() { return appAssetIcon(QStringLiteral("open_in_new")); }

QIcon appHistoryIcon() { return appAssetIcon(QStringLiteral("history")); }

QIcon appPersonIcon() { return appAssetIcon(QStringLiteral("person")); }

QIcon appBikeIcon() { return appAssetIcon(QStringLiteral("bike")); }

QIcon appBoxIcon() { return appAssetIcon(QStringLiteral("box")); }

QIcon appToolsIcon() { return appAssetIcon(QStringLiteral("tools")); }

QIcon appCheckCircleIcon() { return appAssetIcon(QStringLiteral("check_circle")); }

QIcon appBlockedIcon() { return appAssetIcon(QStringLiteral("blocked")); }

QIcon appTimerOffIcon() { return appAssetIcon(QStringLiteral("timer_off")); }

QIcon appStopIcon() { return appAssetIcon(QStringLiteral("stop")); }

QIcon appPointerIcon() { return appAssetIcon(QStringLiteral("pointer")); }

QIcon appArrowUpIcon() { return appAssetIcon(QStringLiteral("arrow_up")); }

QIcon appArrowDownIcon() { return appAssetIcon(QStringLiteral("arrow_down")); }

QIcon appArrowUpDownIcon() { return appAssetIcon(QStringLiteral("arrow_up_down")); }

QIcon appArrowUpRightIcon() { return appAssetIcon(QStringLiteral("arrow_up_right")); }

// Translates the widget's name through a fixed table, built once on the first call. Some names
// share a file: "people", "badge" and "person_off" all show "person". A name equal to its file
// still needs its own row, because a miss is not tried as a file name: "shield" works through its
// row, while "edit" has none and shows the information mark although appEditIcon draws such a
// file.
QIcon appIconNamed(const QString& iconName) {
    // The names widgets give their pictures, and the drawn file of each.
    static const QHash<QString, QString> files{
        {QStringLiteral("grid_view"), QStringLiteral("grid")},
        {QStringLiteral("rocket_launch"), QStringLiteral("arrow_up_right")},
        {QStringLiteral("people"), QStringLiteral("person")},
        {QStringLiteral("badge"), QStringLiteral("person")},
        {QStringLiteral("pedal_bike"), QStringLiteral("bike")},
        {QStringLiteral("build"), QStringLiteral("tools")},
        {QStringLiteral("inventory_2"), QStringLiteral("box")},
        {QStringLiteral("point_of_sale"), QStringLiteral("cash_register")},
        {QStringLiteral("bar_chart"), QStringLiteral("chart")},
        {QStringLiteral("admin_panel_settings"), QStringLiteral("gear")},
        {QStringLiteral("sync"), QStringLiteral("refresh")},
        {QStringLiteral("refresh"), QStringLiteral("refresh")},
        {QStringLiteral("menu_book"), QStringLiteral("book")},
        {QStringLiteral("cloud_off"), QStringLiteral("cloud_off")},
        {QStringLiteral("cloud_done"), QStringLiteral("cloud_tick")},
        {QStringLiteral("shield"), QStringLiteral("shield")},
        {QStringLiteral("check_circle"), QStringLiteral("check_circle")},
        {QStringLiteral("search"), QStringLiteral("search")},
        {QStringLiteral("search_off"), QStringLiteral("search")},
        {QStringLiteral("chevron_right"), QStringLiteral("chevron_right")},
        {QStringLiteral("error_outline"), QStringLiteral("warning")},
        {QStringLiteral("history"), QStringLiteral("history")},
        {QStringLiteral("dashboard"), QStringLiteral("grid")},
        {QStringLiteral("manage_search"), QStringLiteral("search")},
        {QStringLiteral("manage_accounts"), QStringLiteral("gear")},
        {QStringLiteral("storefront"), QStringLiteral("cash_register")},
        {QStringLiteral("handshake"), QStringLiteral("group_add")},
        {QStringLiteral("devices"), QStringLiteral("monitor")},
        {QStringLiteral("desktop_access_disabled"), QStringLiteral("monitor")},
        {QStringLiteral("person_search"), QStringLiteral("person")},
        {QStringLiteral("person_off"), QStringLiteral("person")},
        {QStringLiteral("account_tree"), QStringLiteral("grid")},
        {QStringLiteral("science"), QStringLiteral("gear")},
        {QStringLiteral("file_download"), QStringLiteral("download")},
        {QStringLiteral("monitor_heart"), QStringLiteral("chart")},
        {QStringLiteral("cloud_queue"), QStringLiteral("cloud_tick")},
        {QStringLiteral("report_problem"), QStringLiteral("warning")},
        {QStringLiteral("error"), QStringLiteral("blocked")},
        {QStringLiteral("filter_off"), QStringLiteral("blocked")},
        {QStringLiteral("schedule_send"), QStringLiteral("clock")},
        {QStringLiteral("calendar"), QStringLiteral("calendar")},
        {QStringLiteral("event_available"), QStringLiteral("calendar")},
        {QStringLiteral("arrow_forward"), QStringLiteral("arrow_right")},
        {QStringLiteral("favorite_border"), QStringLiteral("heart")},
    };
    // An empty or unknown name takes this fallback, so a new picture name needs a row above before
    // it shows its own drawing.
    return appAssetIcon(files.value(iconName, QStringLiteral("info")));
}

// Compares the whole text with the table, unlike a search for a sign within it: "✕" gives the
// cross, "✕ Close" gives nothing. Signs that look similar can differ on purpose of the table: "⟳"
// is "refresh", "↺" is "return" and "⟲" is "history".
QIcon appIconForGlyph(const QString& glyph) {
    // The signs controls are given for a picture, and the drawn file of each.
    static const QHash<QString, QString> files{
        {QStringLiteral("✕"), QStringLiteral("cross")},        {QStringLiteral("✖"), QStringLiteral("cross")},
        {QStringLiteral("⟳"), QStringLiteral("refresh")},      {QStringLiteral("↻"), QStringLiteral("refresh")},
        {QStringLiteral("↺"), QStringLiteral("return")},       {QStringLiteral("⟲"), QStringLiteral("history")},
        {QStringLiteral("✎"), QStringLiteral("edit")},         {QStringLiteral("↑"), QStringLiteral("arrow_up")},
        {QStringLiteral("↓"), QStringLiteral("arrow_down")},   {QStringLiteral("→"), QStringLiteral("arrow_right")},
        {QStringLiteral("←"), QStringLiteral("chevron_left")}, {QStringLiteral("✓"), QStringLiteral("done")},
        {QStringLiteral("✔"), QStringLiteral("done")},         {QStringLiteral("☀"), QStringLiteral("sun")},
        {QStringLiteral("☾"), QStringLiteral("moon")},         {QStringLiteral("⌕"), QStringLiteral("search")},
        {QStringLiteral("⚙"), QStringLiteral("gear")},         {QStringLiteral("⚠"), QStringLiteral("warning")},
        {QStringLiteral("▾"), QStringLiteral("chevron_down")}, {QStringLiteral("›"), QStringLiteral("chevron_right")},
        {QStringLiteral("⤓"), QStringLiteral("download")},     {QStringLiteral("ⓘ"), QStringLiteral("info")},
        {QStringLiteral("⚒"), QStringLiteral("tools")},        {QStringLiteral("▤"), QStringLiteral("document")},
        {QStringLiteral("⌂"), QStringLiteral("pin")},          {QStringLiteral("▦"), QStringLiteral("grid")},
        {QStringLiteral("☷"), QStringLiteral("calendar")},     {QStringLiteral("▭"), QStringLiteral("card")},
        {QStringLiteral("✚"), QStringLiteral("plus")},         {QStringLiteral("♡"), QStringLiteral("heart")},
        {QStringLiteral("⇪"), QStringLiteral("arrow_up")},     {QStringLiteral("⤳"), QStringLiteral("arrow_right")},
        {QStringLiteral("⇄"), QStringLiteral("arrow_right")},  {QStringLiteral("⠿"), QStringLiteral("drag")},
        {QStringLiteral("☁"), QStringLiteral("cloud_off")},    {QStringLiteral("⏱"), QStringLiteral("clock")},
        {QStringLiteral("◷"), QStringLiteral("clock")},        {QStringLiteral("↗"), QStringLiteral("arrow_up_right")},
    };
    // Only white space around the sign is dropped, so " ✎ " still finds "edit"; any other extra
    // character makes it a miss.
    const auto found = files.constFind(glyph.trimmed());
    // A miss gives a null icon, not the information mark of appIconNamed, so a caller can test
    // isNull and keep the text it has.
    return found == files.constEnd() ? QIcon() : appAssetIcon(*found);
}

QIcon appDragIcon() { return appAssetIcon(QStringLiteral("drag")); }

QIcon appChevronDownIcon() { return appAssetIcon(QStringLiteral("chevron_down")); }

QIcon appPinIcon() { return appAssetIcon(QStringLiteral("pin")); }

QIcon appImageIcon() { return appAssetIcon(QStringLiteral("image")); }

QIcon appChevronLeftIcon() { return appAssetIcon(QStringLiteral("chevron_left")); }

QIcon appChevronRightIcon() { return appAssetIcon(QStringLiteral("chevron_right")); }

QIcon appClockIcon() { return appAssetIcon(QStringLiteral("clock")); }

QIcon appEyeIcon() { return appAssetIcon(QStringLiteral("eye")); }

QIcon appCrossIcon() { return appAssetIcon(QStringLiteral("cross")); }

// Paints two crossing strokes on a 32-unit grid scaled to `side`. At side 16 the pen is 1.5 wide
// and the strokes run between 4.5 and 11.5.
QIcon drawnCrossIcon(const QColor& ink, int side) {
    // Without an application object there is no screen ratio to ask for, and 1.0 stands in.
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(side, side) * ratio);
    // Set before the painter starts, so the coordinates below are in logical units: side 16 at
    // ratio 2 has 32 × 32 pixels but is still drawn on as 16 × 16.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled; this also leaves the ground around the
    // cross see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, side * 3.0 / 32, Qt::SolidLine, Qt::RoundCap));
    // 9 and 23 add up to 32, which centres the cross. The round caps reach half a pen width past
    // these points and stay inside the square.
    const qreal near = side * 9.0 / 32;
    const qreal far = side * 23.0 / 32;
    painter.drawLine(QPointF(near, near), QPointF(far, far));
    painter.drawLine(QPointF(far, near), QPointF(near, far));
    painter.end();
    return QIcon(pixmap);
}

QIcon appCalendarIcon() { return appAssetIcon(QStringLiteral("calendar")); }

QIcon appSignInIcon() { return appAssetIcon(QStringLiteral("sign_in")); }

QIcon appWarningIcon() { return appAssetIcon(QStringLiteral("warning")); }

QIcon appBrokenImageIcon() { return appAssetIcon(QStringLiteral("broken_image")); }

QIcon appArrowRightIcon() { return appAssetIcon(QStringLiteral("arrow_right")); }

QIcon appGroupAddIcon() { return appAssetIcon(QStringLiteral("group_add")); }

QIcon appReturnIcon() { return appAssetIcon(QStringLiteral("return")); }

QIcon appDocumentIcon() { return appAssetIcon(QStringLiteral("document")); }

// Draws the icon once, then replaces its colours while keeping its transparency. It uses QPixmap
// and QPixmapCache, so it belongs on the GUI thread, lock or no lock in appAssetIcon.
QIcon tintedIcon(const QIcon& icon, const QColor& color, int size) {
    if (icon.isNull() || size <= 0) return {};
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    // Rounds to whole pixels: 16 at ratio 1.5 gives 24, and 15 at 1.5 is 22.5, which becomes 23.
    const int pixels = static_cast<int>(std::lround(size * ratio));
    // The same icon in the same colour and size is drawn once while the
    // pixmap cache keeps it.
    const QString key =
        QStringLiteral("nurv-tinted-%1-%2-%3-%4").arg(icon.cacheKey()).arg(color.rgba()).arg(pixels).arg(ratio);
    // The cache may drop entries when it is full, so a miss is normal and the icon is simply drawn
    // again. The ratio is part of the key because 16 at ratio 2 and 32 at ratio 1 both need 32
    // pixels, yet differ in logical size.
    if (QPixmap kept; QPixmapCache::find(key, &kept)) return QIcon(kept);
    // The icon need not answer with exactly the size asked for, so the steps below go by
    // shape.size() and not by `pixels`.
    QPixmap shape = icon.pixmap(QSize(pixels, pixels));
    if (shape.isNull()) return {};
    // With the ratio at 1 the shape is laid on `tinted` pixel for pixel; a ratio of 2 left on it
    // would draw it at half size in the corner.
    shape.setDevicePixelRatio(1.0);
    QPixmap tinted(shape.size());
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, shape);
    // SourceIn takes the colour from the fill and weighs it by the alpha already there: clear
    // pixels stay clear, and an edge pixel at half alpha gets the ink at half strength. The shape
    // must therefore be drawn first, and an image without transparency would come out as a solid
    // block.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    // Given only after painting, since the fill above covers tinted.rect(), which counts in
    // pixels. It must precede the insert so that a cached copy carries the ratio too.
    tinted.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, tinted);
    return QIcon(tinted);
}

}  // namespace nurv
