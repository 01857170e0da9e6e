/*
 * Caps each cell editor at the character limit the model gives for its column, and warns when a
 * key would go past that cap. createEditor sets the cap when the editor opens. The event filter,
 * which the base delegate installs on its editors, checks each key press through overflows and, if
 * it would overflow, calls tellRefused. It then always passes the event on, so the box itself
 * keeps the text to its maximum.
 */
#include "ui/LimitedCellDelegate.h"

#include "app/Dialogs.h"
#include "ui/DatasetTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>

namespace envio {

namespace {

// Applied to a refused box only for a moment; tellRefused clears it again.
const char* const kRefusedFrame = "QLineEdit { border: 1px solid #c00000; }";

} // namespace

LimitedCellDelegate::LimitedCellDelegate(const DatasetTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QWidget* LimitedCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    // The base delegate picks the editor. Only line edits are capped, and a limit of zero or less
    // leaves the editor's length unchanged.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The limit is read when the box opens: the fields are those of the rows read at the last "Conectar".
    if (auto* box = qobject_cast<QLineEdit*>(editor))
        if (const int limit = model_.textLimit(index.column()); limit > 0)
            box->setMaxLength(limit);
    return editor;
}

bool LimitedCellDelegate::overflows(const QLineEdit& box, const QKeyEvent& key) {
    // Keypad is masked out so digits from the number pad still count as typing, while Ctrl or Alt
    // combinations never add characters.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    qsizetype added = 0;
    if (key.matches(QKeySequence::Paste))
        added = QApplication::clipboard()->text().size();
    else if (!key.text().isEmpty() && key.text().front().isPrint() &&
             !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        added = key.text().size();
    // Selected text is replaced, so it frees room. With 8 characters, 3 selected and a limit of
    // 10, typing one key gives 8-3+1=6 and passes. Pasting 5 with nothing selected gives 13 and is
    // refused.
    return added > 0 && box.text().size() - box.selectedText().size() + added > box.maxLength();
}

void LimitedCellDelegate::tellRefused(QLineEdit& box) {
    dialogs().beep();
    box.setStyleSheet(QString::fromLatin1(kRefusedFrame));
    QToolTip::showText(box.mapToGlobal(QPoint(0, box.height())),
                       QStringLiteral("Máximo %1 caracteres").arg(box.maxLength()), &box);
    // The timer is bound to the box, so it does not fire once the box is gone.
    QTimer::singleShot(1500, &box, [&box] { box.setStyleSheet(QString()); });
}

bool LimitedCellDelegate::eventFilter(QObject* watched, QEvent* event) {
    // 32767 is QLineEdit's default maximum, which boxes of columns with no limit keep; those are
    // never checked.
    if (event->type() == QEvent::KeyPress)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            if (box->maxLength() < 32767 && overflows(*box, *static_cast<QKeyEvent*>(event)))
                tellRefused(*box);
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace envio
