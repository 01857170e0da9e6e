/*
 * Drives the main window of an event-sending program through Google Test, against a test
 * installation with real company databases and scripted dialogs that record each message,
 * confirmation and error instead of showing it. Each test builds the window either from
 * command-line arguments, an unattended start that logs in, connects and sends, or bare and then
 * connected by hand through the fixture. It then works the controls or the window's methods and
 * checks the window, its status bar and send timer, and the databases: which events were stamped,
 * what the destination list holds. Calls that block while they process events (sendNow, modal
 * windows, the login) are driven from zero-delay single shots or polling timers that run inside
 * them.
 */
#include "ui/MainWindow.h"

#include "Installation.h"
#include "OperatorSite.h"
#include "app/InstallDirectory.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "support/ScriptedDialogs.h"
#include "ui/Application.h"
#include "ui/CompanySelector.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetTableModel.h"
#include "ui/FindDialog.h"
#include "ui/LoginWindow.h"
#include "ui/PendingEventsWindow.h"
#include "ui/RunStatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace envio {
namespace {

using test::Installation;
using Kind = ScriptedDialogs::Kind;

using Site = test::OperatorSite;

// Fixture for every test here; Google Test builds a new one per test, so each starts from a fresh
// installation and an empty record of dialog calls.
class MainWindowTest : public testing::Test {
protected:
    // Runs the window's start sequence through the shared test helper, the same path a real launch
    // takes with whatever StartArguments the window was built with.
    void start(MainWindow& window) { test::startWindow(window); }
    // Logs in and connects the origin company by hand, as an operator would, defaulting to company
    // "001", whose list holds one destination.
    void connectByHand(MainWindow& window, const std::string& company = "001") {
        test::connectByHand(window, site, company);
    }

    // Test installation with its databases and the events used by the assertions, such as
    // listEvent and failedEvent.
    Site site;
    // Records every dialog the window asks for, by kind and text, and answers confirmations from a
    // queued value set with setNextConfirm.
    ScriptedDialogs desktop;
    // Declared after desktop because members are built in declaration order: it must be built from
    // a desktop that already exists, and it is destroyed before it.
    ScopedDialogs scoped{desktop};
};

// The full unattended start: login hidden, server and company filled in, origin open, one run
// made, the timer armed for the next and no dialog of any kind shown.
TEST_F(MainWindowTest, TheFiveArgumentsLogInConnectAndSendWithoutShowingTheLogin) {
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    start(window);

    ASSERT_NE(window.loginWindow(), nullptr);
    EXPECT_FALSE(window.loginWindow()->isVisible());
    EXPECT_EQ(window.controls().serverField->text(), QString::fromStdString(site.install.server()));
    EXPECT_EQ(window.controls().companySelector->currentText(), QStringLiteral("Casa matriz"));
    EXPECT_TRUE(window.controls().noRetryBox->isChecked());
    EXPECT_TRUE(window.session().origin().isOpen());
    EXPECT_EQ(window.destinationRows().rowCount(), 1);

    // The list's event was applied and stamped; with "No reintentar errores" the failed one was not read.
    EXPECT_TRUE(site.stamped(site.listEvent));
    EXPECT_FALSE(site.stamped(site.failedEvent));
    // The list event's change reached company 002's database, which the run wrote as a
    // destination.
    EXPECT_EQ(site.install.company("002").scalar("SELECT PRFU_NOMBRE FROM PRECIOS_FUTUROS WHERE PRFU_ID = 7"),
              "Lista de junio");
    // Exactly one run was logged, and its progress panel is gone once it finished.
    EXPECT_EQ(site.startLines(), 1);
    EXPECT_FALSE(window.controls().progressPanel->isVisible());
    EXPECT_TRUE(window.controls().sendTimer->isActive());
    // QTimer intervals are in milliseconds, so the next run comes one minute later.
    EXPECT_EQ(window.controls().sendTimer->interval(), 60000);
    EXPECT_TRUE(desktop.calls().empty());
}

TEST_F(MainWindowTest, OnlyAFifthArgumentOfExactlyOneTicksNoRetry) {
    // Near misses of "1" (a leading zero, a leading space) and no fifth argument at all must all
    // leave the box unticked.
    for (const std::optional<QString>& fifth :
         {std::optional<QString>(QStringLiteral("01")), std::optional<QString>(QStringLiteral(" 1")),
          std::optional<QString>()}) {
        // Each pass uses its own installation, since a pass that stamps the failed event would
        // otherwise change what the next one sees.
        Site fresh;
        MainWindow window(StartArguments::fromCommandLine(fresh.arguments(QStringLiteral("001"), fifth)));
        start(window);
        // The streamed text names which fifth argument failed.
        EXPECT_FALSE(window.controls().noRetryBox->isChecked()) << (fifth ? fifth->toStdString() : "none");
        // Unticked, the event that failed before is tried again.
        EXPECT_TRUE(fresh.stamped(fresh.failedEvent));
        EXPECT_TRUE(window.controls().sendTimer->isActive());
    }
}

// The database of company 004 exists and opens, but the company is missing from the list, so the
// selector shows no name and the run is refused with the origin-and-destination message before any
// run is logged.
TEST_F(MainWindowTest, ACompanyMissingFromTheListIsConnectedButNotSentFrom) {
    site.install.company("004");
    MainWindow window(StartArguments::fromCommandLine(site.arguments(QStringLiteral("004"), {})));
    start(window);
    EXPECT_TRUE(window.session().origin().isOpen());
    EXPECT_EQ(window.controls().companySelector->currentText(), QString());
    EXPECT_EQ(desktop.texts(Kind::Message),
              QStringList{QStringLiteral("Debe indicar las compañías origen y destino.")});
    EXPECT_FALSE(window.controls().sendTimer->isActive());
    EXPECT_EQ(site.startLines(), 0);
}

// Replaces argument 1 with a directory that does not exist, so the login fails and the message
// names the general database under that path.
TEST_F(MainWindowTest, AFailedLoginAbandonsTheUnattendedStartAndLeavesTheWindowOpen) {
    QStringList arguments = site.arguments(QStringLiteral("001"), QStringLiteral("1"));
    const QString missing = QString::fromStdString(site.install.directory()) + QStringLiteral("/otro");
    arguments[1] = missing;
    MainWindow window(StartArguments::fromCommandLine(arguments));
    start(window);
    EXPECT_EQ(desktop.texts(Kind::Message),
              QStringList{QStringLiteral("No se encontró el archivo o la ruta ") + missing +
                          QStringLiteral("/datos/general.fdb")});
    // The window stays open with nothing filled in: no server, box unticked, origin closed, no
    // timer, nothing stamped.
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.loginWindow()->isVisible());
    EXPECT_EQ(window.controls().serverField->text(), QString());
    EXPECT_FALSE(window.controls().noRetryBox->isChecked());
    EXPECT_FALSE(window.session().origin().isOpen());
    EXPECT_FALSE(window.controls().sendTimer->isActive());
    EXPECT_FALSE(site.stamped(site.listEvent));

