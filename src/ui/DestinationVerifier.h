#pragma once

#include "replication/DriftReport.h"
#include "replication/VerifyRun.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QWidget;

namespace envio {

class ReplicationSession;
class RunStatusBar;

// "Verificar" of the main window: checks destinations off the window's thread while the window goes on
// answering, shows the progress in the window's progress panel, then the findings in their window, from
// which a repair runs the same way (under the run lock, as a send run). The status bar keeps when each
// destination was last checked and how it stood.
class DestinationVerifier {
public:
    // What it uses of the main window.
    struct Window {
        QWidget& window;
        ReplicationSession& session;
        QFrame& progressPanel;
        QLabel& progressCaption;
        QProgressBar& progressBar;
        RunStatusBar& statusBar;
        std::function<void(bool)> setBusy; // the controls that cannot act during a run, disabled or not
    };
    explicit DestinationVerifier(Window window) : w_(std::move(window)) {}

    // Checks the destination with the company code `code` (every destination of the list without one), then
    // shows the findings window.
    void verify(const std::optional<std::string>& code);
    // The findings window over what the last checks found of each destination.
    void showLastFindings();

private:
    std::vector<DestinationDrift> runOffThread(const VerifyOptions& options, const QString& action);
    std::vector<DestinationDrift> repair(const std::vector<std::string>& codes, bool deleteExtra);
    void remember(const std::vector<DestinationDrift>& found);

    Window w_;
    std::map<std::string, DestinationDrift> last_; // by company code, in the order of the codes
};

} // namespace envio
