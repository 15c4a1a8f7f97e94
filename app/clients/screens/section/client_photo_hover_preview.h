#pragma once
// The photo that the clients list shows beside a client's name when the
// pointer rests on it: a card of 360 by 380 with the photo fitted inside,
// the loading view meanwhile, and the initials with a hint when the photo
// does not load.

#include "cache/records/client_record.h"
#include "core/base/clock.h"
#include "ui/deferred_image.h"

#include <QFrame>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace nurv {

class DataListView;
class HoverPreviewPopover;

inline constexpr char kClientHoverPhotoFailedText[] = "Фото не загрузилось. Нажмите «Обновить».";
inline constexpr int kClientHoverPhotoWidth = 360;
inline constexpr int kClientHoverPhotoHeight = 380;

// The client's entity id trimmed, else its local id.
QString clientHoverKey(const ClientRecord& client);

// "client-photo-hover-popup-" + the client key.
class ClientPhotoHoverCard : public QFrame {
    Q_OBJECT
public:
    ClientPhotoHoverCard(const ClientRecord& client, DeferredFileImage source,
                         std::shared_ptr<DeferredImageCache> cache, QWidget* parent = nullptr);
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    const QImage& image() const { return image_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<void> load(QPointer<ClientPhotoHoverCard> self, DeferredFileImage source,
                                  std::shared_ptr<DeferredImageCache> cache);
    void showImage();

    QStackedLayout* stack_ = nullptr;
    QLabel* picture_ = nullptr;
    QWidget* failure_ = nullptr;
    QImage image_;
    bool loading_ = true;
    bool failed_ = false;
};

// The child alone when not enabled or without a source; else the child in
// a HoverPreviewPopover keyed "client-photo-hover-" + the client key (450 ms, gap 12).
QWidget* wrapInClientPhotoHoverPreview(Clock& clock, const ClientRecord& client,
                                       std::optional<DeferredFileImage> source,
                                       std::shared_ptr<DeferredImageCache> cache, QWidget* child, bool enabled,
                                       QWidget* parent);

// The hover preview of the name cells of a painted list: the cell under the
// pointer gets a transparent hover area of its own, which opens the popup
// after the delay and closes it when the pointer leaves the cell.
class ClientPhotoHoverPreview : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        Clock* clock = nullptr;
        int nameCell = 0;
        std::function<std::optional<ClientRecord>(int row)> clientAt;
        std::function<std::optional<DeferredFileImage>(const ClientRecord&)> sourceOf;
        std::function<bool()> enabled;
    };
    ClientPhotoHoverPreview(DataListView* list, Inputs inputs);
    ~ClientPhotoHoverPreview() override;

    // The hover area of the cell under the pointer, if any.
    QWidget* hoverArea() const { return area_.data(); }
    QWidget* openPopup() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QPoint position);
    void clear();

    QPointer<DataListView> list_;
    Inputs inputs_;
    std::shared_ptr<DeferredImageCache> cache_ = std::make_shared<DeferredImageCache>();
    QPointer<QWidget> area_;
    QPointer<HoverPreviewPopover> popup_;
    int row_ = -1;
};

}  // namespace nurv
