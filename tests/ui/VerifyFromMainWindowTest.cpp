// "Verificar todas" in the main window: the check runs while the window answers, its findings open in their
// window, and the status bar keeps how each destination stood.

#include "OperatorSite.h"
#include "support/ScriptedDialogs.h"
#include "ui/EventGrid.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowLayout.h"
#include "ui/RunStatusBar.h"
#include "ui/VerifyWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace envio {
namespace {

// Runs "Verificar todas" against the operator site, with one extra price list only on the branch,
// then reads the findings window and the status bar.
TEST(VerifyFromTheMainWindow, TheFindingsOpenInTheirWindowAndTheStatusBarKeepsThem) {
    ScriptedDialogs desktop;
    ScopedDialogs scoped{desktop};
    test::OperatorSite site;
    // List 99 exists only in 002, so verification reports it as extra ("Sobra").
    site.install.company("002").run(
        "INSERT INTO PRECIOS_FUTUROS (PRFU_ID, PRFU_NOMBRE) VALUES (99, 'Solo en la sucursal')");
    MainWindow window;
    test::connectByHand(window, site);

    QString captions;
    std::vector<QString> keys;
    QTimer look;
    // The verify click blocks in the findings window's modal loop; this timer polls every 50 ms
    // from inside that loop, stops at the first VerifyWindow it finds, copies the caption and the
    // grid's columns 2 and 3, and closes the window.
    QObject::connect(&look, &QTimer::timeout, &window, [&] {
        auto* findings = qobject_cast<VerifyWindow*>(QApplication::activeModalWidget());
        if (!findings)
            return;
        look.stop();
        captions = findings->findChild<QLabel*>(QStringLiteral("destinos"))->text();
        const QAbstractItemModel* grid =
            findings->findChild<EventGrid*>(QStringLiteral("GridClaves"))->model();
        for (int r = 0; r < grid->rowCount(); ++r)
            keys.push_back(grid->index(r, 2).data().toString() + QLatin1Char(' ') +
                           grid->index(r, 3).data().toString());
        QTest::mouseClick(findings->findChild<QPushButton*>(QStringLiteral("BotonCerrar")), Qt::LeftButton);
    });
    look.start(50);
    // Returns only after the timer has closed the findings window, so the captured texts are ready
    // below.
    QTest::mouseClick(window.controls().verifyAllButton, Qt::LeftButton);

    EXPECT_TRUE(captions.startsWith(QStringLiteral("002 Sucursal Norte: diferente del origen")))
        << captions.toStdString();
    // The pending list's event is on its way; the branch's own list is extra.
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("Sobra 99"), QStringLiteral("En camino 7")}));
    // The status bar's verified label is shown, counts one differing destination, and repeats the
    // destination's finding in its tooltip.
    const QLabel* verified =
        window.controls().statusBar->findChild<QLabel*>(QStringLiteral("statusVerified"));
    EXPECT_FALSE(verified->isHidden());
    EXPECT_TRUE(verified->text().startsWith(QStringLiteral("Verificadas: 0 iguales, 1 diferente")))
        << verified->text().toStdString();
    EXPECT_TRUE(verified->toolTip().contains(QStringLiteral("002 Sucursal Norte: diferente del origen")));
    // The send button is enabled again after the check, and no error dialog appeared.
    EXPECT_TRUE(window.controls().sendButton->isEnabled()) << "the controls come back after the check";
    EXPECT_TRUE(desktop.texts(ScriptedDialogs::Kind::Error).isEmpty());
}

} // namespace
} // namespace envio