    // A later activation offers no login and repeats nothing.
    LoginWindow* login = window.loginWindow();
    // A second activation must neither make a new login window nor show the failure again; the
    // message count stays at one.
    window.runFirstActivation();
    EXPECT_EQ(window.loginWindow(), login);
    EXPECT_EQ(desktop.texts(Kind::Message).size(), 1);
}

// Company 005 has no database file, so the connect fails and names the missing path; nothing is
// sent.
TEST_F(MainWindowTest, AFailedConnectAbandonsTheSend) {
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("005"), QStringLiteral("1"))));
    start(window);
    const QStringList messages = desktop.texts(Kind::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), QStringLiteral("No se encontró el archivo o la ruta ") +
                                    QString::fromStdString(site.install.directory()) +
                                    QStringLiteral("/datos/005/vertano.fdb"));
    // The box was ticked from the fifth argument even though the connect that followed failed.
    EXPECT_TRUE(window.controls().noRetryBox->isChecked());
    EXPECT_FALSE(window.session().origin().isOpen());
    EXPECT_FALSE(window.controls().sendTimer->isActive());
    EXPECT_EQ(site.startLines(), 0);
    EXPECT_TRUE(window.isVisible());
}

// Without arguments the login is modal, so start blocks in its event loop; a timer polling every
// 10 ms fills the login from inside that loop.
TEST_F(MainWindowTest, InteractiveStartShowsTheLoginModallyAndThenTheCompanies) {
    MainWindow window;
    bool loginWasModal = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        LoginWindow* login = window.loginWindow();
        // Polls until the login window exists and is shown, then stops so the credentials go in
        // once.
        if (!login || !login->isVisible())
            return;
        poll.stop();
        loginWasModal = login->isModal();
        login->controls().userBox->setText(QStringLiteral("sysdba"));
        login->controls().passwordBox->setText(qEnvironmentVariable("ISC_PASSWORD"));
        // F2 in the password box is what completes the login here; it ends the modal loop and lets
        // start return.
        QTest::keyClick(login->controls().passwordBox, Qt::Key_F2);
    });
    poll.start(10);
    start(window);
    EXPECT_TRUE(loginWasModal);
    EXPECT_EQ(window.controls().serverField->text(), QString::fromStdString(site.install.server()));
    // The user typed in lower case is held in upper case.
    EXPECT_EQ(window.session().loginState().user, "SYSDBA");
    EXPECT_EQ(window.controls().companySelector->count(), 2);
    // The two companies are offered but none is chosen, and nothing connects or sends until the
    // operator picks one.
    EXPECT_EQ(window.controls().companySelector->currentIndex(), -1);
    EXPECT_FALSE(window.session().origin().isOpen());
    EXPECT_FALSE(window.controls().sendTimer->isActive());

    // The operator picks the origin company in the selector.
    window.controls().companySelector->setCurrentIndex(0);
    // Qt's setCurrentIndex does not emit activated, which only fires on user interaction, so the
    // test emits it to act as the operator's pick.
    emit window.controls().companySelector->activated(0);
    EXPECT_EQ(window.destinations().companyKey(), std::optional<std::string>("001"));
    EXPECT_EQ(window.originCompanyText(), QStringLiteral("Casa matriz"));
}

