#pragma once

#include "replication/DriftReport.h"
#include "ui/MemoryRows.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace envio {

class EventGrid;

// What a check of destinations found, for the operator: a line per destination, then per table the rows on
// each side and the keys that differ by kind, and every key that differs, in the grids of the pending-events
// window. "Reparar" repairs the destinations shown after a confirmation, and shows what the check that
// follows the repair found.
class VerifyWindow : public QDialog {
    Q_OBJECT
public:
    // Repairs the destinations with these codes (deleting the extra rows of the price tables when asked) and
    // returns what they hold afterwards.
    using Repair =
        std::function<std::vector<DestinationDrift>(const std::vector<std::string>& codes, bool deleteExtra)>;

    VerifyWindow(std::vector<DestinationDrift> found, Repair repair, QWidget* parent = nullptr);
    ~VerifyWindow() override;

    void showFindings(std::vector<DestinationDrift> found);
    const std::vector<DestinationDrift>& findings() const { return found_; }

    // "Reparar": asks, then repairs.
    void repairAll();

private:
    std::vector<DestinationDrift> found_;
    Repair repair_;
    MemoryRows byTable_;
    MemoryRows byKey_;
    QLabel* captions_ = nullptr;
    EventGrid* tables_ = nullptr;
    EventGrid* keys_ = nullptr;
    QCheckBox* deleteExtra_ = nullptr;
    QPushButton* repairButton_ = nullptr;
};

} // namespace envio
