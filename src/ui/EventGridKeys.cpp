/*
 * Translates toolkit key codes and modifier flags into the grid selection's own key and modifier
 * values, so the selection logic needs no toolkit key constants.
 */
#include "ui/EventGridKeys.h"

namespace envio {

GridKey gridKey(int key) {
    switch (key) {
    case Qt::Key_Left:
        return GridKey::Left;
    case Qt::Key_Right:
        return GridKey::Right;
    case Qt::Key_Up:
        return GridKey::Up;
    case Qt::Key_Down:
        return GridKey::Down;
    case Qt::Key_Home:
        return GridKey::Home;
    case Qt::Key_End:
        return GridKey::End;
    case Qt::Key_PageUp:
        return GridKey::PageUp;
    case Qt::Key_PageDown:
        return GridKey::PageDown;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab and Backtab both map to Tab; the direction has to come from the Shift flag that
        // gridModifiers reports.
        return GridKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return GridKey::Enter;
    case Qt::Key_Escape:
        return GridKey::Escape;
    case Qt::Key_Insert:
        return GridKey::Insert;
    case Qt::Key_A:
        return GridKey::A;
    case Qt::Key_C:
        return GridKey::C;
    default:
        // Every other key, letters other than A and C included, is Other.
        return GridKey::Other;
    }
}

GridKeyModifiers gridModifiers(Qt::KeyboardModifiers m) {
    return GridKeyModifiers{m.testFlag(Qt::ControlModifier), m.testFlag(Qt::ShiftModifier),
                            m.testFlag(Qt::AltModifier)};
}

} // namespace envio
