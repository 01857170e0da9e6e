/*
 * Runs destination checks and repairs on a worker thread while the calling thread spins a local
 * event loop, so the window keeps answering and the progress panel shows what the worker reports.
 * The observer hands each report to the window's thread as a queued call; refused rows are
 * gathered under a mutex and shown in one error dialog once the worker has ended. verify marks the
 * session busy, runs the check, then opens the findings window, whose repair callback goes through
 * repair and so first takes the run lock. Every result is merged into last_ by trimmed company
 * code, and the status bar gets the whole set.
 */
#include "ui/DestinationVerifier.h"

#include "app/Dialogs.h"
#include "app/RunLock.h"
#include "base/AnsiCodec.h"
#include "replication/OperatorTexts.h"
#include "replication/ReplicationSession.h"
#include "replication/SendRun.h"
#include "ui/RunStatusBar.h"
#include "ui/VerifyWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QProgressBar>
#include <QScopeGuard>
#include <QWidget>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

namespace envio {

namespace {

// What a check or a repair reports, carried over to the window's thread.
class WindowVerifyObserver : public VerifyObserver {
public:
    WindowVerifyObserver(QWidget& window, QLabel& caption, QProgressBar& bar)
        : window_(window), caption_(caption), bar_(bar) {}

    // Called on the worker thread: the caption is built there, and the widget changes run on the
    // window's thread. Each checked destination moves the bar one step toward the range that
    // runOffThread set.
    void destinationChecked(const DestinationDrift& d) override {
        post([this, caption = findingText(d)] {
            caption_.setText(caption);
            bar_.setValue(bar_.value() + 1);
        });
    }
    // Example: done 500, total 2000, rowsPerSecond 250 gives "Reparando X: 500 de 2000 filas, 250
    // filas/s, faltan 6 s", because (2000 - 500) / 250 = 6. The seconds are truncated, and the
    // numbers use the system locale's grouping.
    void repairProgress(const DestinationSummary& d, const RepairProgress& p) override {
        const QLocale regional = QLocale::system();
        QString text = QStringLiteral("Reparando %1: %2 de %3 filas")
                           .arg(fromAnsi(d.name.empty() ? d.code : d.name))
                           .arg(regional.toString(p.done))
                           .arg(regional.toString(p.total));
        if (p.rowsPerSecond > 0) {
            text += QStringLiteral(", %1 filas/s").arg(regional.toString(std::llround(p.rowsPerSecond)));
            if (p.done < p.total)
                text +=
                    QStringLiteral(", faltan %1 s")
                        .arg(regional.toString(static_cast<long long>((p.total - p.done) / p.rowsPerSecond)));
        }
        post([this, text, done = p.done, total = p.total] {
            caption_.setText(text);
            // The counts are clamped to 1 << 30 so that a long long count fits QProgressBar's int
            // range.
            bar_.setMaximum(static_cast<int>(std::min<long long>(total, 1 << 30)));
            bar_.setValue(static_cast<int>(std::min<long long>(done, 1 << 30)));
        });
    }
    void rowRefused(const DestinationSummary& d, const std::string& table, const TableKey& key,
                    const std::string& message) override {
        // The lock guards the list while reports come in; the list is read only after the worker
        // has been joined.
        const std::lock_guard guard(lock_);
        refused.push_back(fromAnsi(d.code) + QLatin1Char(' ') + QString::fromStdString(table) +
                          QLatin1Char(' ') + fromAnsi(keyCaption(key)) + QStringLiteral(": ") +
                          fromAnsi(message));
    }

    QStringList refused; // read once the work has ended

private:
    static QString findingText(const DestinationDrift& d) {
        return QStringLiteral("Verificado ") + fromAnsi(d.code) + QLatin1Char(' ') + fromAnsi(d.name);
    }
    // The task runs on window_'s thread the next time that thread's event loop handles posted
    // events. It captures this, so it must have run before the observer is destroyed.
    void post(std::function<void()> task) {
        QMetaObject::invokeMethod(&window_, std::move(task), Qt::QueuedConnection);
    }

