#pragma once

#include "replication/RunObserver.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace envio {

// "Último envío": every destination of the last run with what became of it, one a row, however long the list
// and whatever the display's scale; why a destination was given up is in its last column. It stays open
// beside the main window, which goes on meanwhile.
class LastRunWindow : public QDialog {
    Q_OBJECT
public:
    explicit LastRunWindow(QWidget* parent = nullptr);

    void showRun(const std::vector<DestinationSummary>& destinations);

    QTreeWidget* list;
    QPushButton* closeButton;
};

} // namespace envio
