#pragma once

#include "Installation.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace envio {

class MainWindow;

namespace test {

// An installation with the origin company 001 sending to 002, one future price list to copy and two pending
// events for 002: the list's event, and one that failed before.
struct OperatorSite {
    OperatorSite();

    bool stamped(int event);
    int startLines() const;
    // The command line of an unattended start from the origin `company`.
    QStringList arguments(const QString& company, const std::optional<QString>& noRetry) const;

    Installation install;
    int listEvent = 0;
    int failedEvent = 0;
};

// A database server on 127.0.0.1 that takes connections and never answers, for as long as it lives.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // A server string that reaches it.
    std::string server() const;

private:
    int socket_ = -1;
    int port_ = 0;
};

// Sets a value of the settings file beside the installation directory ("EsperaRed", "Paralelo", ...).
void setRunSetting(const QString& name, int value);

// Shows the window and lets its first activation run to its end.
void startWindow(MainWindow& window);
// Logs in and connects as the operator would, without the modal login window.
void connectByHand(MainWindow& window, const OperatorSite& site, const std::string& company = "001");

} // namespace test
} // namespace envio
