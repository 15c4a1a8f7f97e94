/*
 * Builds the recovery and history dialogs for saved operations on top of the shared action dialog.
 * Each coroutine prepares a footer builder and a content builder, passes them to showActionDialog
 * and resumes when that completes. Both draw their entries with the same row helper, under object
 * names made from the caller's keys. The recovery dialog also returns an answer, which its button
 * handlers and the waiting coroutine share; the history dialog has only a button that closes it.
 */
#include "ui/dialogs/saved_operation_dialogs.h"

#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace nurv {

namespace {

// The text can be selected with the mouse, so an operator can copy it. Bold is set on a copy of
// the label's own font, which leaves family and size as they were.
QLabel* textLabel(const std::string& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// Lays out one entry: the sign on the left, the bold title and the greyer lines on the right. All
// rows of a dialog receive the same object name, so a lookup by that name has to expect several
// matches.
QWidget* entryRow(const std::string& key, const std::string& icon, const SavedOperationEntry& entry, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromStdString(key));
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 6, 0, 6);
    // The entry's sign as the program's drawn icon; a mark it has none for
    // (a bullet) as it stands.
    const QString sign = QString::fromStdString(icon);
    // A null icon means that there is no drawing for this sign, and the sign itself is then shown
    // as text.
    if (const QIcon drawn = appIconForGlyph(sign); !drawn.isNull()) {
        row->addWidget(drawnIconLabel(drawn, colors.textSecondary, 18, widget), 0, Qt::AlignTop);
    } else {
        auto* mark = new QLabel(sign, widget);
        mark->setAlignment(Qt::AlignTop);
        row->addWidget(mark);
    }
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->addWidget(textLabel(entry.title, widget, true));
    for (const std::string& line : entry.lines) {
        QLabel* label = textLabel(line, widget);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
        column->addWidget(label);
    }
    // The stretch gives the text column all the width that the sign leaves, which is what its
    // wrapped labels are laid out in.
    row->addLayout(column, 1);
    return widget;
}

QPushButton* footerButton(const std::string& key, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromStdString(key));
    // Buttons in a QDialog are auto-default otherwise, and Enter could then press one of them
    // unasked.
    button->setAutoDefault(false);
    return button;
}

// The dialog renames the widget it is given; the key sits one level in.
QVBoxLayout* keyedBody(QWidget* frame, const std::string& key) {
    // The extra level has no margins of its own, so it does not shift the content. The returned
    // layout belongs to the inner widget, which callers reach through parentWidget().
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(frame);
    frameLayout->addWidget(body);
    body->setObjectName(QString::fromStdString(key));
    return new QVBoxLayout(body);
}

}  // namespace

QCoro::Task<SavedOperationAnswer> showSavedOperationRecoveryDialog(QPointer<QWidget> parent,
                                                                   SavedOperationRecoveryTexts texts,
                                                                   std::vector<SavedOperationEntry> entries) {
    // The answer starts as dismissed and stays so when the dialog closes without either button. It
    // is shared because the click handlers write it and the coroutine reads it after the dialog,
    // and with it the footer, has closed.
    auto answer = std::make_shared<SavedOperationAnswer>(SavedOperationAnswer::dismissed);
    ActionDialogOptions options;
    options.width = 620;
    // A verified badge before the title: the operation is saved already.
    options.headerIcon = appCheckCircleIcon();
    const std::string key = texts.key;
    // The builder captures copies of the key and the shared pointer, so it does not depend on the
    // local variables here when it is called.
    options.footerBuilder = [answer, key](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        QPushButton* history = footerButton(key + "-history", QStringLiteral("Открыть историю"), footer);
        QPushButton* confirm = footerButton(key + "-acknowledge", QStringLiteral("Подтвердить просмотр"), footer);
        QObject::connect(history, &QPushButton::clicked, footer, [answer, close] {
            *answer = SavedOperationAnswer::history;
            close();
        });
        QObject::connect(confirm, &QPushButton::clicked, footer, [answer, close] {
            *answer = SavedOperationAnswer::acknowledge;
            close();
        });
        row->addWidget(history);
        row->addWidget(confirm);
        return footer;
    };
    // A named builder: lambda temporaries inside co_await are miscompiled by GCC.
    DialogContentBuilder content = [texts, entries](DialogRebuild) -> QWidget* {
        // Each call creates a new widget tree from the captured texts and entries, so the builder
        // can be called again without reusing old widgets.
        auto* frame = new QWidget();
        QVBoxLayout* column = keyedBody(frame, texts.key);
        // The rows are parented to the keyed inner widget, not to the frame, whose name the dialog
        // changes.
        QWidget* body = column->parentWidget();
        column->addWidget(textLabel(texts.text, body));
        for (const SavedOperationEntry& entry : entries) {
            column->addWidget(entryRow(texts.entryKey, texts.entryIcon, entry, body));
        }
        return frame;
    };
    const QString title = QString::fromStdString(texts.title);
    co_await showActionDialog(parent, std::move(content), title, options);
    co_return *answer;
}

// There is no answer to carry back here, so the footer needs only the close callback and the
// caller learns just that the dialog has ended.
QCoro::Task<void> showSavedOperationHistoryDialog(QPointer<QWidget> parent, SavedOperationHistoryTexts texts,
                                                  std::vector<SavedOperationEntry> entries) {
    ActionDialogOptions options;
    options.width = 680;
    const std::string closeKey = texts.key + "-close";
    options.footerBuilder = [closeKey](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        QPushButton* done = footerButton(closeKey, QStringLiteral("Закрыть"), footer);
        QObject::connect(done, &QPushButton::clicked, footer, [close] { close(); });
        row->addWidget(done);
        return footer;
    };
    // A named builder: lambda temporaries inside co_await are miscompiled by GCC.
    DialogContentBuilder content = [texts, entries](DialogRebuild) -> QWidget* {
        auto* frame = new QWidget();
        QVBoxLayout* column = keyedBody(frame, texts.key);
        QWidget* body = column->parentWidget();
        // A line goes before each entry except the first: three entries get two lines, and a
        // single entry or an empty list gets none.
        bool first = true;
        for (const SavedOperationEntry& entry : entries) {
            if (!first) {
                auto* line = new QFrame(body);
                line->setFrameShape(QFrame::HLine);
                column->addWidget(line);
            }
            first = false;
            column->addWidget(entryRow(texts.entryKey, "", entry, body));
        }
        return frame;
    };
    const QString title = QString::fromStdString(texts.title);
    // The coroutine ends only once the dialog has closed, so callers may run follow-up work after
    // awaiting it.
    co_await showActionDialog(parent, std::move(content), title, options);
}

}  // namespace nurv
