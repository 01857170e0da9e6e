#include "ui/QtDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace envio {

namespace {

// Makes the box's text as wide as its longest line, up to two thirds of the screen, with room for a few more
// characters than the font's metrics promise: at fractional display scales the drawn text can run wider than
// measured, and a box sized to the measure loses the last characters of its lines.
void fitText(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QScreen* screen = box.screen();
    const int most = screen ? screen->availableGeometry().width() * 2 / 3 : 800;
    label->setMinimumWidth(std::min(widest + metrics.averageCharWidth() * 3, most));
}

void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    fitText(box, text);
    // The program's own button text, whatever language the toolkit speaks.
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    box.exec();
}

} // namespace

void QtDialogs::message(const QString& text) {
    showBox(QMessageBox::NoIcon, applicationTitle(), text);
}

void QtDialogs::error(const QString& text) {
    showBox(QMessageBox::Critical, QStringLiteral("Error"), text);
}

namespace {

bool question(const QString& caption, const QString& text, const QString& yesText) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    fitText(box, text);
    QPushButton* yes = box.addButton(yesText, QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

bool QtDialogs::confirm(const QString& caption, const QString& text) {
    return question(caption, text, QStringLiteral("&Yes"));
}

bool QtDialogs::ask(const QString& text) {
    return question(applicationTitle(), text, QStringLiteral("&Sí"));
}

void QtDialogs::beep() {
    QApplication::beep();
}

std::optional<SaveChoice> QtDialogs::saveFile(const QString& defaultName, const QStringList& filters) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.front());
    dialog.selectFile(defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveChoice choice;
    choice.path = dialog.selectedFiles().front();
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    choice.filterIndex = index < 0 ? 1 : static_cast<int>(index) + 1;
    return choice;
}

void QtDialogs::setClipboard(const std::vector<ClipboardItem>& items) {
    auto* data = new QMimeData;
    for (const ClipboardItem& item : items)
        data->setData(item.format, item.data);
    QApplication::clipboard()->setMimeData(data);
}

} // namespace envio
