#pragma once
// The small pieces every body of the settings screen is made of: texts in
// the theme's colours, the bordered card with its bold title, the drawn
// section icons, and the 4-second message over the screen.

#include "settings/screens/sections/settings_sections.h"

#include <QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

class Clock;

QString settingsQText(std::string_view text);

// A wrapped plain-text label; `secondary` takes the muted text colour.
QLabel* settingsText(const QString& text, const QString& name = {}, int pixelSize = 13, int weight = 400,
                     bool secondary = false);

// A bordered panel with rounded corners, its bold title and its content
// column (the card's layout).
struct SettingsCard {
    QFrame* frame = nullptr;
    QVBoxLayout* column = nullptr;
};
SettingsCard settingsCard(const QString& title, const QString& name);

// The glyph of a section (and of the few actions the bodies show) in one
// colour.
enum class SettingsGlyph {
    section,  // the section's own icon
    lock,
    label,
    plus,
    remove,
    refresh,
    sync,
    save,
    restore,
    search,
    folder,
    megaphone,
    download,
    receipt,
    wrench,
    payments,
    cash,
    cloudTick,
};
QIcon settingsSectionIcon(SettingsSectionIcon icon, const QColor& color, int size = 22);
QIcon settingsGlyph(SettingsGlyph glyph, const QColor& color, int size = 18);

// A modal question with a cancel and a confirm button ("<name>_cancel",
// "<name>_confirm"); true only from the confirm button.
std::unique_ptr<QDialog> buildSettingsQuestion(const QString& name, const QString& title, const QString& text,
                                               const QString& cancelLabel, const QString& confirmLabel,
                                               QWidget* parent);
QCoro::Task<bool> askSettingsQuestion(QPointer<QWidget> context, QString name, QString title, QString text,
                                      QString cancelLabel, QString confirmLabel);

// A frameless scroll area over the surface behind it.
QScrollArea* settingsScrollArea(QWidget* content);

// Puts `next` in place of `body` in the column; the old body goes after the
// current event, since a control of it may be the one whose signal runs.
void replaceSettingsBody(QVBoxLayout* column, QWidget*& body, QWidget* next);

// Shows the text for 4 s at the bottom of the widget's window, in the one
// message bar "settings_snack_bar" of that window.
void showSettingsMessage(QWidget* over, Clock& clock, const std::string& text);

}  // namespace nurv
