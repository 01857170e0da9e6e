#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace envio {

// A note shown whole, read-only, in a window of its own: the reason an event failed, as the server wrote it,
// line by line. "Cerrar" or Esc closes it.
class NoteView : public QDialog {
    Q_OBJECT
public:
    NoteView(const QString& title, const QString& note, QWidget* parent = nullptr);

    QPlainTextEdit* noteBox() const { return noteBox_; }
    QPushButton* closeButton() const { return closeButton_; }

private:
    QPlainTextEdit* noteBox_;
    QPushButton* closeButton_;
};

} // namespace envio