    QWidget& window_;
    QLabel& caption_;
    QProgressBar& bar_;
    std::mutex lock_;
};

// Trailing blanks are removed, so "A01  " and "A01" share one entry of last_.
std::string codeOf(const DestinationDrift& d) {
    return withoutTrailingBlanks(d.code);
}

} // namespace

// The check goes on a thread of its own; this thread keeps answering the window meanwhile, and shows what the
// check reports as it comes.
std::vector<DestinationDrift> DestinationVerifier::runOffThread(const VerifyOptions& options,
                                                                const QString& action) {
    RunPlan plan = planRun(w_.session, false);
    w_.progressCaption.setText(action);
    // The bar's range is the number of destinations asked for, or every destination of the plan
    // when none was asked for. It is never below 1, so the bar never has an empty range. Example:
    // no codes and a plan of 3 gives 0..3.
    w_.progressBar.setRange(0, static_cast<int>(std::max<std::size_t>(1, options.destinations.empty()
                                                                             ? plan.destinations.size()
                                                                             : options.destinations.size())));
    w_.progressBar.setValue(0);
    w_.progressPanel.show();
    // Hides the panel on every way out, a rethrown failure included.
    const auto hide = qScopeGuard([this] { w_.progressPanel.hide(); });
    WindowVerifyObserver observer(w_.window, w_.progressCaption, w_.progressBar);
    QEventLoop loop;
    std::vector<DestinationDrift> found;
    std::exception_ptr failure;
    // The worker fills locals of this frame by reference; they outlive it because it is joined
    // before the frame ends.
    std::thread worker([&] {
        try {
            found = verifyDestinations(std::move(plan), options, observer);
        } catch (...) {
            failure = std::current_exception();
        }
        // The quit is queued to the loop on this thread, so exec returns only after the worker has
        // finished.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Until the quit arrives, this runs the window's events and the observer's posted updates.
    loop.exec();
    worker.join();
    // What the worker posted to the window has run: nothing of it outlives the observer.
    QCoreApplication::sendPostedEvents(&w_.window);
    if (failure)
        std::rethrow_exception(failure);
    // Example: with 8 refused rows, the dialog lists the first 5, then "… y 3 más".
    if (!observer.refused.isEmpty()) {
        dialogs().beep();
        QStringList shown = observer.refused.mid(0, 5);
        if (observer.refused.size() > 5)
            shown << QStringLiteral("… y %1 más (errortarnelo.txt las tiene todas)")
                         .arg(observer.refused.size() - 5);
        dialogs().error((observer.refused.size() == 1
                             ? QStringLiteral("Las compañías destino rechazaron 1 fila:\n")
                             : QStringLiteral("Las compañías destino rechazaron %1 filas:\n")
                                   .arg(observer.refused.size())) +
                        shown.join(QLatin1Char('\n')));
    }
    // The findings are remembered even when some rows were refused.
    remember(found);
    return found;
}

void DestinationVerifier::verify(const std::optional<std::string>& code) {
    // A send in progress leaves the origin and the list busy, so the check is refused with a
    // message.
    if (w_.session.sendInProgress()) {
        dialogs().message(fromAnsi(busyText(ansi("verificar las compañías destino").c_str())));
        return;
    }
    // The check reads the origin and the list of "Conectar": before that there is nothing to check.
    if (!w_.session.origin().isOpen() || !w_.session.destinationList().isOpen()) {
        dialogs().message(fromAnsi(notConnectedText("verificar")));
        return;
    }
    VerifyOptions options;
    // Without a code, destinations stays empty and the whole plan is checked.
    if (code)
        options.destinations.push_back(withoutTrailingBlanks(*code));
    // Nothing may change the origin or the list under the check.
    w_.session.setSendInProgress(true);
    w_.setBusy(true);
    std::vector<DestinationDrift> found;
    {
        // Clears the busy state on return or throw, before the findings window opens; a repair
        // from that window sets it again for its own run.
        const auto idle = qScopeGuard([this] {
            w_.session.setSendInProgress(false);
            w_.setBusy(false);
        });
        found = runOffThread(options, QStringLiteral("Verificando las compañías destino..."));
    }
    VerifyWindow window(
        std::move(found),
        [this](const std::vector<std::string>& codes, bool deleteExtra) {
            return repair(codes, deleteExtra);
        },
        &w_.window);
    window.exec();
}

std::vector<DestinationDrift> DestinationVerifier::repair(const std::vector<std::string>& codes,
                                                          bool deleteExtra) {
    // A repair writes as a send run does: never beside one, in this process or another.
    const RunLock lock;
    // Without the lock, the findings window gets back the last known findings of the asked codes,
    // so it keeps showing them. Codes never checked are left out.
    if (!lock.taken()) {
        dialogs().message(lock.state() == RunLock::State::Failed ? lock.failureText() : runInProgressText());
        std::vector<DestinationDrift> unchanged;
        for (const std::string& code : codes)
            if (const auto known = last_.find(code); known != last_.end())
                unchanged.push_back(known->second);
        return unchanged;
    }
    VerifyOptions options;
    options.repair = true;
    options.deleteExtra = deleteExtra;
    options.destinations = codes;
    w_.session.setSendInProgress(true);
    w_.setBusy(true);
    const auto idle = qScopeGuard([this] {
        w_.session.setSendInProgress(false);
        w_.setBusy(false);
    });
    // A repair goes through runOffThread, so its findings are remembered like a check's.
    return runOffThread(options, QStringLiteral("Reparando las compañías destino..."));
}

// Newer findings replace older ones by code. The status bar gets every code remembered so far, in
// the map's key order.
void DestinationVerifier::remember(const std::vector<DestinationDrift>& found) {
    for (const DestinationDrift& d : found)
        last_[codeOf(d)] = d;
    std::vector<DestinationDrift> all;
    for (const auto& [code, d] : last_)
        all.push_back(d);
    w_.statusBar.setVerified(all);
}

// Does nothing until something has been checked.
void DestinationVerifier::showLastFindings() {
    if (last_.empty())
        return;
    std::vector<DestinationDrift> all;
    for (const auto& [code, d] : last_)
        all.push_back(d);
    VerifyWindow window(
        std::move(all),
        [this](const std::vector<std::string>& codes, bool deleteExtra) {
            return repair(codes, deleteExtra);
        },
        &w_.window);
    window.exec();
}

} // namespace envio
