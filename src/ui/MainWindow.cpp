#include "ui/MainWindow.h"

#include "app/Dialogs.h"
#include "app/InstallDirectory.h"
#include "app/RunLock.h"
#include "app/StopRequest.h"
#include "base/AnsiCodec.h"
#include "replication/OperatorTexts.h"
#include "replication/PendingFigures.h"
#include "ui/Application.h"
#include "ui/CompanySelector.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetTableModel.h"
#include "ui/DestinationVerifier.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindowLayout.h"
#include "ui/PendingEventsWindow.h"
#include "ui/Pictures.h"
#include "ui/RunProgressView.h"
#include "ui/RunStatusBar.h"
#include "ui/WindowRunObserver.h"
#include "unattended/UnattendedSequence.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <thread>

namespace envio {

namespace {

std::vector<DatasetColumn> destinationColumns() {
    return {{"RPPR_ID", QStringLiteral("Id")},
            {"RPPR_NOMBRE", QStringLiteral("Nombre")},
            {"RPPR_SERVIDOR", QStringLiteral("Servidor")},
            {"RPPR_COD", QStringLiteral("CodCia")}};
}

// Connects a control's signal to an operation of the window; the operation's failure goes to the
// application-wide handler.
template <typename Sender, typename Signal>
void onSignal(MainWindow* window, Sender* sender, Signal signal, void (MainWindow::*operation)()) {
    QObject::connect(sender, signal, window,
                     [window, operation] { guarded([window, operation] { (window->*operation)(); }); });
}

} // namespace

namespace {

// The unattended start through the window's own operations, as the operator would perform them.
class WindowSteps : public UnattendedSteps {
public:
    WindowSteps(MainWindow& window, LoginWindow& login) : window_(window), login_(login) {}

