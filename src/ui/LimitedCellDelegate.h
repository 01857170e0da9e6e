#pragma once

#include <QStyledItemDelegate>

namespace envio {

class DatasetTableModel;

// Edits the cells of a dataset grid with boxes that take no more characters than the column's field holds,
// so that typing stops at the limit instead of a longer value being cut when it is written.
class LimitedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    LimitedCellDelegate(const DatasetTableModel& model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    const DatasetTableModel& model_;
};

} // namespace envio
