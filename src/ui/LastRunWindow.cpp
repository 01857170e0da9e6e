/*
 * Builds a non-modal dialog with one row per destination of a run: its title, its outcome and, for
 * a destination not connected, its last error. showRun refills the list on each call and fits the
 * first two columns to their contents. It then sets the dialog's height to fit the rows within
 * limits before showing, raising and activating it.
 */
#include "ui/LastRunWindow.h"

#include "base/AnsiCodec.h"
#include "replication/RunReportText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace envio {

LastRunWindow::LastRunWindow(QWidget* parent)
    : QDialog(parent), list(new QTreeWidget(this)),
      closeButton(new QPushButton(QStringLiteral("Cerrar"), this)) {
    setObjectName(QStringLiteral("lastRunWindow"));
    setWindowTitle(QStringLiteral("Último envío"));
    setModal(false);
    list->setObjectName(QStringLiteral("lastRunList"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(
        {QStringLiteral("Compañía"), QStringLiteral("Resultado"), QStringLiteral("Detalle")});
    list->header()->setStretchLastSection(true);
    closeButton->setObjectName(QStringLiteral("lastRunClose"));
    // It never becomes the dialog's default button by taking the focus.
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    resize(560, 320);
}

void LastRunWindow::showRun(const std::vector<DestinationSummary>& destinations) {
    list->clear();
    for (const DestinationSummary& d : inListOrder(destinations)) {
        // A connected destination gets an empty detail; the tooltip shows the whole error when the
        // column is too narrow for it.
        const QString detail = d.link != DestinationLink::Connected ? fromAnsi(d.lastError) : QString();
        auto* row = new QTreeWidgetItem(list, {destinationTitle(d), destinationOutcome(d), detail});
        row->setToolTip(2, detail);
    }
    // Only the first two columns fit their contents; the last one stretches.
    for (int column = 0; column < 2; ++column)
        list->resizeColumnToContents(column);
    // As tall as the list, within half the screen; the rest scrolls.
    const int rows = std::max(1, list->topLevelItemCount());
    const int wanted = list->header()->sizeHint().height() + rows * list->sizeHintForRow(0) +
                       2 * list->frameWidth() + closeButton->sizeHint().height() + 40;
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // Without a screen, 400 pixels stands in for half its height.
    const int most = screen ? screen->availableGeometry().height() / 2 : 400;
    // The height is at least 160 and at most half the available screen height; that upper bound is
    // never below 160, so clamp's bounds stay ordered.
    resize(width(), std::clamp(wanted, 160, std::max(160, most)));
    QDialog::show();
    raise();
    activateWindow();
}

} // namespace envio
