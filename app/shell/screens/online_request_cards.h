#pragma once
// The corner cards of new web-site requests over the shell's state, one
// implementation for both workspace frames: the card of the newest new
// repair request and of the newest new web-site booking, each opening its
// request's section with the request selected and closing it for this
// run; and the next frame's corner that stacks them over the workspace.

#include <QPointer>
#include <QWidget>

#include <string>

namespace nurv {

class AppShellState;

// None when no new request of that kind waits.
QWidget* onlineRepairRequestCard(AppShellState* state);
QWidget* onlineBookingRequestCard(AppShellState* state);

// What the two cards show; the same key shows the same cards.
std::string onlineRequestCardsKey(const AppShellState& shell);

// The cards stacked (repair above booking, 10 apart) 18 from the right and
// bottom edges of the host, over its other children. `showCardsOf` rebuilds them
// when what they show has changed; a partner, or nobody signed in, gets
// none.
class OnlineRequestCorner : public QWidget {
public:
    explicit OnlineRequestCorner(QWidget* host);
    void showCardsOf(AppShellState& state);
    // No cards (the other frame shows its own).
    void clearCards();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QWidget> host_;
    QPointer<QWidget> cards_;
    std::string shownKey_;
};

}  // namespace nurv
