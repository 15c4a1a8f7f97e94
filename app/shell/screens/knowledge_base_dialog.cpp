#include "shell/screens/knowledge_base_dialog.h"

#include "core/base/text.h"
#include "shell/screens/dialog_buttons.h"
#include "shell/screens/dialog_frame_size.h"
#include "shell/screens/outside_press_dismissal.h"

#include <QVBoxLayout>

namespace nurv {

std::unique_ptr<QDialog> buildKnowledgeBaseDialog(const KnowledgeBaseViewFactory& view, KnowledgeBaseStart start,
                                                  QWidget* parent) {
    if (start.topicId) {
        start.topicId = trimText(*start.topicId);
        if (start.topicId->empty()) start.topicId.reset();
    }
    std::unique_ptr<QDialog> dialog =
        makePlainDialog(QStringLiteral("knowledge_base_dialog"), QStringLiteral("База знаний"), parent);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = view(start);
    content->setObjectName(QStringLiteral("knowledge_base_view"));
    layout->addWidget(content);
    dialog->resize(dialogFrameSize(parent, kWideDialogLimits));
    return dialog;
}

QCoro::Task<void> showKnowledgeBaseDialog(QPointer<QWidget> context, KnowledgeBaseViewFactory view,
                                          std::optional<std::string> topicId,
                                          std::optional<NurvKnowledgeCategory> category) {
    if (context.isNull()) co_return;
    std::unique_ptr<QDialog> dialog =
        buildKnowledgeBaseDialog(view, KnowledgeBaseStart{std::move(topicId), category}, context->window());
    co_await showDismissibleDialog(dialog.release());
}

}  // namespace nurv
