#pragma once

#include <QObject>

class QAbstractItemView;
class QWidget;

namespace envio {

// Lets the keyboard leave a grid whose Tab moves between its cells: Ctrl+Tab moves the focus to the window's
// next control, Ctrl+Shift+Tab to the previous one. Installed on a grid, it lives as long as the grid.
class GridFocusExit : public QObject {
    Q_OBJECT
public:
    static void install(QAbstractItemView& grid);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GridFocusExit(QAbstractItemView& grid);
    void leave(bool forward);

    QAbstractItemView& grid_;
};

} // namespace envio
