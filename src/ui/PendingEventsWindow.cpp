/*
 * Shows the events still to be sent in a dialog whose grid reads the staged list of a
 * pending-events object built from the session. buildWindow creates the widgets and wire connects
 * their signals, with each handler running through guarded. The list is opened only once, on the
 * first show or activation, through a zero-delay timer so that the opening runs after the window
 * is on screen. Navigation, refresh and delete act on the dataset and then bring the grid back in
 * step. updateNavigator enables the movement buttons from the grid's current row.
 */
#include "ui/PendingEventsWindow.h"

#include "app/Dialogs.h"
#include "base/AnsiCodec.h"
#include "ui/Application.h"
#include "ui/EventGrid.h"
#include "ui/Pictures.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace envio {

namespace {

std::vector<EventGridColumn> listColumns() {
    // loadTypeNames later gives the column named "NomTipo" its lookup from type codes to short
    // names.
    return {
        {"NomTipo", QStringLiteral("Tipo doc"), 65, "RPEV_TIPO"},
        {"RPEV_CODIGO", QStringLiteral("Código"), 86, {}},
        {"RPEV_COMPANIA", QStringLiteral("Servidor"), 164, {}},
        {"RPEV_FECREG", QStringLiteral("Fecha"), 76, {}},
        {"RPEV_HORAREG", QStringLiteral("Hora"), 50, {}},
        {"RPEV_OPER", QStringLiteral("Op"), 18, {}},
        // The message takes what is left of the window's width.
        {"RPEV_ERROR", QStringLiteral("Mensaje de error"), 250, {}, true},
    };
}

QToolButton* pictureButton(const QString& text, const QIcon& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(icon);
    // Picture and caption side by side within the 60 by 30 pixels of the design.
    button->setIconSize(QSize(12, 12));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; }"));
    // Fixed size, so the button bar's layout never stretches or shrinks it.
    button->setFixedSize(60, 30);
    return button;
}

} // namespace

PendingEventsWindow::PendingEventsWindow(ReplicationSession& session, QWidget* parent)
    : QDialog(parent), pending_(session) {
    buildWindow();
    wire();
}

PendingEventsWindow::~PendingEventsWindow() {
    // The grid shows the window's staged dataset: it goes before the dataset does.
    const QObjectList children = this->children();
    for (QObject* child : children)
        if (child->isWidgetType())
            delete child;
}

QString PendingEventsWindow::defaultSaveName() {
    // Handed to the grid's saveSelection as the name to save under.
    return QStringLiteral("Pendientesreplica");
}

void PendingEventsWindow::buildWindow() {
    setWindowTitle(QStringLiteral("Documentos pendientes por transmitir"));
    setWindowIcon(programIcon());
    resize(740, 374);
    Controls& c = controls_;

    c.filterBar = new QFrame(this);
    c.filterBar->setObjectName(QStringLiteral("filterBar"));
    c.filterBar->setFixedHeight(19);
    c.filterRowBox = new QCheckBox(QStringLiteral("Activar filtros"), c.filterBar);
    c.filterRowBox->setObjectName(QStringLiteral("ckfiltro"));
    // Unchecked at start, so the grid's filter row stays hidden until the operator ticks the box.
    c.filterRowBox->setChecked(false);
    auto* filterBarLayout = new QHBoxLayout(c.filterBar);
    filterBarLayout->setContentsMargins(4, 0, 4, 0);
    filterBarLayout->addWidget(c.filterRowBox);
    filterBarLayout->addStretch(1);

    c.eventsGrid = new EventGrid(pending_.list(), listColumns(), this);
    // The name is also the title of an HTML export.
    c.eventsGrid->setObjectName(QStringLiteral("GridPendientes"));
    c.eventsGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    c.eventsNavigator = new QFrame(this);
    c.eventsNavigator->setObjectName(QStringLiteral("eventsNavigator"));
    c.eventsNavigator->setFixedHeight(18);
    auto* navigatorLayout = new QHBoxLayout(c.eventsNavigator);
    navigatorLayout->setContentsMargins(0, 0, 0, 0);
    navigatorLayout->setSpacing(0);
    // Each entry points at the Controls member to fill, so the loop below both builds the buttons
    // and stores them.
    const struct {
        QToolButton** button;
        QIcon icon;
        const char* hint;
        const char* name;
    } buttons[] = {
        {&c.firstButton, pictureIcon("nav_first"), "First record", "firstButton"},
        {&c.priorButton, pictureIcon("nav_prior"), "Prior record", "priorButton"},
        {&c.nextButton, pictureIcon("nav_next"), "Next record", "nextButton"},
        {&c.lastButton, pictureIcon("nav_last"), "Last record", "lastButton"},
        {&c.refreshButton, style()->standardIcon(QStyle::SP_BrowserReload), "Refresh data", "refreshButton"},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(c.eventsNavigator);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setIcon(b.icon);
        button->setIconSize(QSize(14, 14));
        button->setToolTip(QString::fromLatin1(b.hint));
        button->setAutoRaise(true); // flat
        // Tab focus only: clicking a navigator button leaves the focus where it was, for example
        // on the grid, which copy and select-all require.
        button->setFocusPolicy(Qt::TabFocus);
        button->setFixedSize(36, 18);
        navigatorLayout->addWidget(button);
        *b.button = button;
    }
    navigatorLayout->addStretch(1);

    c.buttonBar = new QFrame(this);
    c.buttonBar->setObjectName(QStringLiteral("buttonBar"));
    c.buttonBar->setFixedHeight(33);
    c.buttonBar->setFrameShape(QFrame::StyledPanel);
    c.deleteButton = pictureButton(QStringLiteral("Borrar"), pictureIcon("nav_delete"), c.buttonBar);
    c.deleteButton->setObjectName(QStringLiteral("BotonBorrar"));
    c.closeButton = pictureButton(QStringLiteral("Cerrar"), pictureIcon("salir"), c.buttonBar);
    c.closeButton->setObjectName(QStringLiteral("BotonCerrar"));
    auto* buttonBarLayout = new QHBoxLayout(c.buttonBar);
    buttonBarLayout->setContentsMargins(2, 1, 2, 1);
    buttonBarLayout->addWidget(c.deleteButton);
    buttonBarLayout->addStretch(1);
    buttonBarLayout->addWidget(c.closeButton);

    c.gridMenu = new QMenu(this);
    c.gridMenu->setObjectName(QStringLiteral("gridMenu"));
    c.copyAction = c.gridMenu->addAction(QStringLiteral("&Copiar"));
    c.copyAction->setObjectName(QStringLiteral("ppmCopy"));
    c.selectAllAction = c.gridMenu->addAction(QStringLiteral("Se&lecccionar todo"));
    c.selectAllAction->setObjectName(QStringLiteral("ppmSelectAll"));
    c.gridMenu->addSeparator();
    c.saveSelectionAction = c.gridMenu->addAction(QStringLiteral("&Guardar selección"));
    c.saveSelectionAction->setObjectName(QStringLiteral("ppmSaveSelection"));

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    whole->addWidget(c.filterBar);
    whole->addWidget(c.eventsGrid, 1);
    whole->addWidget(c.eventsNavigator);
    whole->addWidget(c.buttonBar);

    // The grid takes the focus first.
    setTabOrder(c.eventsGrid, c.filterRowBox);
    c.eventsGrid->setFocus(Qt::OtherFocusReason);
    // Called before the list is open, so every navigator button starts disabled.
    updateNavigator();
}

