/*
 * Builds the labels, cards, captioned fields and dialog frames of the settings views from Qt
 * widgets and stylesheets. Colours are written into a stylesheet when the widget is made, so a
 * later change of the colour set does not reach existing widgets. New widgets come back without a
 * parent and belong to the caller until a layout takes them. In a dialog, frameDialog supplies the
 * outer column, replaceDialogBody swaps the content inside it, and afterCurrentEvent can put off
 * such a swap until the triggering signal has returned.
 */
#include "rentals/tariffs/screens/settings_view_parts.h"

#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace nurv {

QLabel* headingLabel(const QString& text, int size, const QString& objectName) {
    auto* label = new QLabel(text);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: %1px; color: %2; background: transparent;")
                             .arg(size)
                             .arg(currentAppColors().text.name()));
    return label;
}

QLabel* noteText(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                             .arg(currentAppColors().textSecondary.name()));
    return label;
}

// The name is part of the selector, as in QFrame#rules-card, so it must not be empty. Selecting by
// name also keeps the border off nested frames and labels, since QLabel is itself a QFrame.
QFrame* settingsCard(const QString& objectName, bool raised) {
    auto* card = new QFrame;
    card->setObjectName(objectName);
    const AppColors& colors = currentAppColors();
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
            .arg(objectName, raised ? colors.surfaceSubtle.name() : colors.surface.name(), colors.border.name()));
    return card;
}

QWidget* captionedField(const QString& caption, QWidget* field) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = new QLabel(caption);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px; font-weight: 600;")
                             .arg(currentAppColors().textSecondary.name()));
    column->addWidget(label);
    column->addWidget(field);
    return box;
}

QLineEdit* lineField(const std::string& text, const QString& objectName, const QString& hint) {
    auto* field = new QLineEdit(QString::fromStdString(text));
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    return field;
}

QVBoxLayout* frameDialog(QDialog* dialog, const QString& objectName, const QString& title) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    const AppColors& colors = currentAppColors();
    dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { color: %2; background: transparent; }")
                              .arg(colors.surface.name(), colors.text.name()));
    // Installs the dialog's top-level layout, so the dialog must not have one yet: Qt does not
    // replace an existing layout.
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(12);
    outer->addWidget(headingLabel(title, 18, objectName + QStringLiteral("-title")));
    return outer;
}

void afterCurrentEvent(QObject* owner, std::function<void()> action) {
    // The action may capture things that die with the owner, so it runs only while this pointer
    // still finds the owner alive.
    QPointer<QObject> alive(owner);
    QMetaObject::invokeMethod(
        owner,
        [alive, action = std::move(action)] {
            if (!alive.isNull()) action();
        },
        Qt::QueuedConnection);
}

// Pass a null body the first time; the reference is then updated to the current one. addWidget
// appends, so a new body lands where the old one was only while the body is the last item of
// outer.
QVBoxLayout* replaceDialogBody(QVBoxLayout* outer, QWidget*& body, int spacing) {
    if (body != nullptr) {
        outer->removeWidget(body);
        // Deletion waits for the event loop, so the old body is hidden at once to keep it from
        // showing beside the new one.
        body->hide();
        body->deleteLater();
    }
    body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    outer->addWidget(body);
    return column;
}

}  // namespace nurv
