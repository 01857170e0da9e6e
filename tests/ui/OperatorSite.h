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

// Shows the window and lets its first activation run to its end.
void startWindow(MainWindow& window);
// Logs in and connects as the operator would, without the modal login window.
void connectByHand(MainWindow& window, const OperatorSite& site, const std::string& company = "001");

} // namespace test
} // namespace envio
