#pragma once
// «Журнал удалённой поддержки»: the remote support sessions, newest first,
// and for the selected one its summary and audit events, paged backwards
// with «Загрузить более ранние события».

#include "support/screens/devices/remote_support_journal_state.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace nurv {

class RemoteSupportJournalDialog : public QDialog {
    Q_OBJECT
public:
    // `log` takes a shown failure's own text; none: nowhere.
    RemoteSupportJournalDialog(RemoteSupportSessionsLoader sessions, RemoteSessionDetailLoader detail,
                               QWidget* parent = nullptr, FailureLogLine log = {});

    const RemoteSupportHistory& history() const { return state_->history; }
    void reloadSessions();
    void select(const RemoteSupportSession& session);
    void loadOlder();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderSessions();
    void renderDetail();

    std::shared_ptr<RemoteSupportJournalState> state_;
    bool started_ = false;
    bool closed_ = false;
    QPushButton* reload_ = nullptr;
    QVBoxLayout* sessions_ = nullptr;
    QVBoxLayout* detail_ = nullptr;
};

}  // namespace nurv
