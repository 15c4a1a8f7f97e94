#pragma once
// The remote screen over the whole application: a panel in its window mode
// (normal, full screen, a minimized bar) with the header, the body of the
// session's state and, while the controller session runs, the red bar, the
// video and its notice line. Outside the panel the application stays
// usable. It draws from its state and redraws on every change.

#include <QWidget>

#include <memory>

class QBoxLayout;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace nurv {

class ElidedLabel;
class RemoteScreenKeyHandler;
class RemoteScreenViewerState;
class RemoteVideoSurface;

class RemoteScreenViewer final : public QWidget {
    Q_OBJECT
public:
    explicit RemoteScreenViewer(std::shared_ptr<RemoteScreenViewerState> state, QWidget* parent = nullptr);
    ~RemoteScreenViewer() override;

    const std::shared_ptr<RemoteScreenViewerState>& state() const { return state_; }
    RemoteVideoSurface* videoSurface() const { return video_; }
    // The panel where its mode puts it inside this view's size.
    QFrame* panel() const { return panel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Places the panel for the view's size and refreshes what it shows.
    void buildRemoteSupportOverlay(const QSize& windowSize);
    void refresh();
    // The header's buttons beside the titles where the panel is wide enough,
    // else under them, and under one another where one row is too narrow.
    void arrangeHeader(int panelWidth);
    void applyColours();
    void close();

    std::shared_ptr<RemoteScreenViewerState> state_;
    RemoteScreenKeyHandler* keys_ = nullptr;
    bool started_ = false;
    QFrame* panel_ = nullptr;
    QFrame* surface_ = nullptr;
    QWidget* header_ = nullptr;
    QBoxLayout* headerRow_ = nullptr;
    QBoxLayout* headerButtons_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* sessionLine_ = nullptr;
    QPushButton* minimize_ = nullptr;
    QPushButton* fullscreen_ = nullptr;
    QPushButton* close_ = nullptr;
    QWidget* message_ = nullptr;
    QLabel* messageTitle_ = nullptr;
    QLabel* messageText_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* active_ = nullptr;
    QFrame* activeBar_ = nullptr;
    QLabel* activeText_ = nullptr;
    QPushButton* end_ = nullptr;
    RemoteVideoSurface* video_ = nullptr;
    QLabel* notice_ = nullptr;
    QWidget* bar_ = nullptr;
    ElidedLabel* barTitle_ = nullptr;
    ElidedLabel* barLine_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* barClose_ = nullptr;
    int darkListener_ = 0;
};

}  // namespace nurv
