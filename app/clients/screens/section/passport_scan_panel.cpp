/*
 * Builds the passport picture panel: a preview, a row of buttons and a caption. The panel is a
 * snapshot of its inputs and does not follow later changes, so a new state needs a new panel.
 * buildPassportScanPanel fills those inputs from the section's capture state and ties the buttons
 * to the capture functions; buildPassportCapturePanel knows only the inputs and can serve another
 * owner. A captured picture takes precedence over a running scan, in both the preview and the
 * caption.
 */
#include "clients/screens/section/passport_scan_panel.h"

#include "clients/flow/passport_capture.h"
#include "clients/screens/section/passport_image_picker.h"
#include "clients/screens/section/shell_client_cards.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/wrap_layout.h"
#include "ui/photos/client_photo_magnifier.h"
#include "ui/photos/photo_zoom_button.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace nurv {

namespace {

// A 34 x 34 ring in the primary colour: the scan runs.
class ScanRunningRing final : public QWidget {
public:
    explicit ScanRunningRing(QWidget* parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen track(currentAppColors().border, 3);
        painter.setPen(track);
        // The inset leaves a 28 x 28 ring, so the 3 pixel pen, which reaches 1.5 pixels outwards,
        // is not clipped at the widget's edge.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.drawEllipse(ring);
        QPen arc(currentAppColors().primary, 3);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // therefore starts at the top and runs 100 degrees clockwise, a little past three o'clock.
        // Nothing here animates it.
        painter.drawArc(ring, 90 * 16, -100 * 16);
    }
};

QLabel* panelText(const QString& text, const QString& name, QWidget* parent, int pixels, bool bold, QColor color) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name()));
    return label;
}

QLabel* panelIcon(const QIcon& icon, int size, const QString& name, QWidget* parent) {
    return drawnIconLabel(icon, currentAppColors().textMuted, size, parent, name);
}

QString fileNameOf(const std::string& path) {
    // Both separators count, whatever the platform: "scans/a.jpg" and "scans\a.jpg" both give
    // "a.jpg". A path without one is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return toQString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The picture of the captured file, fitted inside, with the zoom button; a
// broken-image icon when the file cannot be read.
QWidget* capturedPicture(const std::string& path, QWidget* parent) {
    QImage image;
    try {
        image = readPassportPictureFile(path);
    } catch (const std::exception&) {
        // A missing, damaged or oversized file must not stop the panel from being built; the null
        // image leads to the icon below.
        image = QImage();
    }
    if (image.isNull()) return panelIcon(appBrokenImageIcon(), 44, QStringLiteral("client-passport-broken"), parent);
    auto* view = new ClientPhotoMagnifier(parent);
    view->setObjectName(QStringLiteral("client-passport-picture"));
    view->setFit(PhotoFit::contain);
    view->setImage(image);
    EnlargedPhotoSettings enlarged;
    // The lambda holds its own implicitly shared copy of the decoded picture, so enlarging it does
    // not read the file again.
    enlarged.image = [image]() -> QCoro::Task<QImage> { co_return image; };
    enlarged.title = QStringLiteral("Фото паспорта");
    enlarged.subtitle = fileNameOf(path);
    overlayPhotoZoomButton(view, std::move(enlarged));
    return view;
}

}  // namespace

std::string passportPanelCaption(const std::optional<std::string>& picture, bool scanning) {
    // A path of blanks counts as no picture. The scanning caption appears only without a path, so
    // a picture kept during a new scan still shows its file name.
    const std::string path = trimText(picture.value_or(std::string()));
    if (path.empty()) return scanning ? kPassportScanRunningCaption : kPassportPhotoNoneCaption;
    return fileNameOf(path).toStdString();
}

