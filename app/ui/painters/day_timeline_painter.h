#pragma once
// The 24-hour background of the rental board: hour bands on bike rows and
// minute, quarter and hour lines, each class drawn as one path.

#include <QSizeF>

class QPainter;

namespace nurv {

struct DayTimelineLines {
    int step = 5;  // minutes between lines
    int minuteLines = 0;
    int quarterLines = 0;
    int hourLines = 0;
};

struct DayTimelinePainter {
    double pixelsPerMinute = 2.8;
    double zoom = 1;
    bool header = false;

    // 1 minute at zoom 1.5 and above, 5 from 0.75, else 15.
    static int tickStep(double zoom);
    DayTimelineLines lines() const;
    void paint(QPainter& painter, QSizeF size) const;
    bool operator==(const DayTimelinePainter&) const = default;
};

}  // namespace nurv