// Connecting alone does not arm the timer; the first completed run from the send button does.
TEST_F(MainWindowTest, TheTimerStartsOnlyAfterACompletedRun) {
    MainWindow window;
    connectByHand(window);
    EXPECT_FALSE(window.controls().sendTimer->isActive());
    window.controls().sendButton->click();
    EXPECT_TRUE(window.controls().sendTimer->isActive());
    EXPECT_TRUE(site.stamped(site.listEvent));

    // A run refused for want of an origin company ends the cycle.
    window.setCompanyKey(std::nullopt);
    window.controls().sendButton->click();
    EXPECT_FALSE(window.controls().sendTimer->isActive());
    EXPECT_EQ(desktop.texts(Kind::Message),
              QStringList{QStringLiteral("Debe indicar las compañías origen y destino.")});

    // So does a run abandoned by a failure: an event without its document number.
    window.setCompanyKey("001");
    window.controls().sendButton->click();
    EXPECT_TRUE(window.controls().sendTimer->isActive());
    // An event with an empty document number makes the run throw Error; the earlier calls are
    // cleared first.
    site.install.addEvent("001", "002", 1125, "I", "", std::nullopt);
    desktop.clearCalls();
    EXPECT_THROW(window.sendNow(), Error);
    EXPECT_FALSE(window.controls().sendTimer->isActive());
    // The abandoned run leaves its progress panel up.
    EXPECT_FALSE(window.controls().progressPanel->isHidden());
}

// A run waits for a row another transaction holds, one destination at a time: the window keeps answering
// all the while, and the wait ends with the server's lock time-out on the event.
TEST_F(MainWindowTest, TheWindowAnswersWhileARunWaitsOnALockedRow) {
    {
        // Written in an inner scope so QSettings is destroyed, and its values written to the file,
        // before the window reads them.
        QSettings settings(SettingsFileSource::settingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("EsperaBloqueo"), 2);
        settings.setValue(QStringLiteral("Paralelo"), 1);
    }
    MainWindow window;
    connectByHand(window);
    window.controls().sendButton->click();
    ASSERT_TRUE(site.stamped(site.listEvent));
    // The new event targets row 7 of PRECIOS_FUTUROS, the same row the holder's open transaction
    // is about to update.
    const int waiting = site.install.addEvent("001", "002", 1125, "I", "", 7);
    // A second connection to company 002 that updates row 7 and keeps its transaction open through
    // the whole run, so the run's write to that row has to wait.
    Connection holder("DBCia", storedDestinationParameters());
    holder.setParameter("Database", site.install.company("002").location());
    holder.startTransaction();
    holder.execute("update precios_futuros set prfu_porc = 6 where prfu_id = 7");

    int answered = 0;
    QTimer ticks;
    // Counts timer ticks delivered while sendNow is running; ticks only arrive if the run keeps
    // the event loop turning.
    QObject::connect(&ticks, &QTimer::timeout, &window, [&] { ++answered; });
    ticks.start(50);
    QElapsedTimer clock;
    clock.start();
    window.sendNow();
    const qint64 waited = clock.elapsed();
    // Rolling back only after measuring keeps the row locked for the whole run.
    holder.rollback();

    // At least half the possible ticks must have come: a wait of 1000 ms allows 20 ticks at 50 ms,
    // so at least 10.
    ASSERT_GE(waited, 500) << "the run waited for the row";
    EXPECT_GE(answered, static_cast<int>(waited / 50) / 2) << "the window answered while the run waited";
    EXPECT_FALSE(site.stamped(waiting));
    // The waiting event is left unstamped, and its error column in the origin's REPLICA_EVENTOS
    // holds a text containing "lock".
    EXPECT_NE(site.install.company("001")
                  .scalar("SELECT RPEV_ERROR FROM REPLICA_EVENTOS WHERE RPEV_ID = " + std::to_string(waiting))
                  .find("lock"),
              std::string::npos);
}

