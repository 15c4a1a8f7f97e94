// A super-administrator types forty characters, 20 ms a key, through the
// window's event queue into every text field of every page of the control
// centre (each catalogue entry of a page opened in turn): each field reads
// back whole what was typed, and is emptied key by key again. A question a
// page asks before it is left is answered «leave»; any other window a key
// opens is closed and named, so that nothing waits on a window nobody sees.

#include "control_centre_pages_window_fixture.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>

#include <set>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

const QString kTyped = QStringLiteral("Проверка ввода: каждая буква на месте 12");

class EveryFieldKeepsEveryKeyTest : public ControlCentrePagesWindowTest {
protected:
    // The visible buttons whose names start so, by name, in the order shown.
    std::vector<QString> shownButtons(const QString& prefix) {
        std::vector<QString> names;
        QWidget* centre = shown(QStringLiteral("superadmin-control-centre"));
        if (centre == nullptr) return names;
        for (QAbstractButton* button : centre->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->objectName().startsWith(prefix) &&
                std::find(names.begin(), names.end(), button->objectName()) == names.end())
                names.push_back(button->objectName());
        return names;
    }

    // The editable text fields of the centre now shown.
    std::vector<QPointer<QWidget>> shownFields() {
        std::vector<QPointer<QWidget>> fields;
        QWidget* centre = shown(QStringLiteral("superadmin-control-centre"));
        if (centre == nullptr) return fields;
        for (QWidget* widget : centre->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !widget->isEnabled()) continue;
            if (auto* line = qobject_cast<QLineEdit*>(widget); line != nullptr && !line->isReadOnly())
                fields.emplace_back(widget);
            if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain != nullptr && !plain->isReadOnly())
                fields.emplace_back(widget);
            if (auto* rich = qobject_cast<QTextEdit*>(widget); rich != nullptr && !rich->isReadOnly())
                fields.emplace_back(widget);
        }
        return fields;
    }

    static QString textOf(QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->toPlainText();
        if (auto* rich = qobject_cast<QTextEdit*>(field)) return rich->toPlainText();
        return QString();
    }

    // What the field keeps of the text, typed one key at a time at once: a
    // field that takes digits only or fewer characters keeps that much.
    static QString expectedOf(QWidget* field, const QString& text) {
        auto* line = qobject_cast<QLineEdit*>(field);
        if (line == nullptr) return text;
        QLineEdit reference;
        reference.setValidator(line->validator());
        reference.setMaxLength(line->maxLength());
        reference.setInputMask(line->inputMask());
        typeText(&reference, text);
        return reference.text();
    }

    void post(QWidget* window, QKeyEvent* event) {
        QCoreApplication::postEvent(window->windowHandle(), event);
        QCoreApplication::processEvents();
    }
    void pause() {
        clock.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }

    // Types into one field as a keyboard does and empties it again.
    void typeIntoField(QWidget* field, const QString& where) {
        for (QWidget* up = field->parentWidget(); up != nullptr; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(field);
        QWidget* window = field->window();
        if (!window->isActiveWindow()) {
            window->activateWindow();
            ASSERT_TRUE(nurv::testing::waitForWindowActive(window));
        }
        field->setFocus(Qt::MouseFocusReason);
        spinPending();
        if (!field->hasFocus()) return;
        QPointer<QWidget> alive(field);
        post(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier));
        post(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
        pause();
        const QString expected = expectedOf(field, kTyped);
        typeThroughEventQueue(window, kTyped, [this] { pause(); });
        spinPending();
        ++typedFields;
        if (alive.isNull()) {
            ADD_FAILURE() << where.toStdString() << ": the field went away under the typing";
            return;
        }
        EXPECT_EQ(textOf(field).toStdString(), expected.toStdString()) << where.toStdString();
        if (!field->hasFocus()) return;
        post(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier));
        post(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
        pause();
        spinPending();
    }

    void typeIntoEveryField(const QString& page) {
        // The page's own requests are answered first.
        EXPECT_TRUE(runUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; })) << page.toStdString();
        spinPending();
        std::set<QWidget*> done;
        // Typing can show more fields (or draw them anew): the page is read
        // again until each field shown was typed into once.
        for (int round = 0; round < 4; ++round) {
            bool typed = false;
            for (const QPointer<QWidget>& field : shownFields()) {
                if (field.isNull() || done.count(field.data()) > 0) continue;
                done.insert(field.data());
                typed = true;
                typeIntoField(field.data(), page + QStringLiteral(" · ") + field->objectName());
            }
            if (!typed) return;
        }
    }

    int typedFields = 0;
};

TEST_F(EveryFieldKeepsEveryKeyTest, EveryTextFieldOfTheControlCentreKeepsFortyKeysTypedFast) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    // The question of a page left with typed text: leave; any other window
    // is named and closed.
    std::vector<std::string> unexpected;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&unexpected] {
        for (const char* leave : {"confirmDiscardClose", "settings_save_before_leaving"})
            if (auto* button = shown<QAbstractButton>(QString::fromLatin1(leave))) {
                button->click();
                return;
            }
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            unexpected.push_back(dialog->objectName().toStdString());
            dialog->reject();
        }
    });
    watcher.start();
    const std::vector<QString> sections = shownButtons(QStringLiteral("superadmin-nav-"));
    for (const QString& section : sections) {
        SCOPED_TRACE(section.toStdString());
        // A page that opens a section of its own leaves the centre: back.
        if (shown(QStringLiteral("superadmin-control-centre")) == nullptr) {
            static_cast<void>(openSection(&view->state(), AppSection::superAdminCenter));
            ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("superadmin-control-centre")) != nullptr; }));
            view->activateWindow();
            ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        }
        auto* chip = shown<QAbstractButton>(section);
        if (chip == nullptr || !chip->isEnabled()) continue;
        ASSERT_NO_FATAL_FAILURE(clickShown(section));
        spinPending();
        typeIntoEveryField(section);
        for (const QString& entry : shownButtons(QStringLiteral("nurv-catalogs-entry-"))) {
            auto* button = shown<QAbstractButton>(entry);
            if (button == nullptr || !button->isEnabled()) continue;
            button->click();
            spinPending();
            typeIntoEveryField(section + QStringLiteral(" → ") + entry);
        }
    }
    watcher.stop();
    EXPECT_GE(typedFields, 8);
    EXPECT_TRUE(unexpected.empty()) << ::testing::PrintToString(unexpected);
}

}  // namespace
}  // namespace nurv::testing