void PendingEventsWindow::wire() {
    const Controls& c = controls_;
    // The handler reads the box's state itself instead of using the signal's argument.
    connect(c.filterRowBox, &QCheckBox::toggled, this, [this] { guarded([this] { showFilterRow(); }); });
    connect(c.deleteButton, &QToolButton::clicked, this,
            [this] { guarded([this] { deleteCurrentEvent(); }); });
    connect(c.closeButton, &QToolButton::clicked, this, [this] { guarded([this] { closeWindow(); }); });
    connect(c.copyAction, &QAction::triggered, this, [this] { guarded([this] { copySelection(); }); });
    connect(c.selectAllAction, &QAction::triggered, this, [this] { guarded([this] { selectAll(); }); });
    connect(c.saveSelectionAction, &QAction::triggered, this,
            [this] { guarded([this] { saveSelection(); }); });
    const std::pair<QToolButton*, NavigatorButton> navigator[] = {
        {c.firstButton, NavigatorButton::First},     {c.priorButton, NavigatorButton::Prior},
        {c.nextButton, NavigatorButton::Next},       {c.lastButton, NavigatorButton::Last},
        {c.refreshButton, NavigatorButton::Refresh},
    };
    for (const auto& [button, which] : navigator) {
        // Copied so that each connection's lambda keeps its own button value.
        const NavigatorButton pressed = which;
        connect(button, &QToolButton::clicked, this,
                [this, pressed] { guarded([&] { navigate(pressed); }); });
    }
    connect(c.eventsGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The requested point is in the viewport's coordinates, so it is mapped from the viewport
        // to global coordinates before the menu pops up.
        controls_.gridMenu->popup(controls_.eventsGrid->viewport()->mapToGlobal(at));
    });
    // Keeps the movement buttons in step whenever the grid's current row moves.
    connect(c.eventsGrid, &EventGrid::currentRowChanged, this, [this] { updateNavigator(); });
}

// ---- activation -----------------------------------------------------------------------------------------

void PendingEventsWindow::scheduleActivation() {
    // Both the show and the activation arrive here. The two flags let only one opening be queued,
    // and none once the list has been opened.
    if (activated_ || activationScheduled_)
        return;
    activationScheduled_ = true;
    // Taken up once the window is on the screen, outside the event that announced it.
    QTimer::singleShot(0, this, [this] { guarded([this] { openList(); }); });
}

void PendingEventsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    scheduleActivation();
}

bool PendingEventsWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        scheduleActivation();
    return QDialog::event(event);
}

