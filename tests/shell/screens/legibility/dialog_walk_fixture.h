#pragma once
// The signed-in window of every section, and a dialog opened from it checked
// in its pixels (support/legibility_check.h): shown modally or not, it is
// rendered, written as a screenshot, its findings reported and closed. It is
// closed as finished unaccepted (`done`), past a form's own question whether
// to drop what was typed, so that whoever awaits it goes on.

#include "every_section_fixture.h"
#include "support/legibility_check.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>

namespace nurv::testing {

struct Login {
    const char* name;
    const char* password;
};

struct WindowSize {
    int width;
    int height;
};

inline constexpr WindowSize kLegibilitySizes[] = {{1280, 800}, {1600, 1000}};

inline QString themeName(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

// Hands a modal dialog that was not among `before` to `check` on the turn
// of its own loop after it is shown: a dialog run modally is checked from
// within that loop. Watching the shows, not turning a timer on every pass of
// the loop, keeps the loop idle while the dialog's work runs.
class ModalDialogWatch : public QObject {
public:
    ModalDialogWatch(QSet<QDialog*> before, std::function<void(QDialog*)> check)
        : before_(std::move(before)), check_(std::move(check)) {
        QApplication::instance()->installEventFilter(this);
    }
    ~ModalDialogWatch() override { stop(); }
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        QApplication::instance()->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || stopped_) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || !dialog->isWindow() || !dialog->isModal() || before_.contains(dialog)) return false;
        QTimer::singleShot(0, this, [this, shown = QPointer<QDialog>(dialog)] {
            if (stopped_ || shown.isNull() || !shown->isVisible()) return;
            stop();
            check_(shown);
        });
        return false;
    }

private:
    QSet<QDialog*> before_;
    std::function<void(QDialog*)> check_;
    bool stopped_ = false;
};

class LegibilityDialogsTest : public EverySectionStandinTest {
protected:
    // The shown dialogs, the main window's own aside.
    static QSet<QDialog*> shownDialogs() {
        QSet<QDialog*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                shown.insert(dialog);
        return shown;
    }
    // A dialog shown now that was not among `before`; null for none.
    static QDialog* newDialog(const QSet<QDialog*>& before) {
        for (QDialog* shown : shownDialogs())
            if (!before.contains(shown)) return shown;
        return nullptr;
    }
    // Renders the dialog, writes it as the screenshot `where`, adds its
    // findings to the report under `label` and closes it.
    // (A file picker is the platform's own dialog: it is closed unchecked.)
    // (One that closes itself meanwhile is passed.)
    void checkDialog(QDialog* shown, const QString& label, const QString& where) {
        if (qobject_cast<QFileDialog*>(shown) != nullptr) {
            shown->done(QDialog::Rejected);
            spinPending();
            return;
        }
        const QPointer<QDialog> dialog(shown);
        for (int turn = 0; turn < 3 && !dialog.isNull(); ++turn) spinPending();
        if (dialog.isNull() || !dialog->isVisible()) return;
        const QImage image = renderedAsShown(*dialog);
        EXPECT_TRUE(saveScreenshot(image, where));
        for (const LegibilityFinding& finding : legibilityFindings(*dialog, image))
            report << "\n  " << label.toStdString() << " | " << finding << "  [" << where.toStdString() << "]";
        dialog->done(QDialog::Rejected);
        spinPending();
    }
    // Runs `act` and checks the dialog it opens, shown modally (checked from
    // within its own loop) or not; what else it opened is closed after.
    // Whether a dialog was checked; `rounds` tenths of a second of the test's
    // clock are waited for one (it stands while a request is out), and then
    // for the end of a load the shell is running.
    bool checkDialogOf(const std::function<void()>& act, const QString& label, const QString& where, int rounds = 100) {
        const QSet<QDialog*> before = shownDialogs();
        QSet<QWidget*> windowsBefore;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) windowsBefore.insert(top);
        bool seen = false;
        ModalDialogWatch watch(before, [&](QDialog* modal) {
            if (seen) return;
            seen = true;
            checkDialog(modal, label, where);
        });
        act();
        QPointer<QDialog> dialog;
        const auto shown = [&] { return seen || (dialog = newDialog(before)) != nullptr; };
        // A dialog opened after a load the shell runs comes once it ended.
        if (!runWhileServed(shown, rounds) && view->state().busy)
            runWhileServed([&] { return shown() || !view->state().busy; }, 100);
        watch.stop();
        if (!seen && !dialog.isNull()) {
            seen = true;
            checkDialog(dialog, label, where);
        }
        for (QDialog* left : shownDialogs())
            if (!before.contains(left)) left->done(QDialog::Rejected);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !windowsBefore.contains(top) && qobject_cast<QDialog*>(top) == nullptr)
                top->close();
        spinPending();
        return seen;
    }
    // Opens the section and waits until the widgets `shown` gives (its
    // toolbars, its lists) are the section's own: the frame shows the
    // screen it left for a few turns while it builds the new one.
    bool openSectionScreen(AppSection section, const std::function<std::vector<QWidget*>()>& shown) {
        const bool same = view->state().selectedSection == section;
        std::vector<QPointer<QWidget>> left;
        for (QWidget* widget : shown()) left.emplace_back(widget);
        if (!openAndSettle(section)) return false;
        if (!same && !left.empty())
            static_cast<void>(runWhileServed(
                [&] {
                    return std::all_of(left.cbegin(), left.cend(),
                                       [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
                },
                50));
        for (int turn = 0; turn < 3; ++turn) spinPending();
        return true;
    }
    void expectNoFindings(int checked) {
        const std::string findings = report.str();
        EXPECT_TRUE(findings.empty()) << checked << " dialogs checked:" << findings;
    }

    std::ostringstream report;
};

}  // namespace nurv::testing
