#include "ui/LimitedCellDelegate.h"

#include "ui/DatasetTableModel.h"

#include <QLineEdit>

namespace envio {

LimitedCellDelegate::LimitedCellDelegate(const DatasetTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QWidget* LimitedCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The limit is read when the box opens: the fields are those of the rows read at the last "Conectar".
    if (auto* box = qobject_cast<QLineEdit*>(editor))
        if (const int limit = model_.textLimit(index.column()); limit > 0)
            box->setMaxLength(limit);
    return editor;
}

} // namespace envio
