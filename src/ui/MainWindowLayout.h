#pragma once

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;

namespace envio {

class CompanySelector;
class DatasetGrid;
class DatasetNavigator;
class DatasetTableModel;
class RunStatusBar;

// The main window's widgets; the window owns them.
struct MainWindowControls {
    QWidget* listArea;                       // the origin and the destination list, under the two panels
    QLineEdit* serverField;                  // the server logged into, read-only
    CompanySelector* companySelector;        // the origin company
    QPushButton* connectOriginButton;        // "Conectar"
    QPushButton* editDestinationsButton;     // "Configurar"
    DatasetGrid* destinationsGrid;           // the destination list, read-only
    DatasetNavigator* destinationsNavigator; // first, prior, next, last
    QCheckBox* noRetryBox;                   // "No reintentar errores"
    QPushButton* verifyButton;               // "Verificar": the current destination against the origin
    QPushButton* verifyAllButton;            // "Verificar todas"
    QToolButton* pendingButton;              // "Pendientes"
    QToolButton* sendButton;                 // "Enviar"
    QToolButton* quitButton;                 // "Salir"
    QFrame* progressPanel;                   // shown while a run is in progress
    QLabel* progressCaption;                 // the destination being sent to
    QLabel* progressMessage;                 // "Copiando información. Espere un momento..."
    QProgressBar* progressBar;               // one step per event
    QLineEdit* eventSummary;                 // the event being sent; never shown
    QFrame* editorPanel;                     // "Compañías a transmitir"
    DatasetGrid* editorGrid;                 // the destination list, editable
    DatasetNavigator* editorNavigator;       // also insert, delete, cancel
    QLabel* unsavedNote;                     // shown while the list has changes not saved
    QPushButton* saveDestinationsButton;     // "Grabar"
    QPushButton* discardDestinationsButton;  // "Salir" of the editor panel
    QTimer* sendTimer;                       // 60 seconds, started by each completed run
    RunStatusBar* statusBar;                 // the origin, what is pending, the next run, the last run
};

// Lays the main window out: the origin row and the destination list with the editor panel and the progress
// panel over them (both hidden), the bottom bar and the status bar. Both grids show `destinations`.
MainWindowControls buildMainWindowControls(QWidget& window, DatasetTableModel& destinations);

} // namespace envio
