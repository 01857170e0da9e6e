/*
 * Shows a check's findings as a caption and two grids, each grid reading a staged dataset filled
 * from the VerifyFindings builders. showFindings is the one path that refreshes them: it keeps the
 * findings, refills both datasets, reloads the grids and enables "Reparar" when some destination
 * has rows to repair, extras counted. repairAll counts the rows, asks before writing, disables the
 * window while the repair callback runs, and shows what the callback returns as the new findings.
 */
#include "ui/VerifyWindow.h"

#include "app/Dialogs.h"
#include "base/AnsiCodec.h"
#include "replication/VerifyRun.h"
#include "ui/EventGrid.h"
#include "ui/Pictures.h"
#include "ui/VerifyFindings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>

namespace envio {

namespace {

// The column names are those findingsByTableFields gives, so each column finds its field.
std::vector<EventGridColumn> tableColumns() {
    return {
        {"CODCIA", QStringLiteral("CodCia"), 45, {}},
        {"NOMBRE", QStringLiteral("Nombre"), 110, {}},
        {"TABLA", QStringLiteral("Tabla"), 175, {}},
        {"ORIGEN", QStringLiteral("Filas origen"), 75, {}},
        {"DESTINO", QStringLiteral("Filas destino"), 80, {}},
        {"FALTAN", QStringLiteral("Faltan"), 50, {}},
        {"SOBRAN", QStringLiteral("Sobran"), 55, {}},
        {"DIFERENTES", QStringLiteral("Diferentes"), 65, {}},
        {"ENCAMINO", QStringLiteral("En camino"), 65, {}},
    };
}

std::vector<EventGridColumn> keyColumns() {
    return {
        {"CODCIA", QStringLiteral("CodCia"), 50, {}},
        {"TABLA", QStringLiteral("Tabla"), 190, {}},
        {"SITUACION", QStringLiteral("Situación"), 80, {}},
        {"CLAVE", QStringLiteral("Clave"), 150, {}},
        // The note takes what is left of the window's width.
        {"NOTA", QStringLiteral("Nota"), 250, {}, true},
    };
}

} // namespace

// byTable_ and byKey_ are built in the initializer list, before the body makes the grids over
// their datasets.
VerifyWindow::VerifyWindow(std::vector<DestinationDrift> found, Repair repair, QWidget* parent)
    : QDialog(parent), repair_(std::move(repair)), byTable_("VERIFICACION_TABLAS", findingsByTableFields()),
      byKey_("VERIFICACION_CLAVES", findingsByKeyFields()) {
    setObjectName(QStringLiteral("Tfverificacionpr"));
    setWindowTitle(QStringLiteral("Verificación de las compañías destino"));
    setWindowIcon(programIcon());
    resize(820, 560);

    captions_ = new QLabel(this);
    captions_->setObjectName(QStringLiteral("destinos"));
    captions_->setTextFormat(Qt::PlainText);
    captions_->setWordWrap(true);
    tables_ = new EventGrid(byTable_.dataset(), tableColumns(), this);
    tables_->setObjectName(QStringLiteral("GridTablas"));
    keys_ = new EventGrid(byKey_.dataset(), keyColumns(), this);
    keys_->setObjectName(QStringLiteral("GridClaves"));
    // Read only when the repair starts; checking or unchecking it does not change the button's
    // state.
    deleteExtra_ = new QCheckBox(QStringLiteral("Borrar las filas que sobran (nunca un artículo)"), this);
    deleteExtra_->setObjectName(QStringLiteral("ckborrar"));
    repairButton_ = new QPushButton(QStringLiteral("Reparar"), this);
    repairButton_->setObjectName(QStringLiteral("BotonReparar"));
    auto* closeButton = new QPushButton(QStringLiteral("Cerrar"), this);
    closeButton->setObjectName(QStringLiteral("BotonCerrar"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteExtra_);
    buttons->addStretch(1);
    buttons->addWidget(repairButton_);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(captions_);
    layout->addWidget(new QLabel(QStringLiteral("Por tabla:"), this));
    layout->addWidget(tables_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Filas que difieren:"), this));
    layout->addWidget(keys_, 1);
    layout->addLayout(buttons);

    connect(repairButton_, &QPushButton::clicked, this, &VerifyWindow::repairAll);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last, as it writes to the caption, both grids and the repair button.
    showFindings(std::move(found));
}

VerifyWindow::~VerifyWindow() {
    // The grids show the window's staged datasets: they go before the datasets do.
    delete tables_;
    delete keys_;
}

void VerifyWindow::showFindings(std::vector<DestinationDrift> found) {
    found_ = std::move(found);
    QStringList lines;
    for (const DestinationDrift& d : found_) {
        QString line = findingCaption(d);
        // Only a checked destination gets the date and time of its check, in the system's short
        // format.
        if (d.checked)
            line += QStringLiteral(" (") + QLocale::system().toString(d.checkedAt, QLocale::ShortFormat) +
                    QLatin1Char(')');
        lines.append(line);
    }
    captions_->setText(lines.join(QLatin1Char('\n')));
    byTable_.show(findingsByTable(found_));
    byKey_.show(findingsByKey(found_));
    tables_->reload();
    keys_->reload();
    // The button counts extras as repairable, so it stays enabled when only extra rows differ even
    // with the box unchecked; repairAll then says there is nothing to repair.
    repairButton_->setEnabled(std::any_of(
        found_.begin(), found_.end(), [](const DestinationDrift& d) { return rowsToRepair(d, true) > 0; }));
}

void VerifyWindow::repairAll() {
    const bool deleteExtra = deleteExtra_->isChecked();
    long long rows = 0;
    for (const DestinationDrift& d : found_)
        rows += rowsToRepair(d, deleteExtra);
    // With the box unchecked, a destination whose only differences are extra rows adds 0 here.
    if (rows == 0) {
        dialogs().message(QStringLiteral("No hay filas que reparar: lo que sobra solo se borra marcando "
                                         "\"Borrar las filas que sobran\", y lo que va en camino lo lleva el "
                                         "próximo envío."));
        return;
    }
    // With 1 row and the box unchecked the question reads "Se escribirán en las compañías destino
    // 1 fila para dejarlas iguales al origen. …"; with 5 and the box checked, "5 filas" and the
    // clause about deleting extras.
    const QString question =
        QStringLiteral("Se escribirán en las compañías destino %1 para dejarlas iguales al origen%2. Las "
                       "filas con un evento pendiente las llevará el envío. ¿Desea reparar?")
            .arg(rows == 1 ? QStringLiteral("1 fila") : QStringLiteral("%1 filas").arg(rows))
            .arg(deleteExtra ? QStringLiteral(", borrando las que sobran en las tablas de precios")
                             : QString());
    if (!dialogs().ask(question))
        return;
    // Only checked destinations are handed to the repair, by code with its trailing blanks
    // removed.
    std::vector<std::string> codes;
    for (const DestinationDrift& d : found_)
        if (d.checked)
            codes.push_back(withoutTrailingBlanks(d.code));
    // The window keeps answering while the repair goes on; nothing in it starts another one meanwhile.
    setEnabled(false);
    // The guard enables the window again whether repair_ returns or throws.
    const auto enable = qScopeGuard([this] { setEnabled(true); });
    // The findings the repair returns replace the old ones, refreshing the caption, the grids and
    // the button.
    showFindings(repair_(codes, deleteExtra));
}

} // namespace envio