// Every entry point called during a run must refuse instead of acting, and a close waits for the
// run to end.
TEST_F(MainWindowTest, NothingActsUnderARunningSend) {
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    start(window);
    site.install.addEvent("001", "002", 1125, "I", "", 7);
    const int startsBefore = site.startLines();
    bool closedDuringRun = true;
    QString noticeDuringRun;
    std::vector<bool> enabledDuringRun;
    // A zero-delay shot runs inside sendNow's event processing, which the assertion on
    // sendInProgress confirms.
    QTimer::singleShot(0, &window, [&] {
        ASSERT_TRUE(window.session().sendInProgress());
        // The controls that would do nothing look disabled.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window.controls().sendButton, window.controls().connectOriginButton,
                 window.controls().pendingButton, window.controls().saveDestinationsButton,
                 window.controls().noRetryBox})
            enabledDuringRun.push_back(control->isEnabled());
        // The timed send does nothing while a run is going; the connect, save and pending calls
        // each show a refusal, and close leaves only a status-bar notice.
        window.sendOnTimer();
        window.connectOrigin();
        window.saveDestinations();
        window.showPendingEvents();
        window.close();
        // Recorded as "not visible", so false means the window was still up right after close.
        closedDuringRun = !window.isVisible();
        noticeDuringRun = window.controls().statusBar->currentMessage();
    });
    window.sendNow();
    EXPECT_EQ(enabledDuringRun, std::vector<bool>(5, false));
    EXPECT_TRUE(window.controls().sendButton->isEnabled()) << "and enabled again after the run";
    // One run only, and it went through the whole list.
    EXPECT_EQ(site.startLines(), startsBefore + 1);
    EXPECT_TRUE(window.controls().sendTimer->isActive());
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(noticeDuringRun, QStringLiteral("El programa terminará cuando termine el envío."));
    const QStringList refused = desktop.texts(Kind::Message);
    // Three refusal messages, one each from connectOrigin, saveDestinations and showPendingEvents;
    // the timer and the close add none.
    ASSERT_EQ(refused.size(), 3);
    for (const QString& text : refused)
        EXPECT_TRUE(text.startsWith(QStringLiteral("No se puede ")) ||
                    text.startsWith(QStringLiteral("No se pueden ")))
            << text.toStdString();
    // The verb agrees with a plural object.
    EXPECT_TRUE(refused.contains(QStringLiteral("No se pueden abrir los eventos pendientes mientras se envía "
                                                "información; espere a que termine el envío.")));
    // The window closes once the run is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
    EXPECT_FALSE(window.controls().sendTimer->isActive());
}

// The run works from the destination list as it stood when it started: a row edited meanwhile keeps the
// operator's value, staged until "Grabar".
TEST_F(MainWindowTest, AnEditMadeDuringARunSurvivesIt) {
    MainWindow window;
    connectByHand(window);
    QAbstractItemModel* rows = window.controls().editorGrid->model();
    bool edited = false;
    // The edit is made from inside the running sendNow, on the list the run is working from.
    QTimer::singleShot(0, &window, [&] {
        window.editDestinations();
        edited = rows->setData(rows->index(0, 1), QStringLiteral("Otra"));
    });
    window.sendNow();
    EXPECT_TRUE(edited);
    // After the run the grid still shows the operator's value, while the database keeps the old
    // name until the list is saved.
    EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("Otra"));
    EXPECT_EQ(site.install.company("001").scalar("SELECT RPPR_NOMBRE FROM REPLICA_PRECIOS"),
              "Sucursal Norte");
    // Saving is what finally writes the edited name to REPLICA_PRECIOS.
    window.saveDestinations();
    EXPECT_EQ(site.install.company("001").scalar("SELECT RPPR_NOMBRE FROM REPLICA_PRECIOS"), "Otra");
}

// After a run the status bar tells, with no box, what it did for each destination.
TEST_F(MainWindowTest, TheStatusBarTellsWhatTheLastRunDid) {
    // A second destination whose server string leads to no database, so the run can reach only one
    // of the two.
    site.install.addDestination("001", 2, "Sucursal Lejana", "009");
    site.install.company("001").run("UPDATE REPLICA_PRECIOS SET RPPR_SERVIDOR = '127.0.0.1/3059:/nada' "
                                    "WHERE RPPR_COD = '009'");
    MainWindow window;
    connectByHand(window);
    EXPECT_EQ(window.controls().statusBar->findChild<QLabel*>(QStringLiteral("statusOrigin"))->text(),
              QStringLiteral("Origen: 001 Casa matriz"));
    // The last-run text names each destination by code and name with its result: two events
    // applied to 002, no connection to 009, and no message box.
    window.sendNow();
    EXPECT_EQ(
        window.controls().statusBar->lastRunText(),
        QStringLiteral("Último envío: 002 Sucursal Norte: 2 aplicados · 009 Sucursal Lejana: sin conexión"));
    EXPECT_EQ(window.controls().statusBar->findChild<QLabel*>(QStringLiteral("statusPending"))->text(),
              QStringLiteral("Pendientes: 0"));
    EXPECT_TRUE(desktop.texts(Kind::Message).isEmpty());
}