QWidget* buildPassportCapturePanel(PassportCapturePanelInputs in, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    const std::string path = trimText(in.picture.value_or(std::string()));

    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("client-passport-panel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* preview = new QFrame(panel);
    preview->setObjectName(QStringLiteral("client-passport-preview"));
    preview->setMinimumHeight(in.minimumHeight);
    preview->setMaximumHeight(in.maximumHeight);
    preview->setStyleSheet(QStringLiteral("QFrame#client-passport-preview { background: %1; border: 1px solid %2; "
                                          "border-radius: 12px; }")
                               .arg(colors.surfaceSubtle.name(), colors.border.name()));
    auto* previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(6, 6, 6, 6);
    // The order of the branches sets what wins: a picture, then the running scan, then the
    // caller's empty text, and last a bare icon. The trimmed path decides here as it does in the
    // caption, so the two agree.
    if (!path.empty()) {
        previewColumn->addWidget(capturedPicture(path, preview), 1);
    } else if (in.scanning) {
        previewColumn->addStretch(1);
        previewColumn->addWidget(new ScanRunningRing(preview), 0, Qt::AlignHCenter);
        previewColumn->addWidget(panelText(QString::fromUtf8(kPassportScanRunningTitle),
                                           QStringLiteral("client-passport-scan-title"), preview, 13, true,
                                           colors.text));
        previewColumn->addWidget(panelText(in.scanHint, QStringLiteral("client-passport-scan-hint"), preview, 12, false,
                                           colors.textSecondary));
        previewColumn->addStretch(1);
    } else if (!in.emptyTitle.isEmpty()) {
        previewColumn->addStretch(1);
        previewColumn->addWidget(panelIcon(appDocumentIcon(), 40, QStringLiteral("client-passport-empty"), preview));
        previewColumn->addWidget(
            panelText(in.emptyTitle, QStringLiteral("client-passport-empty-title"), preview, 14, true, colors.text));
        previewColumn->addWidget(panelText(in.emptyHint, QStringLiteral("client-passport-empty-hint"), preview, 12,
                                           false, colors.textSecondary));
        previewColumn->addStretch(1);
    } else {
        // Without a title the icon stands alone, so it is larger (52 against 40) and takes the
        // whole height instead of sitting between stretches.
        previewColumn->addWidget(panelIcon(appDocumentIcon(), 52, QStringLiteral("client-passport-empty"), preview), 1);
    }
    column->addWidget(preview);

    auto* buttons = new QWidget(panel);
    auto* row = new WrapLayout(buttons, 8);
    // Copied out because the click handlers outlive `in`, which ends with this call. Each handler
    // has `buttons` as its context, so it is disconnected when the row is destroyed.
    const auto pick = in.pick;
    if (in.cameraAvailable) {
        QPushButton* camera = makeAppButton(QStringLiteral("Сфотографировать"),
                                            QStringLiteral("client-passport-camera"), AppButtonLook::tonal, buttons);
        camera->setEnabled(!in.busy);
        QObject::connect(camera, &QPushButton::clicked, buttons, [pick] { pick(PassportImageSource::camera); });
        row->addWidget(camera);
    }
    QPushButton* gallery = makeAppButton(QStringLiteral("Галерея"), QStringLiteral("client-passport-gallery"),
                                         AppButtonLook::tonal, buttons);
    gallery->setEnabled(!in.busy);
    QObject::connect(gallery, &QPushButton::clicked, buttons, [pick] { pick(PassportImageSource::gallery); });
    row->addWidget(gallery);
    QPushButton* scan = makeAppButton(QStringLiteral("Сканировать"), QStringLiteral("client-passport-scan"),
                                      AppButtonLook::tonal, buttons);
    // A running scan blocks only a second scan; the camera and the gallery stay usable unless the
    // owner is busy.
    scan->setEnabled(!in.busy && !in.scanning);
    QObject::connect(scan, &QPushButton::clicked, buttons, in.scan);
    row->addWidget(scan);
    // An empty `remove` function means the owner offers no removal, so the button is left out
    // rather than disabled. It is also left out when there is no picture to remove.
    if (!path.empty() && in.remove) {
        QToolButton* remove = makeAppIconButton(QStringLiteral("✕"), QStringLiteral("Убрать фото"),
                                                QStringLiteral("client-passport-remove"), AppButtonLook::text, buttons);
        remove->setEnabled(!in.busy);
        QObject::connect(remove, &QToolButton::clicked, buttons, in.remove);
        row->addWidget(remove);
    }
    column->addWidget(buttons);

    QLabel* caption = panelText(toQString(passportPanelCaption(in.picture, in.scanning)),
                                QStringLiteral("client-passport-caption"), panel, 12, false, colors.textSecondary);
    // panelText centres its text; the caption lines up with the left edge instead.
    caption->setAlignment(Qt::AlignLeft);
    // Room for two wrapped lines and 2 spare pixels: a line spacing of 15 gives 32. A long file
    // name thus cannot stretch the panel.
    caption->setMaximumHeight(caption->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(caption);
    return panel;
}

QWidget* buildPassportScanPanel(ShellClientCards& cards, QWidget* parent) {
    const PassportCaptureState& capture = cards.passportCapture();
    // The handlers keep this pointer, not a copy of the state, so the cards must outlive the
    // panel. Each click acts on the capture state of that moment, not on the one drawn.
    PassportCaptureShell* shell = &cards;
    PassportCapturePanelInputs in;
    in.picture = capture.capturedPicture;
    in.scanning = capture.scanning;
    in.busy = cards.busy();
    in.cameraAvailable = cards.passportImagePicker().cameraAvailable();
    // The click handler does not wait for the pick and drops what the call returns; the outcome
    // appears when the panel is next built from the capture state.
    in.pick = [shell](PassportImageSource source) { static_cast<void>(pickPassportPhoto(shell, source)); };
    in.scan = [shell] { static_cast<void>(startPassportScan(shell)); };
    in.remove = [shell] { clearPassportCapture(shell); };
    return buildPassportCapturePanel(std::move(in), parent);
}

}  // namespace nurv
