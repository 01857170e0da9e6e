#pragma once

#include <QStyledItemDelegate>

class QLineEdit;

namespace envio {

class DatasetTableModel;

// Edits the cells of a dataset grid with boxes that take no more characters than the column's field holds,
// so that typing stops at the limit instead of a longer value being cut when it is written. A key the full
// box refuses is told with the beep, a red frame and the limit beside the box.
class LimitedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    LimitedCellDelegate(const DatasetTableModel& model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the key would add characters the box has no room for.
    static bool overflows(const QLineEdit& box, const QKeyEvent& key);
    static void tellRefused(QLineEdit& box);

    const DatasetTableModel& model_;
};

} // namespace envio
