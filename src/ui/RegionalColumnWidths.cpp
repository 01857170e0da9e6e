/*
 * Measures each sample text the column's field type can be written as, in the grid's font when the
 * header's parent is an item view and in the header's own font otherwise, and grows a section only
 * when it is narrower than the widest sample plus the cell's padding and line.
 */
#include "ui/RegionalColumnWidths.h"

#include "ui/EventGridModel.h"
#include "ui/grid/RegionalSamples.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <algorithm>

namespace envio {

void widenForRegionalValues(QHeaderView& titles, const EventGridModel& rows) {
    const auto* grid = qobject_cast<const QAbstractItemView*>(titles.parentWidget());
    const QFontMetrics metrics = grid ? grid->fontMetrics() : titles.fontMetrics();
    // A cell keeps one pixel each side of its text, and a line at its right.
    constexpr int cellRoom = 2 + 1 + 2;
    for (int column = 0; column < rows.columnCount(); ++column) {
        const Field* field = rows.field(column);
        if (!field)
            continue;
        int widest = 0;
        for (const QString& text : regionalSamples(field->type()))
            widest = std::max(widest, metrics.horizontalAdvance(text));
        // A type whose samples are empty or measure nothing leaves widest at 0, and its column
        // keeps its width.
        if (widest > 0 && titles.sectionSize(column) < widest + cellRoom)
            titles.resizeSection(column, widest + cellRoom);
    }
}

} // namespace envio
