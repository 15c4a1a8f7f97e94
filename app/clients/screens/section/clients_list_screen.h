#pragma once
// The clients section's screen: the toolbar (search, passport filter,
// reset, new, open, blacklist, delete, photo, local history), the filter's
// hint, the sortable header and the table of the shown clients, over the
// section's state in the shell. Only its sort order is its own (kept in
// the section's state so that it survives a rebuild).

#include "cache/records/client_record.h"
#include "ui/deferred_image.h"

#include <QCoroTask>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace nurv {

class DataListView;
class EmptyStatePlaceholder;
class ClientPhotoHoverPreview;
class ShellClientCards;
class WindowsTableHeader;
struct DataListRow;

// Whether a face preview failed to load in this run: such a preview is
// never tried again while the program lives.
bool isFailedClientFacePreview(const std::string& key);
// Forgets the failed and the loaded face previews (a test's fresh start).
void forgetClientFacePreviews();
// Whether a list's face preview is loading now.
bool clientFacePreviewsLoading();

class ClientsListScreen final : public QWidget {
    Q_OBJECT
public:
    explicit ClientsListScreen(ShellClientCards& cards, QWidget* parent = nullptr);

    // Takes the shell's state again (after a reload or an action).
    void refresh();
    DataListView* table() const { return table_; }
    // The rows shown now, after the filter and the sort.
    const std::vector<ClientRecord>& rows() const { return *rows_; }
    // The photo shown beside a name the pointer rests on.
    ClientPhotoHoverPreview* photoHover() const { return photoHover_; }
    // The section's shell side the screen shows.
    ShellClientCards& cards() const { return cards_; }
    // A row's menu entry `id` over the section's shell side, without the
    // screen: the frame may have built the section anew while the menu was
    // open.
    static void runRowAction(ShellClientCards& cards, const QString& id, const std::optional<ClientRecord>& client);

private:
    void buildHeader();
    void sortBy(const QString& key);
    void newClient();
    void openClient(const ClientRecord& client);
    // The row's leading avatar: the face preview once loaded, else the
    // initial (while it loads, when it failed, or without one). Loaded and
    // failed previews are kept for the run, so a rebuilt list asks for none
    // of them again.
    QIcon rowAvatar(const ClientRecord& client, bool selected, int index);
    static QCoro::Task<void> loadRowAvatar(QPointer<ClientsListScreen> self, DeferredFileImage source);
    void showRowAvatar(const std::string& key);

    ShellClientCards& cards_;
    QVBoxLayout* column_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* find_ = nullptr;
    QComboBox* show_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* blacklist_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* photo_ = nullptr;
    QPushButton* history_ = nullptr;
    QLabel* hint_ = nullptr;
    WindowsTableHeader* header_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    DataListView* table_ = nullptr;
    EmptyStatePlaceholder* placeholder_ = nullptr;
    QWidget* placeholderBox_ = nullptr;
    std::shared_ptr<const std::vector<ClientRecord>> rows_ = std::make_shared<const std::vector<ClientRecord>>();
    ClientPhotoHoverPreview* photoHover_ = nullptr;
    // The rows built for the table now and the rows that show each face
    // preview key.
    std::shared_ptr<std::vector<std::unique_ptr<DataListRow>>> built_;
    std::shared_ptr<DeferredImageCache> avatarCache_ = std::make_shared<DeferredImageCache>();
    std::map<std::string, std::vector<int>> avatarRows_;
};

}  // namespace nurv
