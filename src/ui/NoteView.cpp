/*
 * Builds the note dialog: a read-only plain-text box that wraps at the widget's width, above a
 * right-aligned "Cerrar" button that accepts the dialog.
 */
#include "ui/NoteView.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace envio {

NoteView::NoteView(const QString& title, const QString& note, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    noteBox_ = new QPlainTextEdit(note, this);
    noteBox_->setObjectName(QStringLiteral("noteBox"));
    noteBox_->setReadOnly(true);
    noteBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    closeButton_ = new QPushButton(QStringLiteral("Cerrar"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(noteBox_, 1);
    layout->addLayout(buttons);
    const QFontMetrics metrics(noteBox_->font());
    // Sized from the box's font to about 80 average characters by 14 lines; for example, 7 by 16
    // pixels give 560 by 224.
    resize(metrics.averageCharWidth() * 80, metrics.lineSpacing() * 14);
}

} // namespace envio
