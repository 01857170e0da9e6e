#pragma once

#include <QStyledItemDelegate>

namespace envio {

class EventGrid;

// Draws the cells: every cell highlighted while everything is selected, the current cell highlighted while
// the grid has the focus, and the incremental search text in the current cell, black on yellow (a caret on
// yellow while nothing has been typed).
class EventGridDelegate : public QStyledItemDelegate {
public:
    explicit EventGridDelegate(const EventGrid& grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintSearchText(QPainter* painter, QStyleOptionViewItem look, const QModelIndex& index) const;

    const EventGrid& grid_;
};

} // namespace envio
