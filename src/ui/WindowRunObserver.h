#pragma once

#include "replication/RunObserver.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace envio {

// What the operator sees of a send run while it goes on: the reports of the run's threads are carried over to
// the window's thread, where `show` runs them in the order they came. A refusal is told with the beep and the
// error box; the destination that met it waits for the box to be answered, the others go on.
class WindowRunObserver : public RunObserver {
public:
    // What the window does with a report, on its own thread.
    struct Show {
        std::function<void(const DestinationSummary&)> destinationConnecting;
        std::function<void(const DestinationSummary&)> eventsRead;
        std::function<void(const DestinationSummary&, const std::string& summary)> eventStarted;
        std::function<void(const DestinationSummary&)> destinationDone;
        std::function<void(const std::string& boxText)> refusal; // the beep and the box
        std::function<void()> directoryMissing;                  // the message of a missing directory
    };

    WindowRunObserver(QObject& window, Show show) : window_(window), show_(std::move(show)) {}

    // From now on no report waits for the window (it no longer looks): the run is over, or the process ends.
    void close();

    void destinationConnecting(const DestinationSummary& d) override;
    void eventsRead(const DestinationSummary& d) override;
    void eventStarted(const DestinationSummary& d, const std::string& summary) override;
    void eventRefused(const DestinationSummary& d, const std::string& message,
                      const std::string& boxText) override;
    void destinationDone(const DestinationSummary& d) override;
    void journalDirectoryMissing() override;

private:
    void post(std::function<void()> task);
    // Runs `task` on the window's thread and waits until it has run, or until close().
    void call(std::function<void()> task);

    QObject& window_;
    Show show_;
    std::mutex lock_;
    std::condition_variable answered_;
    bool closed_ = false;
};

} // namespace envio
