#include "host/window/WindowPlacement.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <algorithm>

namespace pcsim {

namespace {
// Edges in 64 bits: a stored position near the ends of the 32-bit range
// plus the window's size must not overflow.
struct Span {
    int64_t left, top, right, bottom; // right and bottom exclusive
};

Span SpanOf(const QRect& r) {
    return {r.left(), r.top(), int64_t(r.left()) + r.width(), int64_t(r.top()) + r.height()};
}

int64_t Overlap(const Span& a, const Span& b) {
    const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

/* Squared distance between the centres, in half pixels (in floating
 * point: the differences reach 2^34, their squares do not fit 64 bits). */
double CentreDistance(const Span& a, const Span& b) {
    const double dx = double(a.left + a.right) - double(b.left + b.right);
    const double dy = double(a.top + a.bottom) - double(b.top + b.bottom);
    return dx * dx + dy * dy;
}

/* The start of a span of length n moved into [low, high): as little as
 * possible, and never before low. */
int64_t ClampStart(int64_t start, int64_t n, int64_t low, int64_t high) {
    return std::max(low, std::min(start, high - n));
}
} // namespace

QPoint PlaceOnScreens(int32_t x, int32_t y, QSize size, const QList<QRect>& areas) {
    if (areas.isEmpty()) return QPoint(x, y);
    const Span window{x, y, int64_t(x) + size.width(), int64_t(y) + size.height()};
    // Wholly on the screens (also across two of them): keep it. A window
    // that reaches beyond the 32-bit plane cannot be.
    const bool inPlane = window.right <= INT32_MAX && window.bottom <= INT32_MAX;
    if (inPlane) {
        QRegion uncovered(QRect(x, y, size.width(), size.height()));
        for (const QRect& area : areas)
            uncovered -= area;
        if (uncovered.isEmpty()) return QPoint(x, y);
    }
    const QRect* best = &areas.front();
    int64_t bestOverlap = -1;
    double bestDistance = 0;
    for (const QRect& area : areas) {
        const Span s = SpanOf(area);
        const int64_t overlap = Overlap(window, s);
        const double distance = CentreDistance(window, s);
        if (overlap > bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
            best = &area;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    const Span s = SpanOf(*best);
    return QPoint(static_cast<int>(ClampStart(x, size.width(), s.left, s.right)),
                  static_cast<int>(ClampStart(y, size.height(), s.top, s.bottom)));
}

QList<QRect> AvailableScreenAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (!screen->availableGeometry().isEmpty()) areas.push_back(screen->availableGeometry());
    }
    return areas;
}

} // namespace pcsim
