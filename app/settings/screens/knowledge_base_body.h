#pragma once
// The body of the knowledge base dialog: the category column (or, on a
// narrow body, the category drop-down), the search field, the list of
// matching instructions and the article of the open one. The body changes
// the dialog's state itself and redraws its own parts, so the search field
// keeps its focus while a person types; the results of a search are drawn
// once typing pauses, so no key waits behind a drawing.

#include "core/async/debouncer.h"
#include "core/base/clock.h"
#include "shell/screens/knowledge_base_dialog.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace nurv {

// At 820 logical pixels and more the body shows the category column.
inline constexpr int kKnowledgeBaseColumnMinWidth = 820;
inline constexpr int kKnowledgeBaseCategoryColumnWidth = 250;
// The pause in typing after which the results of the search are drawn.
inline constexpr Duration kKnowledgeSearchPause = std::chrono::milliseconds(300);
bool knowledgeBaseShowsCategoryColumn(int bodyWidth);

// The element key of a category entry: "nurv_knowledge_category_" and the
// value name, or "all".
QString knowledgeCategoryKey(std::optional<KnowledgeCategory> category);

class KnowledgeBaseBody : public QWidget {
    Q_OBJECT
public:
    explicit KnowledgeBaseBody(KnowledgeBaseState* state, Clock& clock = Clock::system(), QWidget* parent = nullptr);

    // Sets the category filter and closes the open article; the search stays.
    void chooseCategory(std::optional<KnowledgeCategory> category);
    // Opens the topic; from a related link also sets its category and empties
    // the search.
    void openTopic(const std::string& id, bool fromRelatedLink);
    void closeArticle();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void searchChanged(const QString& text);
    // Draws everything again; a drawing waiting for a pause in typing is
    // dropped, as this one shows the search as typed.
    void refresh();
    void arrangeForWidth(int width);
    QWidget* buildCategoryColumn();
    QWidget* buildResults();
    QWidget* buildArticle(const KnowledgeTopic& topic);

    KnowledgeBaseState* state_;
    QWidget* column_ = nullptr;
    QWidget* columnDivider_ = nullptr;
    QWidget* pickerRow_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QVBoxLayout* area_ = nullptr;
    QWidget* shown_ = nullptr;
    Debouncer typingPause_;
};

// The factory the quick actions and the settings hand to the dialog, and the
// same over a given clock.
QWidget* buildKnowledgeBaseBody(const KnowledgeBaseBodyInputs& inputs);
KnowledgeBaseViewFactory knowledgeBaseBodyOn(Clock& clock);

// Opens the knowledge base with this body over the context's window, at the
// topic when one is given; completes when it closes.
QCoro::Task<void> showKnowledgeBase(QPointer<QWidget> context, std::optional<std::string> topicId = std::nullopt,
                                    std::optional<KnowledgeCategory> category = std::nullopt);

}  // namespace nurv