// "Pendientes" counts what the next run would send to the list's destinations, and the box it follows.
TEST_F(MainWindowTest, ThePendingCountIsWhatTheNextRunWouldSend) {
    // Two events with document numbers for destination 002; a third for 099 is left out of the
    // count because 099 is not in the list.
    site.install.addEvent("001", "002", 101, "I", "A-1", std::nullopt);
    site.install.addEvent("001", "002", 101, "M", "A-2", std::nullopt); // no run sends it
    site.install.addEvent("001", "099", 1125, "I", "", 7);              // not in the list
    MainWindow window;
    connectByHand(window);
    auto* pending = window.controls().statusBar->findChild<QLabel*>(QStringLiteral("statusPending"));

    // Before the box is ticked the count reads three pending and one ignored.
    EXPECT_EQ(pending->text(), QStringLiteral("Pendientes: 3 (ignorados: 1)"));
    // Ticking the box moves one event from pending to ignored, so the label reads two and two; its
    // tooltip says what the count covers.
    QTest::mouseClick(window.controls().noRetryBox, Qt::LeftButton);
    EXPECT_EQ(pending->text(), QStringLiteral("Pendientes: 2 (ignorados: 2)"));
    EXPECT_TRUE(pending->toolTip().contains(QStringLiteral("lista de destinos")))
        << pending->toolTip().toStdString();
}

// A close asked for during a run and then called off at the unsaved-changes question leaves the status bar
// as it was: the note of the close goes, the origin, the pending count and the last run come back.
TEST_F(MainWindowTest, TheNoteOfACloseDuringARunGoesWhenTheCloseIsCalledOff) {
    // An unsaved edit makes the close ask first; the queued false answer calls it off.
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    start(window);
    window.editDestinations();
    QAbstractItemModel* rows = window.controls().editorGrid->model();
    ASSERT_TRUE(rows->setData(rows->index(0, 1), QStringLiteral("Sin grabar")));
    // The close is queued for when sendNow starts processing events, after the mouse click has
    // begun the run.
    QTimer::singleShot(0, &window, [&] { window.close(); });
    desktop.setNextConfirm(false);
    QTest::mouseClick(window.controls().sendButton, Qt::LeftButton);
    // Waits until the unsaved-changes question has been asked, then lets the status bar handle
    // what follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.texts(Kind::Confirm).size() == 1; }));
    QCoreApplication::processEvents();

    EXPECT_TRUE(window.isVisible());
    const RunStatusBar& bar = *window.controls().statusBar;
    // The close's notice is gone and the three labels it had hidden are back.
    EXPECT_EQ(bar.currentMessage(), QString());
    for (const char* label : {"statusOrigin", "statusPending", "statusLastRun"})
        EXPECT_TRUE(bar.findChild<QLabel*>(QLatin1String(label))->isVisible()) << label;
}

// The timer's run waits while the pending-events window is open over the main window, and starts when it
// closes: no box of the run opens over the modal window.
TEST_F(MainWindowTest, ATimedRunWaitsForTheModalWindowToClose) {
    // A timed run must not start while the modal pending-events window is open.
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    start(window);
    const int runs = site.startLines();
    // A 50 ms interval gives the timer many chances to fire during the 600 ms wait.
    window.controls().sendTimer->start(50);
    int runsWhileOpen = -1;
    // Runs once the click below has opened the modal window and its loop is turning.
    QTimer::singleShot(0, &window, [&] {
        auto* pending = qobject_cast<PendingEventsWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(pending, nullptr);
        // Waits inside the modal loop so timer ticks arrive, then checks no run was started and
        // the next-run label says it waits for the window.
        QTest::qWait(600);
        runsWhileOpen = site.startLines() - runs;
        EXPECT_EQ(window.controls().statusBar->findChild<QLabel*>(QStringLiteral("statusNextRun"))->text(),
                  QStringLiteral("Próximo envío al cerrar la ventana"));
        QTest::mouseClick(pending->controls().closeButton, Qt::LeftButton);
    });
    // The click blocks until the shot above closes the modal window.
    QTest::mouseClick(window.controls().pendingButton, Qt::LeftButton);
    EXPECT_EQ(runsWhileOpen, 0);
    // Within three seconds of the close, exactly one run has been logged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return site.startLines() == runs + 1; }, 3000));
}

// A destination whose server never answers is named in the caption from the moment it is tried, and for
// how long it has been waited for, until it is given up.
TEST_F(MainWindowTest, TheCaptionNamesTheSilentDestinationAndTheSecondsWaited) {
    // A server that accepts a connection and never answers; with the network wait set, the run
    // gives up on it after a while.
    test::SilentServer silent;
    site.install.addDestination("001", 2, "Sucursal Muda", "005");
    site.install.company("001").run("UPDATE REPLICA_PRECIOS SET RPPR_SERVIDOR = '" + silent.server() +
                                    "' WHERE RPPR_COD = '005'");
    test::setRunSetting(QStringLiteral("EsperaRed"), 3);
    test::setRunSetting(QStringLiteral("Paralelo"), 1);
    MainWindow window;
    connectByHand(window);
    QStringList captions;
    QTimer look;
    // Samples the caption every 50 ms and keeps each new one while the panel is shown; on an empty
    // list value() gives an empty string, so the first caption is always kept.
    QObject::connect(&look, &QTimer::timeout, &window, [&] {
        const QString caption = window.controls().progressCaption->text();
        if (!window.controls().progressPanel->isHidden() && captions.value(captions.size() - 1) != caption)
            captions << caption;
    });
    look.start(50);
    window.sendNow();

    ASSERT_FALSE(captions.isEmpty());
    for (const QString& caption : captions)
        EXPECT_NE(caption.section(QLatin1Char('\n'), 0, 0), transmittingCaption(QString())) << "nobody named";
    // One caption names the silent destination and the seconds waited, here 2 s.
    EXPECT_TRUE(captions.contains(QStringLiteral("Transmitiendo información de Sucursal Muda\nEsperando "
                                                 "respuesta de Sucursal Muda desde hace 2 s")))
        << captions.join(QStringLiteral(" | ")).toStdString();
}

