#pragma once
// Where a window goes that was placed at a stored position: the screens it
// was on may be gone, or the settings file may have been edited by hand.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

namespace pcsim {

/* The top-left for a window of size whose stored top-left is (x, y), on
 * screens whose available areas are given. A window that lies wholly
 * within them stays where it is. Otherwise it is moved the least distance
 * into the area it overlaps most (the nearest one when it overlaps none);
 * a window larger than that area keeps its top-left corner, and so its
 * title bar, inside it. Without any area the position is kept. */
QPoint PlaceOnScreens(int32_t x, int32_t y, QSize size, const QList<QRect>& areas);

/* The available geometry (without panels and docks) of every screen. */
QList<QRect> AvailableScreenAreas();

} // namespace pcsim
