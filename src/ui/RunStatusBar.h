#pragma once

#include "replication/DriftReport.h"
#include "replication/PendingFigures.h"
#include "replication/RunObserver.h"

#include <QStatusBar>
#include <chrono>
#include <optional>
#include <vector>

class QLabel;

namespace envio {

class LastRunWindow;

// The main window's status bar: the origin company "Enviar" sends from, the events still pending, when the
// timer starts the next run, and what the last run did for each destination (the first of them on hover, all
// of them in the window "Último envío" a click opens). It never beeps or opens a box.
class RunStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit RunStatusBar(QWidget* parent = nullptr);

    // The company "Conectar" connected the origin to; nothing before the first connect.
    void setOrigin(const QString& code, const QString& name);
    // The events the next run would send to the destination list, and those every run passes over; nothing
    // when they could not be counted. `noRetry`: counted without the events that carry a failure.
    void setPending(const std::optional<PendingFigures>& figures, bool noRetry);
    // How long until the timer starts the next run; nothing while it is off.
    void setNextRun(std::optional<std::chrono::seconds> in);
    // The next timed run waits for a modal window to close.
    void holdNextRun();
    // What the last run did, destination by destination.
    void setLastRun(const std::vector<DestinationSummary>& destinations);
    // What the last checks found of each destination: when, and whether it held the origin's rows.
    void setVerified(const std::vector<DestinationDrift>& destinations);
    // A passing note (a close asked for during a run, say).
    void notice(const QString& text);

    QString lastRunText() const;
    // The window "Último envío" over every destination of the last run; nothing before a run.
    void showLastRun();
    LastRunWindow* lastRunWindow() const { return lastRunWindow_; }

signals:
    // A click on what the last checks found.
    void verifiedClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elideLastRun();

    QLabel* origin_;
    QLabel* pending_;
    QLabel* nextRun_;
    QLabel* lastRunLabel_;
    QLabel* verified_;
    QString lastRunLine_;
    std::vector<DestinationSummary> lastRun_;
    LastRunWindow* lastRunWindow_ = nullptr;
    static constexpr std::size_t kTipLines = 12; // destinations the tooltip lists
};

} // namespace envio
