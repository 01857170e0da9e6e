#pragma once

#include "app/StartArguments.h"
#include "replication/CompanyList.h"
#include "replication/DestinationList.h"
#include "replication/ReplicationSession.h"
#include "replication/SendRun.h"
#include "ui/CloseRequestWatch.h"
#include "ui/MainWindowLayout.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace envio {

class DatasetTableModel;
class LoginWindow;
class DestinationVerifier;
class RunProgressView;

// The main window "Envío de información": the origin company, "Conectar", the destination list and its
// editor, and the send runs started by "Enviar" and by the 60-second timer. A run goes on threads of its own
// while the window keeps answering; nothing acts under it: a second "Enviar" is ignored, the actions that
// would change the origin connection or the destination list are refused with a message, and closing the
// window waits for the run to end.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    using Controls = MainWindowControls;

    explicit MainWindow(StartArguments arguments = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    const Controls& controls() const { return controls_; }

    ReplicationSession& session() { return session_; }
    DestinationList& destinations() { return destinationList_; }
    // The login window, from the first activation until it is discarded after an accepted login.
    LoginWindow* loginWindow() const { return login_.get(); }
    // Whether the first activation is still to come.
    bool firstActivationPending() const { return firstActivation_; }

    // The destination list as both grids show it.
    DatasetTableModel& destinationRows() { return *destinations_; }

    // The server field: a new text loads the company list.
    void showServer(const QString& text);
    // The origin company selector's key, set by program.
    void setCompanyKey(std::optional<std::string> key);
    // Ticks or unticks "No reintentar errores".
    void setNoRetryErrors(bool noRetry);

    // The operations behind the controls. Each raises its failure to the caller; the controls hand it to the
    // application-wide failure handler.
    void runFirstActivation();  // the login, or the unattended start
    void loadCompanies();       // the company list of the server logged into
    void connectOrigin();       // "Conectar"
    void editDestinations();    // "Configurar": the destination list editor
    void saveDestinations();    // "Grabar"
    void discardDestinations(); // "Salir" of the editor panel
    void sendNow();             // "Enviar"
    void sendOnTimer();         // a tick of the send timer
    RunOutcome send();          // one send run, whatever started it
    void showPendingEvents();   // "Pendientes": the pending-events window
    void verifyCurrent();       // "Verificar": the destination of the current row against the origin
    void verifyAll();           // "Verificar todas"
    void quit();                // "Salir"

    // The text the origin company selector shows; a run refuses to start while it is empty.
    QString originCompanyText() const;
    bool noRetryErrors() const;
    // How many destinations a run serves at once; 0 (the default) takes the settings file's.
    void setLanes(int lanes) { lanes_ = lanes; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void wire();
    void fillCompanySelector();
    // True when no send run is in progress; otherwise tells the operator that `action` must wait.
    bool idleFor(const char* action, bool pluralObject = false);
    void afterRun();
    // Whether the destination list holds changes "Grabar" has not written, a row being typed included.
    bool destinationsUnsaved();
    // True when the destination list has no unsaved changes, or the operator chooses to drop them.
    bool mayLeaveUnsavedDestinations();
    void scheduleFirstActivation();
    RunOutcome runOnThreads(RunPlan plan);
    void setProgressVisible(bool visible);
    void setTimerEnabled(bool enabled);
    // The controls that do nothing while a run is in progress look disabled meanwhile.
    void setBusy(bool busy);
    // Shows the destination list editor in place of the list, or the list again.
    void showEditor(bool shown);
    void showPending();

    Controls controls_{};
    ReplicationSession session_;
    CompanyList companies_{session_.companies()};
    DestinationList destinationList_{session_};
    StartArguments arguments_;
    std::unique_ptr<DatasetTableModel> destinations_;
    std::unique_ptr<LoginWindow> login_;
    bool firstActivation_ = true;
    bool firstActivationScheduled_ = false;
    bool closePending_ = false;
    int lanes_ = 0;
    std::unique_ptr<RunProgressView> progressView_;
    std::unique_ptr<DestinationVerifier> verifier_;
    QTimer* statusTick_ = nullptr; // counts down to the next timed run
    QTimer* heldRun_ = nullptr;    // active while a timed run waits for a modal window to close
    // A close asked for while a box of the run blocks the window still closes it when the run is over.
    CloseRequestWatch closeWatch_{*this, [this] {
                                      if (session_.sendInProgress())
                                          closePending_ = true;
                                  }};
};

} // namespace envio
