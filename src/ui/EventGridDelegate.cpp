/*
 * Paints each grid cell by rewriting the style option's selection and focus flags from the grid's
 * own state before the standard painting. Then, for the current cell while an incremental search
 * is active, it draws the searched text over the start of the cell on a yellow band. The grid is
 * asked for its current cell, selection, focus and search on every paint, so the delegate keeps no
 * state beyond its reference to the grid.
 */
#include "ui/EventGridDelegate.h"

#include "ui/EventGrid.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace envio {

EventGridDelegate::EventGridDelegate(const EventGrid& grid)
    : QStyledItemDelegate(const_cast<EventGrid*>(&grid)), grid_(grid) {}

void EventGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem look(option);
    const bool current = index.row() == grid_.currentRow() && index.column() == grid_.currentColumn();
    // The view's own selection is ignored: every cell is highlighted while everything is selected,
    // otherwise only the current cell and only while the grid has the focus.
    const bool highlighted = grid_.selection().isAll() || (current && grid_.hasFocus());
    look.state.setFlag(QStyle::State_Selected, highlighted);
    // Clearing HasFocus keeps the style from drawing its focus rectangle.
    look.state.setFlag(QStyle::State_HasFocus, false);
    QStyledItemDelegate::paint(painter, look, index);
    if (current && grid_.search().active())
        paintSearchText(painter, look, index);
}

void EventGridDelegate::paintSearchText(QPainter* painter, QStyleOptionViewItem look,
                                        const QModelIndex& index) const {
    initStyleOption(&look, index);
    const QWidget* widget = look.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &look, widget).adjusted(margin, 0, -margin, 0);
    const QFontMetrics metrics(look.font);
    const QString& searched = grid_.search().text();
    // A search started with nothing typed yet shows as a caret on a yellow band, where the text will go.
    const int width =
        searched.isEmpty() ? std::max(4, metrics.averageCharWidth()) : metrics.horizontalAdvance(searched);
    // A right-aligned band starts where the whole shown text starts: with the area's right edge at
    // 199 and a 60-pixel text, left is 140.
    const int left = look.displayAlignment.testFlag(Qt::AlignRight)
                         ? area.right() + 1 - metrics.horizontalAdvance(look.text)
                         : area.left();
    // The band is cut at the text area's right edge and leaves one pixel free at its top and
    // bottom.
    const QRect band(left, area.top() + 1, std::min(width, area.right() + 1 - left), area.height() - 2);
    painter->save();
    painter->setClipRect(look.rect);
    painter->fillRect(band, Qt::yellow);
    painter->setFont(look.font);
    painter->setPen(Qt::black);
    if (searched.isEmpty())
        painter->drawLine(band.left() + 1, band.top() + 1, band.left() + 1, band.bottom() - 1);
    else
        painter->drawText(QRect(left, area.top(), width, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          searched);
    painter->restore();
}

} // namespace envio
