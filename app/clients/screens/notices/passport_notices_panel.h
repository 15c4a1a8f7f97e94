#pragma once
// The passport change notices dialog's content: each notice with who
// changed or erased the passport and when, before and after, and its
// "Прочитано"; "Прочитать все" from two notices on; the marking runs one
// notice after another and keeps a notice the server did not accept.

#include "core/base/json.h"
#include "shell/screens/passport_notices_dialog.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

class PassportChangeNoticesPanel : public QWidget {
    Q_OBJECT
public:
    PassportChangeNoticesPanel(std::vector<Json> notices, PassportNoticeAcknowledge acknowledge,
                               QWidget* parent = nullptr);

    // Marks the notices read in order (one for "Прочитано", all listed for
    // "Прочитать все").
    QCoro::Task<void> markPassportNoticesRead(std::vector<std::string> ids);

    std::size_t listedCount() const { return notices_.size(); }
    const std::optional<std::string>& errorText() const { return error_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    std::vector<std::string> listedIds() const;

    std::vector<Json> notices_;
    PassportNoticeAcknowledge acknowledge_;
    std::set<std::string> marking_;
    std::optional<std::string> error_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    bool stopped_ = false;  // the dialog around it has closed
    bool watching_ = false;
};

}  // namespace nurv
