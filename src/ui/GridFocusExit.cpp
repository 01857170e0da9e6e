/*
 * An event filter on a grid catches Ctrl+Tab and Ctrl+Shift+Tab key presses and moves the focus to
 * the next or previous reachable widget in the window's focus chain. Every other event passes
 * through unchanged. The filter object is parented to the grid, so it is deleted along with it.
 */
#include "ui/GridFocusExit.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace envio {

GridFocusExit::GridFocusExit(QAbstractItemView& grid) : QObject(&grid), grid_(grid) {}

void GridFocusExit::install(QAbstractItemView& grid) {
    grid.installEventFilter(new GridFocusExit(grid));
}

bool GridFocusExit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &grid_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Keys with Alt held, and Tab without Ctrl, are left to the grid.
    if (!tab || !modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier))
        return QObject::eventFilter(watched, event);
    leave(key->key() == Qt::Key_Tab && !modifiers.testFlag(Qt::ShiftModifier));
    // Returning true consumes the key, so the grid does not also move between its cells.
    return true;
}

void GridFocusExit::leave(bool forward) {
    // The next control in the window's tab order that Tab could reach, outside the grid and its cell editor.
    QWidget* const window = grid_.window();
    QWidget* candidate = &grid_;
    for (;;) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        // Reaching the grid again means the whole chain held no candidate, which ends the loop
        // with the focus unchanged.
        if (!candidate || candidate == &grid_)
            return;
        const bool reachable = candidate->window() == window && !grid_.isAncestorOf(candidate) &&
                               (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                               candidate->isEnabled() && candidate->isVisibleTo(window) &&
                               !candidate->focusProxy();
        if (reachable) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace envio
