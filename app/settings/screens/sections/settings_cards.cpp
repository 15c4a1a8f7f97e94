/*
 * Supplies the settings screens with their common parts: painted icons, texts, cards, questions,
 * scroll areas and messages. An icon request picks a painter function, and one shared routine
 * prepares the pixmap, scale and pen before calling it, so the painters deal with shapes alone and
 * must stay inside a 24 × 24 grid. Texts and cards write the current theme colours into their
 * style sheets as they are built, so a theme change reaches them when they are built again.
 * Widgets come back without a parent, and the caller's layout takes ownership.
 */
#include "settings/screens/sections/settings_cards.h"

#include "settings/screens/control/settings_control_panel.h"

#include "core/base/clock.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_colors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {

namespace {

// Draws on a 24 × 24 grid in the pen's colour.
using GlyphPainter = void (*)(QPainter&);

// Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock, hence the
// factor 16 here and below. The arc starts at 40° and runs 280° to 320°, leaving a gap of 80° on
// the right; the two lines form the arrow head at its upper end.
void drawCircleArrow(QPainter& p) {
    p.drawArc(QRectF(5, 5, 14, 14), 40 * 16, 280 * 16);
    p.drawLine(QPointF(17.5, 3.5), QPointF(17.5, 8));
    p.drawLine(QPointF(17.5, 8), QPointF(13, 8));
}

void drawSystemUpdate(QPainter& p) {
    p.drawRoundedRect(QRectF(6, 2.5, 12, 19), 2, 2);
    p.drawLine(QPointF(12, 8), QPointF(12, 15));
    p.drawLine(QPointF(9, 12.5), QPointF(12, 15.5));
    p.drawLine(QPointF(15, 12.5), QPointF(12, 15.5));
}

void drawPointOfSale(QPainter& p) {
    p.drawRect(QRectF(4, 13, 16, 8));
    p.drawRect(QRectF(7, 4, 10, 6));
    p.drawLine(QPointF(12, 10), QPointF(12, 13));
    p.drawLine(QPointF(8, 17), QPointF(16, 17));
}

void drawHelp(QPainter& p) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    QPainterPath hook;
    hook.moveTo(9, 9.5);
    hook.cubicTo(9, 6.5, 15, 6.5, 15, 9.5);
    hook.cubicTo(15, 11.5, 12, 11.5, 12, 14);
    p.drawPath(hook);
    // A single point is visible because the pen is 1.8 wide with round caps; it becomes the dot of
    // the question mark.
    p.drawPoint(QPointF(12, 17));
}

// The curves mirror each other about x = 12, for example 8.5 against 15.5 and 2 against 22, so a
// change on one side needs its twin on the other.
void drawHeartMonitor(QPainter& p) {
    QPainterPath heart;
    heart.moveTo(12, 20);
    heart.cubicTo(2, 13, 3, 4, 8.5, 4.5);
    heart.cubicTo(10.5, 4.7, 12, 7, 12, 7);
    heart.cubicTo(12, 7, 13.5, 4.7, 15.5, 4.5);
    heart.cubicTo(21, 4, 22, 13, 12, 20);
    p.drawPath(heart);
    QPainterPath pulse;
    pulse.moveTo(5, 12);
    pulse.lineTo(9, 12);
    pulse.lineTo(10.5, 9);
    pulse.lineTo(13, 15);
    pulse.lineTo(14.5, 12);
    pulse.lineTo(19, 12);
    p.drawPath(pulse);
}

// One continuous stroke: from the top of the spine around the left page, through its foot at (12,
// 20), around the right page and back, then down the spine itself.
void drawOpenBook(QPainter& p) {
    QPainterPath book;
    book.moveTo(12, 7);
    book.cubicTo(9, 5, 6, 5, 3, 6);
    book.lineTo(3, 19);
    book.cubicTo(6, 18, 9, 18, 12, 20);
    book.cubicTo(15, 18, 18, 18, 21, 19);
    book.lineTo(21, 6);
    book.cubicTo(18, 5, 15, 5, 12, 7);
    book.lineTo(12, 20);
    p.drawPath(book);
}

void drawDisplay(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
    p.drawLine(QPointF(9, 20), QPointF(15, 20));
    p.drawLine(QPointF(12, 16), QPointF(12, 20));
    p.drawEllipse(QRectF(9.5, 7.5, 5, 5));
}

// The outline is point-symmetric about (12, 12): (13.5, 2.5) answers to (10.5, 21.5), and (5.5,
// 13.5) to (18.5, 10.5). Moving one corner alone tilts the bolt.
void drawLightning(QPainter& p) {
    QPainterPath bolt;
    bolt.moveTo(13.5, 2.5);
    bolt.lineTo(5.5, 13.5);
    bolt.lineTo(11.5, 13.5);
    bolt.lineTo(10.5, 21.5);
    bolt.lineTo(18.5, 10.5);
    bolt.lineTo(12.5, 10.5);
    bolt.closeSubpath();
    p.drawPath(bolt);
}

