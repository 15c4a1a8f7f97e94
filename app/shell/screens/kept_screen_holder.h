#pragma once
// The open section's screen inside a frame that is laid out anew more often
// than the screen is built: the frame drops its content whenever it lays
// itself out again, and a screen still kept leaves with the holder, so that
// the next frame can show the same screen again.

#include <QPointer>
#include <QWidget>

namespace nurv {

// Set on the screen while its owner keeps it; cleared, the screen goes with
// the holder it sits in.
inline constexpr const char* kKeptSectionScreenProperty = "keptSectionScreen";

class KeptScreenHolder : public QWidget {
public:
    explicit KeptScreenHolder(QWidget* screen);
    ~KeptScreenHolder() override;

private:
    QPointer<QWidget> screen_;
};

// The owner lets the screen go: it is deleted now when it sits in no
// holder, else with its holder.
void releaseKeptScreen(QWidget* screen);

}  // namespace nurv
