#include "core/errors/person_error_text.h"
#pragma once
// The editor of one server catalogue's category names (services or parts):
// the names as chips, a chip starts its renaming, its mark deletes it, and
// the field adds a new one or renames (an existing name merges the two).
// Every change is made on the server, which answers with the full list;
// then the workspace's own category lists are reloaded.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nurv {

class ApiClient;
class StateTextController;

struct CatalogCategoryEditorInputs {
    std::string kind;  // "services" or "parts"
    QString title;
    QString hint;
    ApiClient* api = nullptr;
    std::function<QCoro::Task<std::string>()> accessToken;
    std::function<QCoro::Task<void>()> refreshCatalogCategories;
};

inline constexpr const char* kCatalogCategoryEditorHint =
    "Нажми на категорию, чтобы переименовать. Название существующей категории объединит их. Удалить можно только "
    "пустую категорию.";

class CatalogCategoryEditor : public QWidget {
    Q_OBJECT
public:
    explicit CatalogCategoryEditor(CatalogCategoryEditorInputs inputs, QWidget* parent = nullptr);
    ~CatalogCategoryEditor() override;

    const std::vector<std::string>& categories() const { return categories_; }
    const std::optional<std::string>& editing() const { return editing_; }
    bool busy() const { return busy_; }
    const QString& error() const { return error_; }

    // The view's actions.
    void startRenaming(const std::string& category);
    void cancelRenaming();
    void saveCatalogCategoryName();
    void remove(const std::string& category);

signals:
    void callFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Call { load, create, rename, remove };
    static QCoro::Task<void> attempt(QPointer<CatalogCategoryEditor> editor, Call call, std::string name,
                                     std::string target);
    QString failureText(const std::exception_ptr& failure) const;
    static QCoro::Task<void> runCatalogCategoryRequest(QPointer<CatalogCategoryEditor> editor, Call call,
                                                       std::string name, std::string target);
    // The one server call of `call`, not yet awaited.
    QCoro::Task<std::vector<std::string>> send(Call call, const std::string& token, std::string name,
                                               std::string target);
    void rebuild();

    CatalogCategoryEditorInputs inputs_;
    std::vector<std::string> categories_;
    std::optional<std::string> editing_;
    bool busy_ = false;
    QString error_;
    bool loaded_ = false;
    std::string lastToken_;
    std::unique_ptr<StateTextController> text_;
    QLabel* errorLine_ = nullptr;
    QWidget* chips_ = nullptr;
    // The field's label above it, shown beside a prefilled name too.
    QLabel* fieldLabel_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace nurv
