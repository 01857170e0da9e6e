/*
 * An event filter on the whole application calls fit on each window as it is shown, leaving popups
 * and tooltips alone. fit shrinks the window to the screen's available area less its frame, not
 * below its minimum size, then moves it so the frame lies inside that area.
 */
#include "ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace envio {

void ScreenFit::installOnApplication() {
    qApp->installEventFilter(new ScreenFit(qApp));
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType kind = widget->windowType();
        if (widget->isWindow() && kind != Qt::Popup && kind != Qt::ToolTip)
            fit(*widget);
    }
    return QObject::eventFilter(watched, event);
}

void ScreenFit::fit(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window system's frame (title bar and borders) is known once the window is on the screen; before
    // that room is left for a usual one.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    // Before the window is on the screen the frame is 0×0 and room becomes 16×40: on a 1280×1000
    // area a 1480×900 window is cut to 1264×900.
    const QSize room(std::max(frame.width(), 16), std::max(frame.height(), 40));
    const QSize most = (area.size() - room).expandedTo(window.minimumSize());
    if (window.width() > most.width() || window.height() > most.height())
        window.resize(window.size().boundedTo(most));
    QRect placed = window.frameGeometry();
    placed.setSize(window.size() + room);
    // The upper bound keeps the frame's right edge inside the area; a frame wider than the area is
    // set at the area's left edge.
    const int left =
        std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - placed.width()));
    const int top =
        std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - placed.height()));
    if (left != placed.left() || top != placed.top())
        window.move(left, top);
}

} // namespace envio
