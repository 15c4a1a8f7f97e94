// A status notice in the shown workspace frame (1280 x 800, offscreen) over
// a section's list of 500 rows: "ours" hands the frame its model with the
// notice's next text and counter (what the shell does for every notice) and
// turns the event loop until the window is painted; "raw" sets the same
// text on a plain label above the same list in a window of the same size
// and turns the loop until it is painted. Both start from a painted window
// showing the previous notice. Each side prints the widgets painted and the
// area of the regions they paint per notice (the window's pixels are
// 1 024 000; nested widgets count each), so that a notice that repaints the
// whole window shows beside one that repaints the notice alone. Before the
// timing both sides are checked to show the notice's text.

#include "navigation/next_frame/main_window_frame.h"
#include "navigation/next_frame/navigation_groups.h"
#include "navigation/next_frame/shell_status_notice.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPaintEvent>
#include <QStringListModel>
#include <QVBoxLayout>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The paint events of every widget of the process and the area of the
// regions they asked to paint.
class PaintCount : public QObject {
public:
    PaintCount() { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++widgets;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                pixels += static_cast<double>(rect.width()) * rect.height();
        }
        return false;
    }
    double widgets = 0;
    double pixels = 0;
};

// Turns the event loop until nothing is left to paint.
void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

std::string noticeText(int round) { return "Изменения сохранены локально (" + std::to_string(round) + ")"; }

// The frame of an administrator's workspace with a section's content, as
// the frame's own test composes it.
nurv::MainWindowTopBar frameModel() {
    nurv::MainWindowTopBar model;
    model.groups = nurv::defaultNavigationGroups([](const std::string&) { return true; }, {}, {});
    model.selectedGroupId = model.groups.front().groupId;
    model.pointCaption = "Точка 0";
    model.userCaption = "Администратор Сезона";
    model.connection = nurv::Nurv3ShellConnection::online;
    model.queueCounters = nurv::SendQueueCounters{2, 0};
    model.selectGroup = [](const nurv::NavGroupEntry&) {};
    model.toggleTheme = [] {};
    model.signOut = [](bool) {};
    model.runManualSync = [] {};
    model.pointMenuEntries = {{"all", "Все точки", false}, {"1", "Точка 0", true}};
    model.choosePoint = [](const std::string&) {};
    model.content = {nullptr, model.groups.front(), model.groups.front().sectionKeys.front(),
                     [](const std::string&) {}};
    return model;
}

// A section's list of 500 rows, as the content under the notice.
QWidget* contentOf() {
    QStringList lines;
    for (int i = 0; i < 500; ++i) lines << QStringLiteral("Клиентов Клиент %1  +7916000%2  Точка 0").arg(i).arg(i);
    auto* list = new QListView;
    list->setModel(new QStringListModel(lines, list));
    return list;
}

struct ShownFrame {
    nurv::MainWindowTopBar model = frameModel();
    std::unique_ptr<nurv::MainWindowFrame> frame;
    int round = 0;

    ShownFrame() {
        model.content.content = contentOf();
        model.statusMessage = noticeText(round);
        model.statusChangeCount = round;
        frame = std::make_unique<nurv::MainWindowFrame>(model);
        frame->resize(kWidth, kHeight);
        frame->show();
        settle();
    }
    // The next notice, as the shell hands it: the model built again with
    // the kept content.
    void notice() {
        ++round;
        nurv::MainWindowTopBar next = frameModel();
        next.content.content = model.content.content;
        next.statusMessage = noticeText(round);
        next.statusChangeCount = round;
        frame->setModel(std::move(next));
        settle();
    }
    QString shown() const {
        const auto* notice = frame->findChild<nurv::TopBarStatusMessage*>();
        return notice != nullptr ? notice->text() : QString();
    }
};

struct PlainNotice {
    QWidget window;
    QLabel* label = nullptr;
    int round = 0;

    PlainNotice() {
        auto* column = new QVBoxLayout(&window);
        label = new QLabel(QString::fromStdString(noticeText(round)));
        column->addWidget(label, 0, Qt::AlignTop | Qt::AlignHCenter);
        column->addWidget(contentOf(), 1);
        window.resize(kWidth, kHeight);
        window.show();
        settle();
    }
    void notice() {
        ++round;
        label->setText(QString::fromStdString(noticeText(round)));
        settle();
    }
};

// Both sides shown with a first notice and checked to show its text, then
// the timed notices of one side, its paints counted.
void noticeRounds(benchmark::State& state, bool ours) {
    ShownFrame shown;
    PlainNotice plain;
    shown.notice();
    plain.notice();
    if (shown.shown() != plain.label->text()) {
        state.SkipWithError(("ours shows «" + shown.shown().toStdString() + "», the plain side «" +
                             plain.label->text().toStdString() + "»")
                                .c_str());
        return;
    }
    const PaintCount count;
    for (auto _ : state) {
        if (ours)
            shown.notice();
        else
            plain.notice();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["widgets_painted"] = rounds > 0 ? count.widgets / rounds : 0;
    state.counters["pixels_painted"] = rounds > 0 ? count.pixels / rounds : 0;
}

void noticeOurs(benchmark::State& state) { noticeRounds(state, true); }
void noticeRaw(benchmark::State& state) { noticeRounds(state, false); }

}  // namespace

BENCHMARK(noticeOurs)->Name("StatusNotice/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(noticeRaw)->Name("StatusNotice/raw")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
