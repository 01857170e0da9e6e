// Every window of the program as the operator sees it at the display scale and regional settings the test
// runs under (QT_SCALE_FACTOR, LANG): no text may be cut off. The pictures are kept beside the test program.
#include "ClippedText.h"
#include "OperatorSite.h"
#include "app/StartArguments.h"
#include "base/AnsiCodec.h"
#include "support/ScriptedDialogs.h"
#include "ui/CustomFilterDialog.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetTableModel.h"
#include "ui/EventGrid.h"
#include "ui/FindDialog.h"
#include "ui/LastRunWindow.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"
#include "ui/PendingEventsWindow.h"
#include "ui/RunStatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace envio {
namespace {

using Kind = ScriptedDialogs::Kind;

// Members are built in declaration order. scoped refers to desktop, so it must stay declared after
// it.
class ScreensTest : public testing::Test {
protected:
    // Without QT_SCALE_FACTOR the scale is taken as 1. The value names the picture folder and the
    // failure message.
    static QString scale() { return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")); }

    // Keeps the window's picture and expects none of its texts to be cut off.
    void look(QWidget& window, const QString& name) {
        // Showing, waiting for exposure and processing pending events lets layout and painting
        // finish before the picture is taken.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // Each scale gets its own folder, so runs at different scales do not overwrite each
        // other's pictures.
        const QString dir = QStringLiteral(ENVIO_SCREENS_DIR "/scale-") + scale();
        QDir().mkpath(dir);
        window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        // Every visible text of the window is checked for being too wide and for ink touching the
        // top or bottom row shown.
        const QStringList clipped = test::ClippedText::in(window);
        EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << " at scale " << scale().toStdString() << ":\n"
                                       << clipped.join(QLatin1Char('\n')).toStdString();
    }

    // site provides the databases the windows open. desktop answers their dialogs from a script
    // for as long as scoped lives.
    test::OperatorSite site;
    ScriptedDialogs desktop;
    ScopedDialogs scoped{desktop};
};

// Guards the premise of the other pictures: if LANG is not Colombian Spanish, dates and numbers
// are drawn in another format.
TEST_F(ScreensTest, TheRegionalSettingsAreThoseOfColombia) {
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("es_CO"));
}

TEST_F(ScreensTest, Login) {
    MainWindow window;
    // The login window is built on the main window's session, from its general settings and login
    // state.
    LoginWindow login(window.session().general(), window.session().loginState());
    look(login, QStringLiteral("login"));
}

TEST_F(ScreensTest, MainWindowAfterARunAndItsEditor) {
    // A second destination, 009, is added and its server entry in REPLICA_PRECIOS is rewritten, so
    // the main window lists more than one destination.
    site.install.addDestination("001", 2, "Sucursal Lejana", "009");
    site.install.company("001").run("UPDATE REPLICA_PRECIOS SET RPPR_SERVIDOR = '127.0.0.1/3059:/nada' "
                                    "WHERE RPPR_COD = '009'");
    // Started as the command line starts it: logged in, connected to 001, one run made.
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    test::startWindow(window);
    look(window, QStringLiteral("main-after-run"));

    // A pending event for 002 gives sendNow something to send.
    site.install.addEvent("001", "002", 1125, "I", "", 7);
    bool seenRunning = false;
    // A zero-time timer fires only when the event loop runs. The picture is therefore taken in the
    // middle of sendNow, and seenRunning stays false unless the progress panel is up by then.
    QTimer::singleShot(0, &window, [&] {
        seenRunning = window.controls().progressPanel->isVisible();
        look(window, QStringLiteral("main-sending"));
    });
    window.sendNow();
    EXPECT_TRUE(seenRunning);

    window.editDestinations();
    // An accented letter in the edited name checks that the editor does not cut accents off at the
    // top.
    window.destinationRows().setData(window.destinationRows().index(0, 1), QStringLiteral("Sucursal Nórte"));
    look(window, QStringLiteral("main-editor"));
    // The edit is thrown away once the picture is taken.
    window.discardDestinations();
}

// The last run's summary over fifty destinations is one click on the status bar away, at every scale.
TEST_F(ScreensTest, TheLastRunOfFiftyDestinations) {
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    test::startWindow(window);
    std::vector<DestinationSummary> fifty;
    for (int i = 0; i < 50; ++i) {
        DestinationSummary d;
        // Codes run from "100" to "149", so the last one is "149".
        d.code = QStringLiteral("%1").arg(i + 100).toStdString();
        // The name is stored in the database code page, so the window has to convert it back.
        d.name = toAnsi(QStringLiteral("Sucursal número %1").arg(i + 1)); // the database's code page
        d.position = i;
        d.applied = i;
        // One failure on every seventh destination (0, 7, ... 49). Every tenth (9, 19, ... 49) is
        // unreachable and carries a long connection error.
        d.failed = i % 7 == 0 ? 1 : 0;
        if (i % 10 == 9) {
            d.link = DestinationLink::Unreachable;
            d.lastError = toAnsi(QStringLiteral("No se pudo entablar conexión con la BD 10.0.0.%1:/vertano/"
                                                "datos/%2/vertano.fdb")
                                     .arg(i)
                                     .arg(QString::fromStdString(d.code)));
        }
        fifty.push_back(d);
    }
    RunStatusBar& bar = *window.controls().statusBar;
    bar.setLastRun(fifty);
    auto* line = bar.findChild<QLabel*>(QStringLiteral("statusLastRun"));
    // At most 14 line breaks, so at most 15 lines, however many destinations there are.
    EXPECT_LE(line->toolTip().count(QLatin1Char('\n')), 14) << "the tooltip fits any screen";

    QTest::mouseClick(line, Qt::LeftButton);
    LastRunWindow* shown = bar.lastRunWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    EXPECT_EQ(shown->list->topLevelItemCount(), 50);
    // Each row joins the code and the converted name, "ú" included.
    EXPECT_EQ(shown->list->topLevelItem(49)->text(0), QStringLiteral("149 Sucursal número 50"));
    // Index 9 is the first destination marked unreachable, shown as "sin conexión" in column 1.
    EXPECT_EQ(shown->list->topLevelItem(9)->text(1), QStringLiteral("sin conexión"));
    // The summary, frame included, must fit inside the screen's usable area.
    EXPECT_TRUE(shown->screen()->availableGeometry().contains(shown->frameGeometry()));
    look(*shown, QStringLiteral("last-run"));
}

TEST_F(ScreensTest, PendingEventsWithTheFilterRowAndTheDialogs) {
    MainWindow window;
    test::connectByHand(window, site);
    PendingEventsWindow pending(window.session(), &window);
    pending.show();
    // The window first has to finish activating, which the test waits for, before the filter row
    // can be shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pending.activationPending(); }));
    pending.controls().filterRowBox->click();
    look(pending, QStringLiteral("pending"));

    // The find and custom filter dialogs are shared instances. They are hidden again so they do
    // not stay open after this test.
    FindDialog& find = FindDialog::shared();
    look(find, QStringLiteral("find"));
    find.hide();
    CustomFilterDialog& custom = CustomFilterDialog::shared();
    look(custom, QStringLiteral("custom-filter"));
    custom.hide();
}

} // namespace
} // namespace envio