void PendingEventsWindow::openList() {
    if (activated_)
        return;
    // Set before opening, so a failed open is not retried by later activations and the list stays
    // as the failure left it.
    activated_ = true;
    // The grid shows what the list holds, also when it could not be opened.
    struct Show {
        PendingEventsWindow& window;
        ~Show() {
            window.controls_.eventsGrid->reload();
            window.updateNavigator();
        }
    } show{*this};
    pending_.open();
    loadTypeNames();
}

void PendingEventsWindow::loadTypeNames() {
    StagedDataset& types = pending_.typeNames();
    std::vector<FilterLookupEntry> names;
    // If the type list is not open or lacks either field, both pointers are null and the lookup is
    // set empty.
    const Field* code = types.isOpen() ? types.findField("TIDO_COD") : nullptr;
    const Field* name = types.isOpen() ? types.findField("TIDO_NOMCORTO") : nullptr;
    if (code && name) {
        for (int r = 0; r < types.recordCount(); ++r) {
            const Value& c = types.valueAt(r, code->index());
            const Value& n = types.valueAt(r, name->index());
            // A type with a null code or a null name is left out of the lookup.
            if (!c.isNull() && !n.isNull())
                names.push_back(FilterLookupEntry{c, fromAnsi(n.asString())});
        }
    }
    EventGrid* grid = controls_.eventsGrid;
    // The lookup goes to the grid column bound to "NomTipo", whatever its position.
    grid->setFilterLookup(grid->rows().columnOf("NomTipo"), std::move(names));
}

// ---- controls ---------------------------------------------------------------------------------------------

void PendingEventsWindow::showFilterRow() {
    // The grid's filter row is shown exactly while "Activar filtros" is ticked.
    controls_.eventsGrid->setFilterRowVisible(controls_.filterRowBox->isChecked());
}

bool PendingEventsWindow::gridFocused() const {
    return focusWidget() == controls_.eventsGrid;
}

void PendingEventsWindow::copySelection() {
    // Acts only when the grid holds the focus; otherwise the menu command does nothing.
    if (gridFocused())
        controls_.eventsGrid->copySelection();
}

void PendingEventsWindow::selectAll() {
    if (gridFocused())
        controls_.eventsGrid->selectAll();
}

void PendingEventsWindow::saveSelection() {
    // Unlike copy and select-all, this always calls the grid; it passes whether the grid has the
    // focus and leaves that case to the grid.
    controls_.eventsGrid->saveSelection(defaultSaveName(), gridFocused());
}

void PendingEventsWindow::deleteCurrentEvent() {
    // deleteCurrent calls back with the current event's document code to get the operator's
    // answer. The grid is reloaded only when deleteCurrent reports a deletion.
    if (pending_.deleteCurrent([](const std::string& code) {
            return dialogs().confirm(QStringLiteral("Confirm"),
                                     QStringLiteral("Esta seguro de borrar el evento para el documento ") +
                                         fromAnsi(code) + QStringLiteral("?"));
        }))
        controls_.eventsGrid->reload();
}

void PendingEventsWindow::closeWindow() {
    close();
}

void PendingEventsWindow::navigate(NavigatorButton which) {
    StagedDataset& list = pending_.list();
    // Follow's destructor brings the grid in step on every exit, including a failing move. After
    // Refresh it rereads all rows; otherwise it only moves to the dataset's new current record.
    struct Follow {
        EventGrid& grid;
        bool reread;
        ~Follow() {
            if (reread)
                grid.reload();
            else
                grid.followDataset();
        }
    } follow{*controls_.eventsGrid, which == NavigatorButton::Refresh};
    switch (which) {
    case NavigatorButton::First:
        list.first();
        break;
    case NavigatorButton::Prior:
        list.prior();
        break;
    case NavigatorButton::Next:
        list.next();
        break;
    case NavigatorButton::Last:
        list.last();
        break;
    case NavigatorButton::Refresh:
        pending_.refresh();
        break;
    }
}

void PendingEventsWindow::updateNavigator() {
    const Controls& c = controls_;
    const StagedDataset& list = pending_.list();
    const bool open = list.isOpen();
    // A closed list counts as zero rows.
    const int rows = open ? list.recordCount() : 0;
    const int current = c.eventsGrid->currentRow();
    // With 5 rows and the grid on row 4, first and prior are on and next and last are off, since 4
    // < 4 fails; at row 0 it is the other way round. With no current row (-1), only refresh can be
    // on.
    c.firstButton->setEnabled(open && current > 0);
    c.priorButton->setEnabled(open && current > 0);
    c.nextButton->setEnabled(open && current >= 0 && current < rows - 1);
    c.lastButton->setEnabled(open && current >= 0 && current < rows - 1);
    // Refresh needs only an open list, even an empty one.
    c.refreshButton->setEnabled(open);
}

void PendingEventsWindow::keyPressEvent(QKeyEvent* event) {
    // Esc does not close this window; only "Cerrar" and the close box do.
    if (event->key() == Qt::Key_Escape) {
        // The key is accepted and dropped so that QDialog never sees it, because QDialog's own Esc
        // handling would reject and close the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace envio
