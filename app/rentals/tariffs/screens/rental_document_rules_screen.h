#pragma once
// The rental document rules screen: the categories with their document
// rules, the contract profiles and the base contract text, worked on as a
// local copy and published whole. The model outlives the view (the rental
// management page keeps it across its rebuilds), so unpublished edits stay
// while the page is redrawn.

#include "rentals/tariffs/documents/rental_document_rules_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace nurv {

// The dialogs the screen opens; the real ones by default.
struct RentalDocumentDialogs {
    std::function<std::optional<Json>(QWidget*, const IdTitleOption&, const std::vector<Json>&,
                                      const std::optional<Json>&)>
        editRule;
    std::function<std::optional<Json>(QWidget*, const std::optional<Json>&)> editProfile;
};
RentalDocumentDialogs defaultRentalDocumentDialogs();

// The model over the panel with the discard question of the screen's
// window; the view binds its redraw when it is built.
std::shared_ptr<RentalDocumentRulesModel> makeRentalDocumentRulesModel(RentalDocumentsPanel panel,
                                                                       std::function<void(const std::string&)> notice,
                                                                       std::function<Instant()> now);

class RentalDocumentRulesScreen : public QWidget {
    Q_OBJECT
public:
    // `options`: the category options of the host (merged with the
    // document's); `catalog` retitles subcategories.
    RentalDocumentRulesScreen(std::shared_ptr<RentalDocumentRulesModel> model, std::vector<IdTitleOption> options,
                              std::optional<InventoryCategoryCatalog> catalog,
                              RentalDocumentDialogs dialogs = defaultRentalDocumentDialogs(),
                              QWidget* parent = nullptr);

    void rebuild();
    void openCategoryDocumentRuleDialog(const IdTitleOption& option, int index);
    void openContractProfileEditor(std::optional<std::size_t> index);
    void openContractPreview();

private:
    std::vector<IdTitleOption> merged() const;
    QWidget* buildHeader();
    QWidget* buildCategoriesTab();
    QWidget* buildProfilesTab();
    QWidget* buildBaseTab();
    void markUnsaved();

    std::shared_ptr<RentalDocumentRulesModel> model_;
    std::vector<IdTitleOption> options_;
    std::optional<InventoryCategoryCatalog> catalog_;
    RentalDocumentDialogs dialogs_;
    QWidget* content_ = nullptr;
    QPushButton* publish_ = nullptr;
    QLabel* unsavedChip_ = nullptr;
};

}  // namespace nurv
