#pragma once

#include "replication/RunObserver.h"

#include <QStatusBar>
#include <chrono>
#include <optional>
#include <vector>

class QLabel;

namespace envio {

// The main window's status bar: the origin company "Enviar" sends from, the events still pending, when the
// timer starts the next run, and what the last run did for each destination (the whole of it on hover or
// click). It never beeps or opens a box.
class RunStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit RunStatusBar(QWidget* parent = nullptr);

    // The company "Conectar" connected the origin to; nothing before the first connect.
    void setOrigin(const QString& code, const QString& name);
    // The events still pending in the origin; nothing when they could not be counted.
    void setPending(std::optional<long long> pending);
    // How long until the timer starts the next run; nothing while it is off.
    void setNextRun(std::optional<std::chrono::seconds> in);
    // The next timed run waits for a modal window to close.
    void holdNextRun();
    // What the last run did, destination by destination.
    void setLastRun(const std::vector<DestinationSummary>& destinations);
    // A passing note (a close asked for during a run, say).
    void notice(const QString& text);

    QString lastRunText() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elideLastRun();

    QLabel* origin_;
    QLabel* pending_;
    QLabel* nextRun_;
    QLabel* lastRun_;
    QString lastRunLine_;
};

} // namespace envio