// The shoulder line is left open and ends near the lens, whose handle starts just outside its rim.
void drawPersonSearch(QPainter& p) {
    p.drawEllipse(QRectF(5, 3.5, 7, 7));
    QPainterPath body;
    body.moveTo(2.5, 20);
    body.cubicTo(2.5, 14, 14, 13, 14, 15);
    p.drawPath(body);
    p.drawEllipse(QRectF(14, 13, 5.5, 5.5));
    p.drawLine(QPointF(18.8, 17.8), QPointF(21.5, 20.5));
}

void drawWallet(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
    p.drawLine(QPointF(5, 6), QPointF(16, 3));
    p.drawRoundedRect(QRectF(14, 10.5, 7, 5), 1, 1);
}

void drawShapes(QPainter& p) {
    QPainterPath triangle;
    triangle.moveTo(12, 2.5);
    triangle.lineTo(17, 10.5);
    triangle.lineTo(7, 10.5);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.drawEllipse(QRectF(3.5, 13, 8, 8));
    p.drawRect(QRectF(13.5, 13.5, 7, 7));
}

void drawComputer(QPainter& p) {
    p.drawRoundedRect(QRectF(4, 4, 16, 11), 1.5, 1.5);
    p.drawLine(QPointF(2, 19), QPointF(22, 19));
    p.drawLine(QPointF(7, 15), QPointF(5, 19));
    p.drawLine(QPointF(17, 15), QPointF(19, 19));
}

void drawLock(QPainter& p) {
    p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
    // The upper half of an ellipse centred at (12, 10) ends at y = 10, half a unit above the body;
    // the two short lines close that gap.
    p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
    p.drawLine(QPointF(8, 10), QPointF(8, 10.5));
    p.drawLine(QPointF(16, 10), QPointF(16, 10.5));
}

void drawLabel(QPainter& p) {
    QPainterPath tag;
    tag.moveTo(3, 7);
    tag.lineTo(15, 7);
    tag.lineTo(21, 12);
    tag.lineTo(15, 17);
    tag.lineTo(3, 17);
    tag.closeSubpath();
    p.drawPath(tag);
}

void drawPlus(QPainter& p) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
    p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
}

void drawRemove(QPainter& p) {
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

// Two arcs of 150°, from 30° to 180° and from 210° to 360°, leave two gaps of 30°. The short
// strokes start where each arc begins, at about (18.9, 8) and (5.1, 16).
void drawSync(QPainter& p) {
    p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
    p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
    p.drawLine(QPointF(18.9, 8), QPointF(19, 3.5));
    p.drawLine(QPointF(5.1, 16), QPointF(5, 20.5));
}

void drawSave(QPainter& p) {
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
    p.drawRect(QRectF(8, 4, 8, 5));
    p.drawRect(QRectF(7.5, 13, 9, 7));
}

void drawRestore(QPainter& p) {
    // A negative span runs clockwise: from the top, 300° round to the upper left, with 60° left
    // open. The arrow tip sits at the starting point (12.5, 4), and the last two lines are the
    // clock hands.
    p.drawArc(QRectF(5, 4, 15, 15), 90 * 16, -300 * 16);
    p.drawLine(QPointF(12.5, 4), QPointF(8.5, 2));
    p.drawLine(QPointF(12.5, 4), QPointF(9, 7));
    p.drawLine(QPointF(12.5, 8), QPointF(12.5, 12));
    p.drawLine(QPointF(12.5, 12), QPointF(15, 14));
}

void drawSearch(QPainter& p) {
    p.drawEllipse(QRectF(4, 4, 12, 12));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
}

void drawFolder(QPainter& p) {
    QPainterPath folder;
    folder.moveTo(3, 6);
    folder.lineTo(9, 6);
    folder.lineTo(11, 8);
    folder.lineTo(21, 8);
    folder.lineTo(21, 19);
    folder.lineTo(3, 19);
    folder.closeSubpath();
    p.drawPath(folder);
}

void drawMegaphone(QPainter& p) {
    QPainterPath horn;
    horn.moveTo(3, 10);
    horn.lineTo(8, 10);
    horn.lineTo(18, 5);
    horn.lineTo(18, 19);
    horn.lineTo(8, 14);
    horn.lineTo(3, 14);
    horn.closeSubpath();
    p.drawPath(horn);
    p.drawLine(QPointF(7, 14), QPointF(9, 20));
}

void drawDownload(QPainter& p) {
    p.drawLine(QPointF(12, 4), QPointF(12, 15));
    p.drawLine(QPointF(7.5, 11), QPointF(12, 15.5));
    p.drawLine(QPointF(16.5, 11), QPointF(12, 15.5));
    p.drawLine(QPointF(5, 20), QPointF(19, 20));
}

// The lower edge is torn by alternating between y = 21 and y = 19.5 on the way back to the left.
void drawReceipt(QPainter& p) {
    QPainterPath paper;
    paper.moveTo(5, 3);
    paper.lineTo(19, 3);
    paper.lineTo(19, 21);
    paper.lineTo(16.5, 19.5);
    paper.lineTo(14, 21);
    paper.lineTo(12, 19.5);
    paper.lineTo(10, 21);
    paper.lineTo(7.5, 19.5);
    paper.lineTo(5, 21);
    paper.closeSubpath();
    p.drawPath(paper);
    p.drawLine(QPointF(8, 8), QPointF(16, 8));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
}

void drawWrench(QPainter& p) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(8, 16), QPointF(13, 11));
    // From 200° the arc runs 250° to 90°, so the jaw of the wrench opens to the upper left.
    p.drawArc(QRectF(11.5, 6.5, 6, 6), 200 * 16, 250 * 16);
}