// Each click on Pendientes opens a new modal pending-events window and blocks until it closes.
TEST_F(MainWindowTest, PendientesOpensANewPendingEventsWindowModallyEachTime) {
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    start(window);
    std::vector<QWidget*> opened;
    QTimer poll;
    // Closes any modal pending-events window it finds, recording which windows were seen.
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        auto* pending = qobject_cast<PendingEventsWindow*>(QApplication::activeModalWidget());
        if (!pending)
            return;
        opened.push_back(pending);
        EXPECT_EQ(pending->windowTitle(), QStringLiteral("Documentos pendientes por transmitir"));
        pending->close();
    });
    poll.start(10);
    window.controls().pendingButton->click();
    window.controls().pendingButton->click();
    poll.stop();
    ASSERT_EQ(opened.size(), 2u);
    // Each click made its own window, gone once it was closed.
    EXPECT_TRUE(window.findChildren<PendingEventsWindow*>().isEmpty());
}

// Salir must end the application's event loop with code 0 and stop the timer.
TEST_F(MainWindowTest, SalirEndsTheProcess) {
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    start(window);
    QTimer guard;
    guard.setSingleShot(true);
    // Ends the loop with 99 after 20 s if the quit never lands, so the test fails instead of
    // hanging.
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    ASSERT_TRUE(window.controls().sendTimer->isActive());
    // Queued so the click happens once exec has started the loop it must end.
    QTimer::singleShot(0, &window, [&] { window.controls().quitButton->click(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.controls().sendTimer->isActive());
}

// Editing the destination list in the editor and saving it with Grabar.
TEST_F(MainWindowTest, TheEditorChangesTheListAndGrabarSavesIt) {
    MainWindow window;
    window.show();
    connectByHand(window);
    DatasetTableModel& rows = window.destinationRows();
    ASSERT_EQ(rows.rowCount(), 1);
    // Column 0 is headed "Id" and column 3 "CodCia".
    EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Id"));
    EXPECT_EQ(rows.headerData(3, Qt::Horizontal).toString(), QStringLiteral("CodCia"));

    window.controls().editDestinationsButton->click();
    EXPECT_TRUE(window.controls().editorPanel->isVisible());

    // Typing edits the current row; both grids show it at once.
    ASSERT_TRUE(rows.setData(rows.index(0, 1), QStringLiteral("Sucursal Nueva")));
    EXPECT_EQ(window.controls().destinationsGrid->model()->index(0, 1).data().toString(),
              QStringLiteral("Sucursal Nueva"));

    // A new row, typed in and left: posted.
    rows.insertRow();
    ASSERT_EQ(rows.rowCount(), 2);
    const int inserted = rows.currentRow();
    rows.setData(rows.index(inserted, 0), QStringLiteral("2"));
    rows.setData(rows.index(inserted, 1), QStringLiteral("Sucursal Sur"));
    rows.setData(rows.index(inserted, 2), QString::fromStdString(site.install.server()));
    rows.setData(rows.index(inserted, 3), QStringLiteral("003"));
    // Picks any row other than the inserted one, so leaving it posts it.
    rows.moveTo(inserted == 0 ? 1 : 0);
    EXPECT_EQ(rows.rowCount(), 2);

    window.controls().saveDestinationsButton->click();
    EXPECT_FALSE(window.controls().editorPanel->isVisible());
    // After saving, the editor is closed and the origin's REPLICA_PRECIOS holds both rows in id
    // order, the edited name included.
    EXPECT_EQ(site.install.company("001").rows(
                  "SELECT RPPR_ID, RPPR_NOMBRE, RPPR_COD FROM REPLICA_PRECIOS ORDER BY 1"),
              (std::vector<std::string>{"1|Sucursal Nueva|002", "2|Sucursal Sur|003"}));
    EXPECT_TRUE(desktop.calls().empty());
}

// Delete asks first, and the editor's Salir drops every unsaved change, deletion included.
TEST_F(MainWindowTest, DeleteAsksAndSalirOfTheEditorRestoresTheList) {
    site.install.addDestination("001", 2, "Sucursal Sur", "003");
    MainWindow window;
    window.show();
    connectByHand(window);
    DatasetTableModel& rows = window.destinationRows();
    ASSERT_EQ(rows.rowCount(), 2);
    window.editDestinations();

    // A refused confirmation keeps both rows; an accepted one removes the current row.
    desktop.setNextConfirm(false);
    rows.deleteRow();
    EXPECT_EQ(rows.rowCount(), 2);
    desktop.setNextConfirm(true);
    rows.deleteRow();
    EXPECT_EQ(rows.rowCount(), 1);
    ASSERT_EQ(desktop.texts(Kind::Confirm),
              (QStringList{QStringLiteral("Delete record?"), QStringLiteral("Delete record?")}));
    // Both confirmations used the text "Delete record?" and the caption "Confirm".
    EXPECT_EQ(desktop.calls().front().caption, QStringLiteral("Confirm"));

    // A cancelled edit, then a new row with only an id, are both left unsaved for the discard
    // below.
    rows.setData(rows.index(rows.currentRow(), 1), QStringLiteral("Cambiado"));
    rows.cancelRow();
    rows.insertRow();
    rows.setData(rows.index(rows.currentRow(), 0), QStringLiteral("9"));

    // Discarding closes the editor and rebuilds the list from the database: both original rows,
    // and still two in REPLICA_PRECIOS.
    window.controls().discardDestinationsButton->click();
    EXPECT_FALSE(window.controls().editorPanel->isVisible());
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.index(0, 1).data().toString(), QStringLiteral("Sucursal Norte"));
    EXPECT_EQ(rows.index(1, 1).data().toString(), QStringLiteral("Sucursal Sur"));
    EXPECT_EQ(site.install.company("001").scalar("SELECT COUNT(*) FROM REPLICA_PRECIOS"), "2");
}

// A click on a cell in another row must move the list's current row and keep the clicked column,
// in both grids.
TEST_F(MainWindowTest, ClickingACellOfAnotherRowKeepsTheClickedColumn) {
    site.install.addDestination("001", 2, "Sucursal Sur", "003");
    MainWindow window(
        StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
    start(window);
    window.editDestinations();
    for (DatasetGrid* grid : {window.controls().editorGrid, window.controls().destinationsGrid}) {
        // First a cell in row 1, column 2, then one in row 0, column 1, so each click changes both
        // row and column.
        for (const auto& [row, column] : {std::pair{1, 2}, std::pair{0, 1}}) {
            const QModelIndex target = grid->model()->index(row, column);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(target).center());
            // Lets the grid finish handling the click before the current row is checked.
            QCoreApplication::processEvents();
            EXPECT_EQ(window.destinationRows().currentRow(), row) << grid->objectName().toStdString();
            EXPECT_EQ(grid->currentIndex(), target) << grid->objectName().toStdString();
        }
    }
}

// Salir asks only while the list has unsaved changes.
TEST_F(MainWindowTest, SalirAsksFirstOnlyWhileTheListHasUnsavedChanges) {
    MainWindow window;
    connectByHand(window);
    window.show();
    window.editDestinations();
    DatasetTableModel& rows = window.destinationRows();
    rows.setData(rows.index(0, 1), QStringLiteral("Sin grabar"));
    // Declining the question keeps the window open; the question names the unsaved list.
    desktop.setNextConfirm(false);
    window.controls().quitButton->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(
        desktop.texts(Kind::Confirm),
        QStringList{QStringLiteral("La lista de compañías tiene cambios sin grabar. ¿Desea salir de todos "
                                   "modos?")});

    // After saving there is nothing to ask about: Salir closes at once and no second question is
    // added.
    window.controls().saveDestinationsButton->click();
    window.controls().quitButton->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(desktop.texts(Kind::Confirm).size(), 1);
}

// Configurar before a connect is refused with a message and leaves the editor closed.
TEST_F(MainWindowTest, ConfigurarBeforeConectarIsRefusedAndTheEditorAlwaysCloses) {
    MainWindow window;
    window.show();
    window.controls().editDestinationsButton->click();
    EXPECT_FALSE(window.controls().editorPanel->isVisible());
    const QStringList messages = desktop.texts(Kind::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(),
              QStringLiteral("Debe conectarse a la compañía origen (botón \"Conectar\") antes "
                             "de configurar la lista de compañías."));

    // Shown by program over a closed list, the panel still closes with its "Salir".
    window.controls().editorPanel->show();
    window.controls().discardDestinationsButton->click();
    EXPECT_FALSE(window.controls().editorPanel->isVisible());
    EXPECT_EQ(desktop.texts(Kind::Message).size(), 1);
}

// Connecting a second company replaces the grid's rows with that company's own destination list.
TEST_F(MainWindowTest, ASecondConectarShowsTheOtherCompanysDestinations) {
    // Company 002 gets one destination of its own, named "Casa matriz", to tell its list apart
    // from 001's.
    site.install.addDestination("002", 5, "Casa matriz", "001");
    MainWindow window;
    window.show();
    connectByHand(window);
    ASSERT_EQ(window.destinationRows().rowCount(), 1);
    EXPECT_EQ(window.destinationRows().index(0, 1).data().toString(), QStringLiteral("Sucursal Norte"));

    // Picks the second company, emits activated as an operator's pick would, then connects it.
    window.controls().companySelector->setCurrentIndex(1);
    emit window.controls().companySelector->activated(1);
    window.controls().connectOriginButton->click();
    ASSERT_EQ(window.destinationRows().rowCount(), 1);
    EXPECT_EQ(window.controls().destinationsGrid->model()->index(0, 1).data().toString(),
              QStringLiteral("Casa matriz"));
    EXPECT_TRUE(desktop.calls().empty());
}

// Leaving a new row with only its name typed makes the post fail; the failure comes through the
// error capture.
TEST_F(MainWindowTest, ARequiredFieldLeftEmptyIsReportedByTheErrorCaptureAndTheRowStays) {
    MainWindow window;
    window.show();
    connectByHand(window);
    DatasetTableModel& rows = window.destinationRows();
    window.editDestinations();
    rows.insertRow();
    const int inserted = rows.currentRow();
    rows.setData(rows.index(inserted, 1), QStringLiteral("Sin código"));
    rows.moveTo(inserted == 0 ? 1 : 0);
    // The post was refused: the capture's box, no further message, and the new row is still being typed.
    EXPECT_EQ(desktop.texts(Kind::Error),
              QStringList{QStringLiteral("Los campos RPPR_ID, RPPR_COD,  son obligatorios.")});
    EXPECT_TRUE(desktop.texts(Kind::Message).isEmpty());
    EXPECT_EQ(rows.currentRow(), inserted);
    EXPECT_EQ(window.session().destinationList().state(), DatasetState::Insert);
}

TEST_F(MainWindowTest, TheFindDialogOverTheDestinationGridMovesToTheRowFound) {
    MainWindow window;
    connectByHand(window);
    // Adds a row straight through the dataset, so the grid learns of it only through the model.
    window.session().destinationList().insert();
    window.session().destinationList().fieldByName("RPPR_ID").setAsInteger(9);
    window.session().destinationList().fieldByName("RPPR_NOMBRE").setAsString("Sucursal Oeste");
    window.session().destinationList().fieldByName("RPPR_COD").setAsString("009");
    window.session().destinationList().post();
    window.session().destinationList().first();
    // Lets the grid catch up with the dataset before the name column is made current for the
    // search.
    QCoreApplication::processEvents();
    window.controls().destinationsGrid->setCurrentIndex(
        window.controls().destinationsGrid->datasetModel().index(0, 1));

    bool ran = false;
    // Runs while the find dialog's own loop is turning inside the emit below; if no dialog is
    // shown then, ran stays false.
    QTimer::singleShot(0, [&] {
        FindDialog* dialog = FindDialog::existing();
        if (!dialog || !dialog->isVisible())
            return;
        ran = true;
        // Searches "oeste", lower case, which is expected to find "Sucursal Oeste".
        dialog->findWhat->setEditText(QStringLiteral("oeste"));
        EXPECT_TRUE(dialog->findNext(false));
        dialog->closeButton->click();
    });
    emit window.controls().destinationsGrid->findRequested(); // what Ctrl+F in the grid sends
    EXPECT_TRUE(ran) << "the find dialog opens over the grid";
    QCoreApplication::processEvents();
    // Closing the dialog leaves the list positioned on the row found.
    EXPECT_EQ(window.session().destinationList().fieldByName("RPPR_NOMBRE").AsString(), "Sucursal Oeste");
}

TEST_F(MainWindowTest, PendientesBeforeConectarAsksToConnectFirstLikeEnviar) {
    // The unattended start could not connect the origin: there is no database to list events from.
    MainWindow window(StartArguments::fromCommandLine(site.arguments(QStringLiteral("005"), {})));
    start(window);
    ASSERT_FALSE(window.session().origin().isOpen());
    // Drops the connect failure's message so only the Pendientes answer is checked.
    desktop.clearCalls();
    int opened = 0;
    QTimer poll;
    // Counts any pending-events window that opens; none may open without a connected origin.
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (auto* pending = qobject_cast<PendingEventsWindow*>(QApplication::activeModalWidget())) {
            ++opened;
            pending->close();
        }
    });
    poll.start(10);
    QTest::mouseClick(window.controls().pendingButton, Qt::LeftButton);
    poll.stop();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(desktop.texts(Kind::Message),
              QStringList{QStringLiteral("Debe conectarse a la compañía origen (botón \"Conectar\") antes de "
                                         "abrir los eventos pendientes.")});
}

// The window icon must offer every size from 16 to 256 pixels listed here.
TEST_F(MainWindowTest, TheWindowsCarryTheProgramIconInEveryPackagedSize) {
    MainWindow window;
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

} // namespace
} // namespace envio