    void logIn(const std::string& server, const std::string& user, const std::string& password) override {
        login_.fillIn(fromAnsi(server), fromAnsi(user), fromAnsi(password));
        login_.logIn();
    }
    void showServer() override { window_.showServer(fromAnsi(window_.session().loginState().server)); }
    void chooseCompany(const std::string& code) override { window_.setCompanyKey(code); }
    void tickNoRetry() override { window_.setNoRetryErrors(true); }
    void connectOrigin() override { window_.connectOrigin(); }
    RunOutcome send() override {
        const RunOutcome outcome = window_.send();
        if (outcome == RunOutcome::Busy)
            dialogs().message(runInProgressText());
        return outcome;
    }

private:
    MainWindow& window_;
    LoginWindow& login_;
};

} // namespace

MainWindow::MainWindow(StartArguments arguments, QWidget* parent)
    : QWidget(parent), arguments_(std::move(arguments)),
      destinations_(std::make_unique<DatasetTableModel>(session_.destinationList(), destinationColumns())) {
    // The operator's row is found again by its Id and company code when the list is shown anew.
    destinations_->keepRowBy({"RPPR_ID", "RPPR_COD"});
    // The error capture was bound to the providers and staged datasets when they were made; what nobody
    // handles goes to the application-wide handler from now on.
    setFailureHandler(&Application::showUnhandledFailure);
    // A row of the destination list the database refuses is told with the beep and the error box.
    session_.errorCapture().setListener([](const CapturedFailure& failure) {
        dialogs().beep();
        dialogs().error(fromAnsi(failure.boxText));
    });
    buildWindow();
    wire();
    firstActivation_ = true;
}

MainWindow::~MainWindow() {
    controls_.sendTimer->stop();
    heldRun_->stop();
    // The login window and the grids use the database objects and the rows model; they go first.
    login_.reset();
    const QObjectList children = this->children();
    for (QObject* child : children)
        if (child->isWidgetType())
            delete child;
    destinations_.reset();
}

void MainWindow::buildWindow() {
    setWindowTitle(QStringLiteral("Envío de información"));
    setWindowIcon(programIcon());
    resize(640, 460);
    controls_ = buildMainWindowControls(*this, *destinations_);
    progressView_ = std::make_unique<RunProgressView>(*controls_.progressCaption, *controls_.progressBar,
                                                      *controls_.eventSummary);
    verifier_ = std::make_unique<DestinationVerifier>(DestinationVerifier::Window{
        *this, session_, *controls_.progressPanel, *controls_.progressCaption, *controls_.progressBar,
        *controls_.statusBar, [this](bool busy) { setBusy(busy); }});
    // A timed run held by a modal window looks again four times a second whether the window has closed.
    heldRun_ = new QTimer(this);
    heldRun_->setInterval(250);
    connect(heldRun_, &QTimer::timeout, this, [this] {
        if (!QApplication::activeModalWidget())
            guarded([this] { sendOnTimer(); });
    });
    statusTick_ = new QTimer(this);
    statusTick_->setInterval(1000);
    connect(statusTick_, &QTimer::timeout, this, [this] {
        const QTimer* timer = controls_.sendTimer;
        if (heldRun_->isActive())
            controls_.statusBar->holdNextRun();
        else
            controls_.statusBar->setNextRun(
                timer->isActive() ? std::optional<std::chrono::seconds>((timer->remainingTime() + 999) / 1000)
                                  : std::nullopt);
    });
    statusTick_->start();
}

void MainWindow::wire() {
    const Controls& c = controls_;
    // The editor says while the list holds changes that "Grabar" has not written.
    const auto showUnsaved = [this] { controls_.unsavedNote->setVisible(destinationsUnsaved()); };
    connect(destinations_.get(), &QAbstractItemModel::modelReset, this, showUnsaved);
    connect(destinations_.get(), &QAbstractItemModel::dataChanged, this, showUnsaved);

    onSignal(this, c.connectOriginButton, &QPushButton::clicked, &MainWindow::connectOrigin);
    onSignal(this, c.editDestinationsButton, &QPushButton::clicked, &MainWindow::editDestinations);
    onSignal(this, c.saveDestinationsButton, &QPushButton::clicked, &MainWindow::saveDestinations);
    onSignal(this, c.discardDestinationsButton, &QPushButton::clicked, &MainWindow::discardDestinations);
    onSignal(this, c.sendButton, &QToolButton::clicked, &MainWindow::sendNow);
    onSignal(this, c.quitButton, &QToolButton::clicked, &MainWindow::quit);
    onSignal(this, c.pendingButton, &QToolButton::clicked, &MainWindow::showPendingEvents);
    onSignal(this, c.verifyButton, &QPushButton::clicked, &MainWindow::verifyCurrent);
    onSignal(this, c.verifyAllButton, &QPushButton::clicked, &MainWindow::verifyAll);
    connect(c.statusBar, &RunStatusBar::verifiedClicked, this,
            [this] { guarded([this] { verifier_->showLastFindings(); }); });
    onSignal(this, c.sendTimer, &QTimer::timeout, &MainWindow::sendOnTimer);

    connect(c.companySelector, &CompanySelector::keyChosen, this,
            [this](const QString& code) { destinationList_.setCompanyKey(toAnsi(code)); });
    // The count follows the box: with it ticked, events that carry a failure are not sent.
    connect(c.noRetryBox, &QCheckBox::toggled, this, [this] {
        if (!session_.sendInProgress())
            showPending();
    });
}

// ---- start-up ---------------------------------------------------------------------------------------------

void MainWindow::scheduleFirstActivation() {
    if (!firstActivation_ || firstActivationScheduled_)
        return;
    firstActivationScheduled_ = true;
    // Taken up by the message loop once the window is on the screen, outside the event that announced it.
    QTimer::singleShot(0, this, [this] { guarded([this] { runFirstActivation(); }); });
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleFirstActivation();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        scheduleFirstActivation();
    return QWidget::event(event);
}

void MainWindow::runFirstActivation() {
    if (!firstActivation_)
        return;
    firstActivation_ = false;
    login_ = std::make_unique<LoginWindow>(session_.general(), session_.loginState(), this);
    if (arguments_.unattended()) {
        WindowSteps steps(*this, *login_);
        runUnattendedSequence(steps, arguments_);
        return;
    }
    if (login_->exec() == QDialog::Accepted) {
        // The login window is discarded once it has closed.
        login_.release()->deleteLater();
        showServer(fromAnsi(session_.loginState().server));
        // The operator goes on by choosing the origin company.
        controls_.companySelector->setFocus(Qt::OtherFocusReason);
    } else {
        endProcess();
    }
}

// ---- company list and "Conectar" ------------------------------------------------------------------------

void MainWindow::showServer(const QString& text) {
    if (controls_.serverField->text() == text)
        return;
    controls_.serverField->setText(text);
    loadCompanies();
}

void MainWindow::loadCompanies() {
    companies_.load();
    fillCompanySelector();
}

void MainWindow::fillCompanySelector() {
    std::vector<CompanySelector::Company> rows;
    for (const CompanyList::Company& c : companies_.rows())
        rows.push_back({fromAnsi(c.code), fromAnsi(c.name)});
    controls_.companySelector->setCompanies(rows);
    const auto& key = destinationList_.companyKey();
    controls_.companySelector->showKey(key ? std::optional<QString>(fromAnsi(*key)) : std::nullopt);
}

void MainWindow::setNoRetryErrors(bool noRetry) {
    controls_.noRetryBox->setChecked(noRetry);
}

void MainWindow::setCompanyKey(std::optional<std::string> key) {
    controls_.companySelector->showKey(key ? std::optional<QString>(fromAnsi(*key)) : std::nullopt);
    destinationList_.setCompanyKey(std::move(key));
}

bool MainWindow::idleFor(const char* action, bool pluralObject) {
    if (!session_.sendInProgress())
        return true;
    dialogs().message(fromAnsi(busyText(ansi(action).c_str(), pluralObject)));
    return false;
}

void MainWindow::connectOrigin() {
    if (!idleFor("conectar"))
        return;
    const auto reload = qScopeGuard([this] { destinations_->reload(); });
    destinationList_.connectOrigin();
    const std::string& code = *destinationList_.companyKey();
    controls_.statusBar->setOrigin(fromAnsi(code), fromAnsi(companies_.nameOf(code)));
    showPending();
}

void MainWindow::showPending() {
    controls_.statusBar->setPending(pendingForNextRun(session_, noRetryErrors()), noRetryErrors());
}

// ---- destination list editor -----------------------------------------------------------------------------

void MainWindow::editDestinations() {
    // The editor works on the list read by "Conectar"; before that there is nothing to edit.
    if (!session_.destinationList().isOpen()) {
        dialogs().message(fromAnsi(notConnectedText("configurar la lista de compañías")));
        return;
    }
    showEditor(true);
    controls_.editorGrid->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showEditor(bool shown) {
    // What the panel covers is taken away meanwhile: nothing hidden under it may take the focus, and a key
    // that reached the list under it would move the row the editor is on.
    controls_.editorPanel->setVisible(shown);
    controls_.listArea->setVisible(!shown);
    if (shown) {
        controls_.editorPanel->raise();
        if (controls_.progressPanel->isVisible())
            controls_.progressPanel->raise();
    } else {
        controls_.editDestinationsButton->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::saveDestinations() {
    if (!idleFor("grabar la lista de compañías"))
        return;
    const auto reload = qScopeGuard([this] { destinations_->reload(); });
    // The row the operator is on, one still being typed too, stays the current row once it is written.
    destinations_->settleCurrentRow();
    if (const std::optional<std::string> refused = destinationList_.save()) {
        // The editor stays open on the refused row, with the changes still staged.
        destinations_->keepCurrentRow();
        destinations_->reload();
        dialogs().message(fromAnsi(*refused));
        controls_.editorGrid->setFocus(Qt::OtherFocusReason);
        return;
    }
    showEditor(false);
}

void MainWindow::discardDestinations() {
    if (!idleFor("descartar los cambios de la lista de compañías", true))
        return;
    const auto reload = qScopeGuard([this] { destinations_->reload(); });
    // The panel always closes: with the list closed there is nothing to discard.
    if (session_.destinationList().isOpen())
        destinationList_.discard();
    showEditor(false);
}

// ---- send runs -------------------------------------------------------------------------------------------

void MainWindow::sendNow() {
    // Another process sending from the same installation directory is told to the operator who pressed.
    if (send() == RunOutcome::Busy)
        dialogs().message(runInProgressText());
}

void MainWindow::sendOnTimer() {
    // A timed run waits while a modal window (the pending events, a box, a dialog) is open: its boxes would
    // open over that window and take the operator's next click. It starts once the window has closed.
    if (QApplication::activeModalWidget()) {
        setTimerEnabled(false);
        heldRun_->start();
        controls_.statusBar->holdNextRun();
        return;
    }
    // A tick that finds another process sending is skipped quietly; the timer tries again.
    send();
}

RunOutcome MainWindow::send() {
    // A click or a tick that arrives while a run is in progress is ignored.
    if (session_.sendInProgress())
        return RunOutcome::Ignored;
    heldRun_->stop();
    const auto after = qScopeGuard([this] { afterRun(); });
    // One run per installation directory across processes; the timer keeps going, so a timed run tries again.
    const RunLock lock;
    if (lock.state() == RunLock::State::Failed) {
        // Never unguarded; the timer stays off as after a failed run, until "Enviar" is pressed again.
        setTimerEnabled(false);
        dialogs().message(lock.failureText());
        return RunOutcome::Refused;
    }
    if (!lock.taken())
        return RunOutcome::Busy;
    setTimerEnabled(false);
    if (const std::optional<std::string> refusal = runRefusal(session_, originCompanyText())) {
        dialogs().message(fromAnsi(*refusal));
        return RunOutcome::Refused;
    }
    session_.setSendInProgress(true);
    setBusy(true);
    const auto idle = qScopeGuard([this] {
        session_.setSendInProgress(false);
        setBusy(false);
    });
    setProgressVisible(true);
    const RunOutcome outcome = runOnThreads(planRun(session_, noRetryErrors(), lanes_));
    // An abandoned run leaves the panel up and the timer off.
    setProgressVisible(false);
    if (outcome == RunOutcome::Completed)
        setTimerEnabled(true);
    return outcome;
}

// The run goes on threads of its own; this thread keeps answering the window meanwhile, and shows what the
// run reports as it comes.
RunOutcome MainWindow::runOnThreads(RunPlan plan) {
    progressView_->reset();
    QEventLoop loop;
    WindowRunObserver::Show show = progressView_->reports();
    show.refusal = [](const std::string& boxText) {
        dialogs().beep();
        dialogs().error(fromAnsi(boxText));
    };
    show.directoryMissing = [] { diraplicacion(); };
    std::vector<DestinationSummary> done;
    show.destinationDone = [&done, shown = std::move(show.destinationDone)](const DestinationSummary& d) {
        done.push_back(d);
        shown(d);
    };
    // The status bar tells what the run did, however it ended.
    const auto report = qScopeGuard([this, &done] {
        controls_.statusBar->setLastRun(done);
        showPending();
    });
    WindowRunObserver observer(*this, std::move(show));

    // A destination waiting on a silent link says so in the caption, and for how long.
    QTimer waits;
    waits.setInterval(1000);
    connect(&waits, &QTimer::timeout, this, [this] { progressView_->showCaption(); });
    waits.start();

    RunOutcome outcome = RunOutcome::Completed;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            outcome = SendRun(std::move(plan), observer).run();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Left early only when the process is ending: nothing waits for this thread any more.
    observer.close();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return outcome;
}

void MainWindow::afterRun() {
    // The run worked from a copy of the destination list: the grids, and what the operator typed in them
    // meanwhile, stay as they are.
    if (stop::requested()) {
        endProcess();
        return;
    }
    // The note of a close asked for during the run has served: the window closes now, or asks first.
    controls_.statusBar->clearMessage();
    if (closePending_) {
        closePending_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void MainWindow::showPendingEvents() {
    if (!idleFor("abrir los eventos pendientes", true))
        return;
    // The list is read over the origin connection: before "Conectar" there is none to read it over.
    if (!session_.origin().isOpen()) {
        dialogs().message(fromAnsi(notConnectedText("abrir los eventos pendientes")));
        return;
    }
    // A new window for every click, shown modally over this one.
    PendingEventsWindow pending(session_, this);
    pending.exec();
}

void MainWindow::verifyCurrent() {
    StagedDataset& list = session_.destinationList();
    if (!list.isOpen() || list.isEmpty()) {
        verifier_->verify(std::nullopt);
        return;
    }
    verifier_->verify(list.fieldByName("RPPR_COD").AsString());
}

void MainWindow::verifyAll() {
    verifier_->verify(std::nullopt);
}

void MainWindow::quit() {
    close();
}

bool MainWindow::destinationsUnsaved() {
    const StagedDataset& list = session_.destinationList();
    return list.isOpen() && (list.changeCount() > 0 || list.state() != DatasetState::Browse);
}

bool MainWindow::mayLeaveUnsavedDestinations() {
    // Rows typed in the editor and not yet saved are not dropped without asking, however the window closes.
    return !destinationsUnsaved() ||
           dialogs().ask(
               QStringLiteral("La lista de compañías tiene cambios sin grabar. ¿Desea salir de todos "
                              "modos?"));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (session_.sendInProgress()) {
        // The run is using this window's database objects: the window closes as soon as the run is over.
        closePending_ = true;
        controls_.statusBar->notice(QStringLiteral("El programa terminará cuando termine el envío."));
        event->ignore();
        return;
    }
    if (!mayLeaveUnsavedDestinations()) {
        event->ignore();
        return;
    }
    controls_.sendTimer->stop();
    heldRun_->stop();
    QWidget::closeEvent(event);
}

// ---- what a send run shows ------------------------------------------------------------------------------

QString MainWindow::originCompanyText() const {
    return fromAnsi(companies_.nameOf(destinationList_.companyKey()));
}

bool MainWindow::noRetryErrors() const {
    return controls_.noRetryBox->isChecked();
}

void MainWindow::setProgressVisible(bool visible) {
    controls_.progressPanel->setVisible(visible);
    if (visible) {
        controls_.progressPanel->raise();
        if (QLayout* layout = controls_.progressPanel->parentWidget()->layout())
            layout->activate();
    }
}

void MainWindow::setBusy(bool busy) {
    // "No reintentar errores" was read when the run started.
    for (QWidget* control : std::initializer_list<QWidget*>{
             controls_.sendButton, controls_.connectOriginButton, controls_.pendingButton,
             controls_.saveDestinationsButton, controls_.discardDestinationsButton, controls_.noRetryBox,
             controls_.verifyButton, controls_.verifyAllButton})
        control->setEnabled(!busy);
}

void MainWindow::setTimerEnabled(bool enabled) {
    if (enabled)
        controls_.sendTimer->start();
    else
        controls_.sendTimer->stop();
}

} // namespace envio
