// The product card: the photos of a catalogue product with their page
// controls, its details and the sale of it.

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "shop/screens/shop_screen.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEasingCurve>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <memory>

namespace nurv {

namespace {

// One photo file fitted inside the page.
class ShopCardFilePhoto : public QWidget {
public:
    // The file is decoded once, here; painting and resizing reuse the kept image and do not read
    // the file again.
    ShopCardFilePhoto(const std::filesystem::path& file, QWidget* parent)
        : QWidget(parent), image_(decodeShopPictureFile(QString::fromStdString(file.string()))) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The picture is scaled to the page while painting, and without this hint the scaling
        // would look jagged.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paintShopPicture(painter, rect(), image_);
    }

private:
    QImage image_;
};

// The photo pages side by side in a clipping view; a page change slides to
// the neighbour in 180 ms on an ease-out curve.
class ShopCardPhotoPages : public QWidget {
public:
    // The pages are children of the strip, and moving the strip moves them all at once. Child
    // widgets are clipped to their parent, so just the part of the strip over this view is seen.
    explicit ShopCardPhotoPages(QWidget* parent) : QWidget(parent), strip_(new QWidget(this)) {}
    // The order of adding is the page index. The page is given a new parent, so it is deleted with
    // the strip whatever parent it was made with.
    void addWidget(QWidget* page) {
        page->setParent(strip_);
        pages_.push_back(page);
        place();
    }
    // The index is not checked here; the card's buttons keep it between 0 and the last page. A
    // call with the current index starts no slide, which lets the card call this for its first
    // display.
    void setCurrentIndex(int index) {
        if (index == current_) return;
        // Set before the slide starts, so a resize in the middle of it places the strip at the new
        // page and not at the old one.
        current_ = index;
        auto* slide = new QPropertyAnimation(strip_, "pos", this);
        slide->setDuration(180);
        QEasingCurve easeOut(QEasingCurve::BezierSpline);
        easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        slide->setEasingCurve(easeOut);
        // At a width of 400, page 2 puts the strip at -800. No start value is given, so a second
        // click during a slide goes on from where the strip stands.
        slide->setEndValue(QPoint(-current_ * width(), 0));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    int currentIndex() const { return current_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    // Lays the pages out for the present size without animation. With three pages in a view 400
    // wide and page 1 current, the strip is 1200 wide at x -400 and the pages stand at 0, 400 and
    // 800 inside it.
    void place() {
        const int w = width();
        const int h = height();
        strip_->setGeometry(-current_ * w, 0, w * static_cast<int>(pages_.size()), h);
        for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setGeometry(static_cast<int>(i) * w, 0, w, h);
    }
    QWidget* strip_;
    std::vector<QWidget*> pages_;
    int current_ = 0;
};

// The size is in points and absolute, unlike the relative enlargement in ShopLabelRow.
QLabel* cardLabel(const QString& text, double size, bool heavy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(size);
    font.setWeight(heavy ? QFont::Black : QFont::Normal);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The card's state: the photo pages and the current index.
struct ShopProductCardState {
    // Null while the product has no photo and a placeholder stands in. The current index is kept
    // here as well as in the pages; the show step of the photo controls passes it from here to
    // them.
    ShopCardPhotoPages* pages = nullptr;
    int current = 0;
    int count = 0;
};

// The card's body inside the dialog frame, whose header carries the title
// "Карточка товара" and the close button.
class ShopProductCard : public QWidget {
public:
    // The width is passed in because the card has no real size until the dialog lays it out; it
    // picks the first layout, and resizeEvent takes over from there.
    ShopProductCard(ShopProductCardInputs inputs, int width, QWidget* parent = nullptr)
        : QWidget(parent), inputs_(std::move(inputs)) {
        setObjectName(QStringLiteral("shop-product-card"));
        setMaximumSize(940, 700);
        setMinimumHeight(560);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 8, 16, 16);
        auto* scroll = new QScrollArea(this);
        // The body follows the width of the view, and what is taller than the view is scrolled.
        // The footer is outside the scroll area, so its buttons stay in sight.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The dialog's own background shows through in both themes.
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        // This widget stays for the card's whole life; layoutBody replaces what is inside it.
        body_ = new QWidget(scroll);
        scroll->setWidget(body_);
        body_->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        auto* footer = new QHBoxLayout();
        footer->addStretch(1);
        QPushButton* closeButton = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("shop-product-card-close"),
                                                 AppButtonLook::text, this);
        closeButton->setAutoDefault(false);
        QObject::connect(closeButton, &QPushButton::clicked, this, [this] {
            // The window is looked up at the click, since the card is put into its dialog after
            // this constructor has run. Outside a dialog the button does nothing.
            if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->reject();
        });
        const bool used = inputs_.product.kind == ShopProductKind::oldBike;
        QPushButton* sell = makeAppButton(used ? QStringLiteral("Оформить продажу") : QStringLiteral("Продать"),
                                          QStringLiteral("shop-product-card-sell"), AppButtonLook::filled, this);
        sell->setAutoDefault(false);
        // Fixed when the tile was tapped; the card does not follow later changes of the stock.
        sell->setEnabled(inputs_.canSell);
        QObject::connect(sell, &QPushButton::clicked, this, [this] {
            // Copied first: closing the dialog may delete the card and inputs_ with it, and the
            // call below must not read a member after that.
            const std::function<void()> sellIt = inputs_.sell;
            if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
            // sellShopProduct: the tile's sale, once the card is closed.
            if (sellIt) sellIt();
        });
        footer->addWidget(closeButton);
        footer->addWidget(sell);
        column->addLayout(footer);
        // Comes last, since it needs inputs_ and body_ in place.
        layoutBody(width);
    }

protected:
    // The content is rebuilt when the width crosses 720 and not on other resizes: 719 to 720 turns
    // it wide, while 800 to 900 just stretches the layout it has.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool wide = width() >= 720;
        if (wide != wide_) layoutBody(width());
    }

private:
    // Builds the photos and details anew for the width, which also returns the photos to the first
    // page.
    void layoutBody(int width) {
        wide_ = width >= 720;
        // A widget holds one layout at a time, so the old one goes before the new one is made.
        // Deleting a layout leaves its widgets alive, which is why they are removed separately
        // below.
        delete body_->layout();
        // Direct children are enough, as each takes its own children along. They are deleted once
        // control is back in the event loop, not in the middle of a resize.
        for (QWidget* child : body_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->deleteLater();
        auto* box = new QBoxLayout(wide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, body_);
        box->setSpacing(wide_ ? 22 : 18);
        QWidget* photos = buildShopProductCardPhotos();
        photos->setFixedHeight(wide_ ? 430 : 290);
        // Wide, the two columns share the width as 6 to 5: of 880 pixels, 22 go to the spacing and
        // the remaining 858 split into about 468 and 390. Narrow, they stand one above the other
        // without stretch.
        box->addWidget(photos, wide_ ? 6 : 0);
        box->addWidget(buildShopProductCardDetails(), wide_ ? 5 : 0);
        body_->setObjectName(wide_ ? QStringLiteral("shop-product-card-wide")
                                   : QStringLiteral("shop-product-card-narrow"));
    }

    // The first source that has anything is used alone: the local photo file, then the network
    // photos, then the shipped pictures. They are not mixed.
    QWidget* buildShopProductCardPhotos() {
        const AppColors& colors = currentAppColors();
        auto* frame = new QWidget(body_);
        frame->setObjectName(QStringLiteral("shop-product-card-photos"));
        setShopCardFrame(frame, colors.pageBackground, 1, colors.border);
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(8, 8, 8, 8);
        // Drops the pointer to the pages of the previous layout, which are about to be deleted,
        // and goes back to photo 0.
        state_ = ShopProductCardState{};
        const ShopProduct& product = inputs_.product;
        if (inputs_.photoFile) {
            state_.count = 1;
        } else if (!inputs_.networkPhotoUrls.empty()) {
            state_.count = static_cast<int>(inputs_.networkPhotoUrls.size());
        } else {
            state_.count = static_cast<int>(inputs_.assetPaths.size());
        }
        if (state_.count == 0) {
            // Without photos the placeholder fills the whole grid, and neither pages nor controls
            // are made.
            grid->addWidget(new ShopProductPlaceholder(product, frame), 0, 0, 3, 3);
            return frame;
        }
        state_.pages = new ShopCardPhotoPages(frame);
        state_.pages->setObjectName(QStringLiteral("shop-product-card-pages"));
        // The branches must test the sources in the same order as the count above, since i is an
        // index into the list that gave the count.
        for (int i = 0; i < state_.count; ++i) {
            QWidget* page = nullptr;
            if (inputs_.photoFile) {
                page = new ShopCardFilePhoto(*inputs_.photoFile, state_.pages);
            } else if (!inputs_.networkPhotoUrls.empty() && inputs_.photoServices && inputs_.photoServices->fetcher) {
                page = new ShopProductNetworkImages({inputs_.networkPhotoUrls[static_cast<std::size_t>(i)]},
                                                    *inputs_.photoServices->fetcher, state_.pages);
            } else if (!inputs_.networkPhotoUrls.empty()) {
                // There are addresses but nothing to fetch them with: each photo still gets its
                // page, so the count and the badge stay right.
                page = new ShopProductPlaceholder(product, state_.pages);
            } else {
                page = new ShopProductAssetImages({inputs_.assetPaths[static_cast<std::size_t>(i)]}, state_.pages);
            }
            state_.pages->addWidget(page);
        }
        // The pages span all nine cells and the controls share those cells. The controls are made
        // after the pages, so they are stacked above them.
        grid->addWidget(state_.pages, 0, 0, 3, 3);
        if (state_.count > 1) {
            auto* previous = makeAppButton(QStringLiteral("‹"), QStringLiteral("shop-product-card-previous"),
                                           AppButtonLook::tonal, frame);
            previous->setToolTip(QStringLiteral("Предыдущее фото"));
            auto* next = makeAppButton(QStringLiteral("›"), QStringLiteral("shop-product-card-next"),
                                       AppButtonLook::tonal, frame);
            next->setToolTip(QStringLiteral("Следующее фото"));
            auto* badge = new QLabel(frame);
            badge->setObjectName(QStringLiteral("shop-product-card-badge"));
            badge->setStyleSheet(QStringLiteral(
                "QLabel { background: rgba(0,0,0,150); color: white; border-radius: 8px; padding: 2px 8px; }"));
            // Brings the pages, both buttons and the badge in line with state_.current. The badge
            // counts from one: index 0 of 3 reads "1 / 3", with the previous button disabled.
            const auto show = [this, previous, next, badge] {
                state_.pages->setCurrentIndex(state_.current);
                previous->setEnabled(state_.current > 0);
                next->setEnabled(state_.current < state_.count - 1);
                badge->setText(QStringLiteral("%1 / %2").arg(state_.current + 1).arg(state_.count));
            };
            // The frame is the connection's context, so the connection goes with the frame when a
            // new layout replaces it, along with the buttons and badge the lambda holds.
            QObject::connect(previous, &QPushButton::clicked, frame, [this, show] {
                if (state_.current > 0) --state_.current;
                show();
            });
            QObject::connect(next, &QPushButton::clicked, frame, [this, show] {
                if (state_.current < state_.count - 1) ++state_.current;
                show();
            });
            grid->addWidget(previous, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
            grid->addWidget(next, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(badge, 2, 1, Qt::AlignHCenter | Qt::AlignBottom);
            // The first call sets the buttons and the badge; the pages already stand at index 0
            // and do not slide.
            show();
        }
        return frame;
    }

    QWidget* buildShopProductCardDetails() {
        const ShopProduct& product = inputs_.product;
        auto* details = new QWidget(body_);
        details->setObjectName(QStringLiteral("shop-product-card-details"));
        auto* column = new QVBoxLayout(details);
        column->setContentsMargins(0, 0, 0, 0);
        QLabel* title = cardLabel(toQString(shopProductTitle(product)), 20, true, details);
        title->setObjectName(QStringLiteral("shop-product-full-title:") + toQString(shopProductKey(product)));
        column->addWidget(title);
        column->addWidget(
            new ShopLabelRow(QStringLiteral("Категория"), toQString(shopProductCategory(product)), false, details));
        // Bikes may come without a part record, and a code of nothing but spaces is trimmed to
        // empty; in both cases the row is left out.
        const std::string article = product.part ? trimText(product.part->sku) : std::string();
        if (!article.empty())
            column->addWidget(new ShopLabelRow(QStringLiteral("Артикул"), toQString(article), false, details));
        // Shown even when no point is given, unlike the badge on the tile, which is left out then.
        column->addWidget(
            new ShopLabelRow(QStringLiteral("Точка"), toQString(shopProductPointName(product)), false, details));
        column->addWidget(new ShopLabelRow(QStringLiteral("Остаток"),
                                           QString::number(shopProductStock(product)) + QStringLiteral(" шт."), false,
                                           details));
        // A product without a price gets words in place of a figure, so it is not shown as costing
        // zero.
        auto* price =
            new ShopLabelRow(QStringLiteral("Цена"),
                             shopProductHasPrice(product) ? toQString(formatRublesExact(shopProductPrice(product)))
                                                          : QStringLiteral("не задана"),
                             true, details);
        price->setObjectName(QStringLiteral("shop-product-card-price"));
        column->addWidget(price);
        column->addWidget(cardLabel(QStringLiteral("Описание"), 14, true, details));
        // An empty description gives way to a hint on where to write one, in the secondary colour
        // so that it does not read as the product's own text.
        const std::string description = shopProductDescription(product);
        QLabel* text = cardLabel(description.empty() ? QStringLiteral("Описание пока не заполнено. Его можно добавить "
                                                                      "в карточке запчасти на складе.")
                                                     : toQString(description),
                                 13, false, details);
        text->setObjectName(QStringLiteral("shop-product-card-description"));
        if (description.empty())
            text->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().textSecondary)));
        column->addWidget(text);
        // Keeps the rows together at the top when the photos beside them are taller.
        column->addStretch(1);
        return details;
    }

