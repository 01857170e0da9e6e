/*
 * Builds every widget of the main window, parents it to the window and returns the pointers in a
 * MainWindowControls for the window to wire. The upper area is one grid cell holding three layers:
 * the origin row with the destination list, the editor panel and the progress panel. The two
 * panels start hidden and cover the list when shown. Below come the bottom bar with "Enviar" and
 * "Salir" and then the status bar. The 60-second send timer is created here but not started, and
 * both grids and both navigators work on the same destinations model, so the editor's changes show
 * in the list.
 */
#include "ui/MainWindowLayout.h"

#include "ui/CompanySelector.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetNavigator.h"
#include "ui/Pictures.h"
#include "ui/RunStatusBar.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace envio {

namespace {

// Shared look of the text buttons: a 20-pixel picture, a height of at least 30 pixels, and
// auto-default off so that Enter does not press the button just because it has the focus.
QPushButton* commandButton(const QString& text, const char* pictureName, QWidget* parent) {
    auto* button = new QPushButton(pictureIcon(pictureName), text, parent);
    button->setIconSize(QSize(20, 20));
    button->setMinimumHeight(30);
    button->setAutoDefault(false);
    return button;
}

} // namespace

MainWindowControls buildMainWindowControls(QWidget& window, DatasetTableModel& destinations) {
    // Value-initialized, so every pointer starts null until it is built below.
    MainWindowControls c{};

    // ---- upper area ------------------------------------------------------------------------------------
    auto* upper = new QWidget(&window);
    // The content widget is the list area that the two panels cover; it is a child of upper so
    // that all three can share upper's grid cell.
    auto* content = new QWidget(upper);
    c.listArea = content;

    auto* originLabel = new QLabel(QStringLiteral("Compañía Origen:"), content);
    c.serverField = new QLineEdit(content);
    // Read-only because the program fills it with the server logged into; the operator does not
    // type here.
    c.serverField->setReadOnly(true);
    c.serverField->setMinimumWidth(150);
    c.companySelector = new CompanySelector(content);
    c.companySelector->setMinimumWidth(180);
    c.connectOriginButton = commandButton(QStringLiteral("Conectar"), "conectar", content);
    c.editDestinationsButton = commandButton(QStringLiteral("Configurar"), "configurar", content);
    auto* originRow = new QHBoxLayout;
    // Stretch factors 2 and 3 split spare width between the server field and the selector, so 100
    // spare pixels give 40 and 60; the two buttons keep their own size.
    originRow->addWidget(c.serverField, 2);
    originRow->addWidget(c.companySelector, 3);
    originRow->addWidget(c.connectOriginButton);
    originRow->addWidget(c.editDestinationsButton);

    auto* listLabel = new QLabel(QStringLiteral("Compañías de Origen:"), content);
    // The read-only list grid reads the same model as the editor grid and differs from it only in
    // its first column's width and the false flag.
    c.destinationsGrid = new DatasetGrid(destinations, {30, 200, 200, 75}, false, content);
    // This navigator only moves between rows; the editor's navigator also has Insert, Delete and
    // Cancel.
    c.destinationsNavigator =
        new DatasetNavigator(destinations,
                             {DatasetNavigator::Button::First, DatasetNavigator::Button::Prior,
                              DatasetNavigator::Button::Next, DatasetNavigator::Button::Last},
                             content);
    c.noRetryBox = new QCheckBox(QStringLiteral("No reintentar errores"), content);
    c.pendingButton = pictureButton(QStringLiteral("Pendientes"), "pendientes", 96, content);
    // Drawn as a raised button at all times, not only under the mouse.
    c.pendingButton->setAutoRaise(false);
    c.verifyButton = new QPushButton(QStringLiteral("Verificar"), content);
    c.verifyButton->setToolTip(QStringLiteral("Compara la compañía destino actual con el origen"));
    c.verifyAllButton = new QPushButton(QStringLiteral("Verificar todas"), content);
    c.verifyAllButton->setToolTip(QStringLiteral("Compara todas las compañías destino con el origen"));
    auto* underGrid = new QHBoxLayout;
    underGrid->addWidget(c.destinationsNavigator);
    underGrid->addSpacing(12);
    underGrid->addWidget(c.verifyButton);
    underGrid->addWidget(c.verifyAllButton);
    // The stretch pushes the checkbox and "Pendientes" to the right edge.
    underGrid->addStretch(1);
    underGrid->addWidget(c.noRetryBox);
    underGrid->addSpacing(12);
    underGrid->addWidget(c.pendingButton);

    // Receives a summary of the event being sent; never shown.
    c.eventSummary = new QLineEdit(content);
    c.eventSummary->setReadOnly(true);
    c.eventSummary->hide();

    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(originLabel);
    contentLayout->addLayout(originRow);
    contentLayout->addSpacing(6);
    contentLayout->addWidget(listLabel);
    // Stretch 1 gives the grid all spare height.
    contentLayout->addWidget(c.destinationsGrid, 1);
    contentLayout->addLayout(underGrid);

    // The destination list editor, shown over the upper area.
    c.editorPanel = new QFrame(upper);
    c.editorPanel->setFrameShape(QFrame::StyledPanel);
    // The panel shares its cell with the list area, so without a filled background the list would
    // show through it.
    c.editorPanel->setAutoFillBackground(true);
    auto* editorCaption = new QLabel(QStringLiteral("Compañías a transmitir"), c.editorPanel);
    editorCaption->setStyleSheet(
        QStringLiteral("QLabel { background: #2c5d99; color: white; font-weight: bold; "
                       "padding: 4px; }"));
    // Editable grid over the same model; the true flag and the 26-pixel first column set it apart
    // from the list grid.
    c.editorGrid = new DatasetGrid(destinations, {26, 200, 200, 75}, true, c.editorPanel);
    c.editorNavigator = new DatasetNavigator(
        destinations,
        {DatasetNavigator::Button::First, DatasetNavigator::Button::Prior, DatasetNavigator::Button::Next,
         DatasetNavigator::Button::Last, DatasetNavigator::Button::Insert, DatasetNavigator::Button::Delete,
         DatasetNavigator::Button::Cancel},
        c.editorPanel);
    c.saveDestinationsButton = commandButton(QStringLiteral("Grabar"), "grabar", c.editorPanel);
    c.discardDestinationsButton = commandButton(QStringLiteral("Salir"), "salir", c.editorPanel);
    c.unsavedNote = new QLabel(QStringLiteral("Hay cambios sin grabar"), c.editorPanel);
    c.unsavedNote->setStyleSheet(QStringLiteral("QLabel { color: #a01010; font-weight: bold; }"));
    // Hidden until the list has unsaved changes.
    c.unsavedNote->hide();
    auto* editorBar = new QHBoxLayout;
    editorBar->addWidget(c.unsavedNote);
    editorBar->addStretch(1);
    editorBar->addWidget(c.saveDestinationsButton);
    editorBar->addWidget(c.discardDestinationsButton);
    auto* editorLayout = new QVBoxLayout(c.editorPanel);
    editorLayout->setContentsMargins(4, 4, 4, 4);
    editorLayout->addWidget(editorCaption);
    editorLayout->addWidget(c.editorGrid, 1);
    editorLayout->addWidget(c.editorNavigator);
    editorLayout->addLayout(editorBar);
    // Hidden at start, so the window first shows the list area.
    c.editorPanel->hide();

    // The progress panel, shown over the upper area while a run is in progress.
    c.progressPanel = new QFrame(upper);
    c.progressPanel->setFrameShape(QFrame::Panel);
    c.progressPanel->setFrameShadow(QFrame::Raised);
    c.progressPanel->setLineWidth(2);
    // Filled for the same reason as the editor panel: it lies over the list area.
    c.progressPanel->setAutoFillBackground(true);
    // Together with the AlignCenter below, the panel keeps its own size and sits centered over the
    // area instead of filling it.
    c.progressPanel->setMinimumWidth(380);
    c.progressCaption = new QLabel(c.progressPanel);
    c.progressCaption->setAlignment(Qt::AlignCenter);
    QFont captionFont = c.progressCaption->font();
    captionFont.setBold(true);
    c.progressCaption->setFont(captionFont);
    c.progressMessage =
        new QLabel(QStringLiteral("Copiando información. Espere un momento..."), c.progressPanel);
    c.progressMessage->setAlignment(Qt::AlignCenter);
    c.progressBar = new QProgressBar(c.progressPanel);
    // A percentage scale that starts empty; the text is hidden so only the bar shows.
    c.progressBar->setRange(0, 100);
    c.progressBar->setValue(0);
    c.progressBar->setTextVisible(false);
    auto* progressLayout = new QVBoxLayout(c.progressPanel);
    progressLayout->setContentsMargins(16, 12, 16, 12);
    progressLayout->addWidget(c.progressCaption);
    progressLayout->addWidget(c.progressMessage);
    progressLayout->addWidget(c.progressBar);
    c.progressPanel->hide();

    auto* upperLayout = new QGridLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(content, 0, 0);
    upperLayout->addWidget(c.editorPanel, 0, 0);
    // All three widgets take cell (0,0). Siblings stack in creation order, so the progress panel
    // lies above the editor panel, which lies above the list area.
    upperLayout->addWidget(c.progressPanel, 0, 0, Qt::AlignCenter);

    // ---- bottom bar --------------------------------------------------------------------------------------
    auto* bottom = new QFrame(&window);
    bottom->setFrameShape(QFrame::StyledPanel);
    // Fixed at 42 pixels, so resizing the window only grows the upper area.
    bottom->setFixedHeight(42);
    c.sendButton = pictureButton(QStringLiteral("Enviar"), "enviar", 96, bottom);
    c.quitButton = pictureButton(QStringLiteral("Salir"), "salir", 96, bottom);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 2, 6, 2);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(c.sendButton);
    bottomLayout->addWidget(c.quitButton);

    auto* whole = new QVBoxLayout(&window);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    // The upper area takes stretch 1; the bottom bar and the status bar keep their own heights.
    whole->addWidget(upper, 1);
    whole->addWidget(bottom);

    c.statusBar = new RunStatusBar(&window);
    whole->addWidget(c.statusBar);

    c.sendTimer = new QTimer(&window);
    // 60000 ms is one minute; the timer is only configured here, not started.
    c.sendTimer->setInterval(60000);

    // Names for tracing the widgets at run time.
    c.serverField->setObjectName(QStringLiteral("serverField"));
    c.companySelector->setObjectName(QStringLiteral("LCiaDes"));
    c.connectOriginButton->setObjectName(QStringLiteral("BotonConectar"));
    c.editDestinationsButton->setObjectName(QStringLiteral("BotonConfigurar"));
    c.destinationsGrid->setObjectName(QStringLiteral("GridCompanias"));
    c.destinationsNavigator->setObjectName(QStringLiteral("destinationsNavigator"));
    c.noRetryBox->setObjectName(QStringLiteral("CkError"));
    c.verifyButton->setObjectName(QStringLiteral("BotonVerificar"));
    c.verifyAllButton->setObjectName(QStringLiteral("BotonVerificarTodas"));
    c.pendingButton->setObjectName(QStringLiteral("BotonPendientes"));
    c.eventSummary->setObjectName(QStringLiteral("eventSummary"));
    c.editorPanel->setObjectName(QStringLiteral("PanelEditor"));
    c.editorGrid->setObjectName(QStringLiteral("GridEditor"));
    c.editorNavigator->setObjectName(QStringLiteral("editorNavigator"));
    c.unsavedNote->setObjectName(QStringLiteral("unsavedNote"));
    c.saveDestinationsButton->setObjectName(QStringLiteral("BotonGrabar"));
    c.discardDestinationsButton->setObjectName(QStringLiteral("BotonSalirEditor"));
    c.progressPanel->setObjectName(QStringLiteral("progressPanel"));
    c.progressCaption->setObjectName(QStringLiteral("progressCaption"));
    c.progressMessage->setObjectName(QStringLiteral("progressMessage"));
    c.progressBar->setObjectName(QStringLiteral("progressBar"));
    c.sendButton->setObjectName(QStringLiteral("sendButton"));
    c.quitButton->setObjectName(QStringLiteral("quitButton"));
    c.sendTimer->setObjectName(QStringLiteral("sendTimer"));
    c.statusBar->setObjectName(QStringLiteral("statusBar"));
    // Returned by value; the struct holds only pointers, and the widgets live as long as the
    // window that parents them.
    return c;
}

} // namespace envio