void drawPayments(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 6, 16, 10), 1.5, 1.5);
    p.drawEllipse(QRectF(8, 8.5, 5, 5));
    p.drawLine(QPointF(6, 19), QPointF(21.5, 19));
    p.drawLine(QPointF(21.5, 19), QPointF(21.5, 9));
}

void drawCash(QPainter& p) {
    p.drawRect(QRectF(2.5, 6.5, 19, 11));
    p.drawEllipse(QRectF(9.5, 9.5, 5, 5));
}

void drawCloudTick(QPainter& p) {
    QPainterPath cloud;
    cloud.moveTo(7, 19);
    cloud.cubicTo(1.5, 19, 1.5, 11.5, 7, 11.5);
    cloud.cubicTo(7.5, 5, 16.5, 5, 17, 10.5);
    cloud.cubicTo(22.5, 10.5, 22.5, 19, 17, 19);
    // Closing the path draws the flat base from (17, 19) back to (7, 19).
    cloud.closeSubpath();
    p.drawPath(cloud);
    p.drawLine(QPointF(9, 14.5), QPointF(11.3, 16.8));
    p.drawLine(QPointF(11.3, 16.8), QPointF(15.5, 12.5));
}

QIcon paintedIcon(GlyphPainter draw, const QColor& color, int size) {
    // The ratio keeps icons sharp on scaled screens. Before the application object exists there is
    // none to ask, and 1.0 is used.
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    // Rounded up so that a fractional size loses no edge: 22 at a ratio of 1.25 is 27.5 and
    // becomes 28 device pixels.
    QPixmap pixmap(static_cast<int>(std::ceil(size * ratio)), static_cast<int>(std::ceil(size * ratio)));
    // Set before the painter opens, so that the painter works in logical units and the screen
    // ratio is not applied a second time below.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents; without the fill, remnants could show behind the
    // strokes.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid to the requested size. The pen width scales too: 1.8 becomes 1.65 at
    // size 22.
    painter.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QString settingsQText(std::string_view text) {
    // The length is passed because a string view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* settingsText(const QString& text, const QString& name, int pixelSize, int weight, bool secondary) {
    const AppColors& c = currentAppColors();
    auto* label = new QLabel(text);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text keeps angle brackets in a value visible instead of letting the label read them as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: transparent; }")
            .arg((secondary ? c.textSecondary : c.text).name())
            .arg(pixelSize)
            .arg(weight));
    return label;
}

// The name has to be non-empty and usable as a style sheet id, since the frame's rule is bound to
// it. QLabel derives from QFrame, so a rule without the id would draw the border around the labels
// in the card too.
SettingsCard settingsCard(const QString& title, const QString& name) {
    const AppColors& c = currentAppColors();
    SettingsCard card;
    card.frame = new QFrame;
    card.frame->setObjectName(name);
    card.frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                  .arg(name, c.surface.name(), c.border.name()));
    card.column = new QVBoxLayout(card.frame);
    card.column->setContentsMargins(16, 14, 16, 16);
    card.column->setSpacing(10);
    // The title is the first item of the column, so what callers add later stands below it, and
    // its name follows from the card's: settings_quick_actions gives settings_quick_actions_title.
    card.column->addWidget(settingsText(title, name + QStringLiteral("_title"), 15, 700));
    return card;
}