    // Kept for the whole life of the card, since each change between wide and narrow builds the
    // content from it again.
    ShopProductCardInputs inputs_;
    ShopProductCardState state_;
    QWidget* body_ = nullptr;
    // Replaced by the first layoutBody call in the constructor, so resizeEvent compares against a
    // layout that was really built.
    bool wide_ = true;
};

QWidget* buildShopProductCard(ShopProductCardInputs inputs, int width) {
    // Only the shipped pictures that are there become pages.
    std::vector<std::string> shipped;
    // The card makes one page per path, so a missing file would become an empty page and be
    // counted in the badge. The order of the paths is kept. When no file is left and there are no
    // other photos, the card shows the placeholder.
    for (const std::string& path : inputs.assetPaths)
        if (QFile::exists(shippedPicturePath(path))) shipped.push_back(path);
    inputs.assetPaths = std::move(shipped);
    return new ShopProductCard(std::move(inputs), width);
}

QCoro::Task<void> showShopProductCard(QPointer<QWidget> parent, ShopProductCardInputs inputs) {
    // The parent may have been deleted before the card was asked for; no dialog is opened then.
    if (parent.isNull()) co_return;
    const int width = static_cast<int>(fitDialogWidth(parent.data(), 940));
    // The builder owns a copy of the inputs and hands a fresh copy to each card it makes, so it
    // can be run more than once. The card gets 32 less than the dialog's width: a dialog of 752
    // starts at 720 with the wide layout, one of 751 with the narrow.
    DialogContentBuilder builder = [inputs, width](DialogRebuild) -> QWidget* {
        return shopDialogBody(buildShopProductCard(inputs, width - 32));
    };
    ActionDialogOptions options;
    options.width = 940;
    options.maxWidth = 940;
    // The coroutine waits here until the dialog is done, so the caller's task ends no earlier than
    // the card.
    co_await showActionDialog(parent, builder, QStringLiteral("Карточка товара"), options);
}

}  // namespace nurv
