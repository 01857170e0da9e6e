#pragma once

#include "replication/RunObserver.h"
#include "ui/WindowRunObserver.h"

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace envio {

// What the progress panel shows of the run in progress: in its caption the destinations being served, from
// the moment their databases are tried, an entry the list's editor has not saved marked as such, and for a
// server that keeps silent how long it has been waited for; in its bar the events started of those read.
class RunProgressView {
public:
    RunProgressView(QLabel& caption, QProgressBar& bar, QLineEdit& eventSummary)
        : caption_(caption), bar_(bar), eventSummary_(eventSummary) {}

    // A run begins: nothing served or read yet.
    void reset();
    // The run's reports this view shows (the others are left empty).
    WindowRunObserver::Show reports();
    // Shows the caption anew, with the seconds waited up to now.
    void showCaption();

private:
    // How the caption names a destination.
    static QString shownName(const DestinationSummary& d);

    QLabel& caption_;
    QProgressBar& bar_;
    QLineEdit& eventSummary_;
    std::vector<DestinationSummary> inFlight_;
    int read_ = 0;
    int started_ = 0;
};

} // namespace envio