QIcon settingsSectionIcon(SettingsSectionIcon icon, const QColor& color, int size) {
    using I = SettingsSectionIcon;
    switch (icon) {
        case I::systemUpdate:
            return paintedIcon(drawSystemUpdate, color, size);
        case I::pointOfSale:
            return paintedIcon(drawPointOfSale, color, size);
        case I::help:
            return paintedIcon(drawHelp, color, size);
        case I::heartMonitor:
            return paintedIcon(drawHeartMonitor, color, size);
        case I::openBook:
            return paintedIcon(drawOpenBook, color, size);
        case I::displaySettings:
            return paintedIcon(drawDisplay, color, size);
        case I::lightningBolt:
            return paintedIcon(drawLightning, color, size);
        case I::personSearch:
            return paintedIcon(drawPersonSearch, color, size);
        case I::wallet:
            return paintedIcon(drawWallet, color, size);
        case I::categoryShapes:
            return paintedIcon(drawShapes, color, size);
        case I::computer:
            return paintedIcon(drawComputer, color, size);
    }
    // A value outside the enumerators yields a null icon, which draws nothing.
    return {};
}

QIcon settingsGlyph(SettingsGlyph glyph, const QColor& color, int size) {
    using G = SettingsGlyph;
    switch (glyph) {
        case G::section:
            // This one has no picture by choice; callers get a null icon and must cope with an
            // empty pixmap.
            return {};
        case G::lock:
            return paintedIcon(drawLock, color, size);
        case G::label:
            return paintedIcon(drawLabel, color, size);
        case G::plus:
            return paintedIcon(drawPlus, color, size);
        case G::remove:
            return paintedIcon(drawRemove, color, size);
        case G::refresh:
            return paintedIcon(drawCircleArrow, color, size);
        case G::sync:
            return paintedIcon(drawSync, color, size);
        case G::save:
            return paintedIcon(drawSave, color, size);
        case G::restore:
            return paintedIcon(drawRestore, color, size);
        case G::search:
            return paintedIcon(drawSearch, color, size);
        case G::folder:
            return paintedIcon(drawFolder, color, size);
        case G::megaphone:
            return paintedIcon(drawMegaphone, color, size);
        case G::download:
            return paintedIcon(drawDownload, color, size);
        case G::receipt:
            return paintedIcon(drawReceipt, color, size);
        case G::wrench:
            return paintedIcon(drawWrench, color, size);
        case G::payments:
            return paintedIcon(drawPayments, color, size);
        case G::cash:
            return paintedIcon(drawCash, color, size);
        case G::cloudTick:
            return paintedIcon(drawCloudTick, color, size);
    }
    return {};
}

// The names of the text and the two buttons derive from `name` by suffix, so questions with
// different names stay distinguishable in a lookup.
std::unique_ptr<QDialog> buildSettingsQuestion(const QString& name, const QString& title, const QString& text,
                                               const QString& cancelLabel, const QString& confirmLabel,
                                               QWidget* parent) {
    return settingsTwoButtonDialog(name, title, settingsText(text, name + QStringLiteral("_text"), 14), cancelLabel,
                                   name + QStringLiteral("_cancel"), confirmLabel, name + QStringLiteral("_confirm"),
                                   parent);
}

QCoro::Task<bool> askSettingsQuestion(QPointer<QWidget> context, QString name, QString title, QString text,
                                      QString cancelLabel, QString confirmLabel) {
    // With the asking widget gone the answer is the same as a refusal, so callers need no separate
    // case for it.
    if (context.isNull()) co_return false;
    QPointer<QDialog> dialog(
        buildSettingsQuestion(name, title, text, cancelLabel, confirmLabel, context->window()).release());
    // Release gave up the unique_ptr's ownership, so the dialog has to delete itself once it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int result = co_await runDialogUntilFinished(dialog);
    // Just the confirm result counts as yes; Escape and closing the window count as no.
    co_return result == QDialog::Accepted;
}

QScrollArea* settingsScrollArea(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    if (content != nullptr) {
        scroll->setWidget(content);
        // This must follow setWidget, which switches the background fill of its widget on; done
        // earlier it would be undone and the content would hide what lies behind the area.
        content->setAutoFillBackground(false);
    }
    return scroll;
}

// `body` is the caller's own pointer and is redirected to `next`, which must be a different,
// non-null widget: the old one is scheduled for deletion.
void replaceSettingsBody(QVBoxLayout* column, QWidget*& body, QWidget* next) {
    if (body != nullptr) {
        column->removeWidget(body);
        // Hidden at once, because the deletion waits for the event loop and the old body would
        // otherwise show beside the new one. Waiting is necessary as the call may come from a
        // click on a button inside that very body.
        body->hide();
        body->deleteLater();
    }
    body = next;
    // The new body goes to the end of the column, so it keeps its place if the old one was the
    // last item.
    column->addWidget(body);
}

void showSettingsMessage(QWidget* over, Clock& clock, const std::string& text) {
    if (over == nullptr) return;
    // The message is attached to the top-level window, so rebuilding the section that caused it
    // does not take it away.
    showHostMessage(over->window(), clock, "settings_snack_bar", text);
}

}  // namespace nurv
