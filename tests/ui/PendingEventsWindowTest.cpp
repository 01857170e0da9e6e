/*
 * Tests the pending-events window against a scratch origin database filled from the events table
 * below. The tests cover which events get listed, deleting with confirmation, sorting and
 * filtering, copying and saving the grid, the navigator and refresh, the error-note view and
 * column widths. SetUp fixes the regional formats so dates show as dd/MM/yyyy, seeds
 * TIPO_DOCUMENTO and REPLICA_EVENTOS, and points the session's origin at that database.
 * ScriptedDialogs records every confirmation, message, clipboard write and save choice instead of
 * showing them. Expected grids and texts are built from the same events array through shownTexts
 * and expectedList, so the data and the expectations stay in step.
 */
#include "ui/PendingEventsWindow.h"

#include "base/Regional.h"
#include "replication/ReplicationSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "ui/Application.h"
#include "ui/EventGrid.h"
#include "ui/LoginWindow.h"
#include "ui/NoteView.h"
#include "ui/grid/ExportCsv.h"
#include "ui/grid/ExportSave.h"
#include "ui/grid/ExportText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace envio {
namespace {

using test::TestDatabase;
using Kind = ScriptedDialogs::Kind;

// The events of the origin. Listed are the pending price events (1, 4, 5, 6, 7): 2 is an article event and 3
// was replicated already. Type 1125 has no name in TIPO_DOCUMENTO.
struct Event {
    int id;
    int type;
    const char* company;
    const char* code;
    const char* date; // as the regional short date shows it
    const char* time;
    const char* oper;
    const char* error; // nullptr for none
    // When true, insertOf gives the event a replication date, which keeps it out of the pending
    // list.
    bool stamped;
};

// Codes differ in letter case (ab-100, Ab-300, ab-101) so that sorting and "~ab%" filtering are
// tested case-insensitively; ids run 1 to 7 in array order.
const Event events[] = {
    {1, 126, "002", "ab-100", "05/03/2024", "10:00:00", "M", nullptr, false},
    {2, 101, "002", "ART-1", "01/03/2024", "08:00:00", "I", nullptr, false},
    {3, 126, "003", "AB-200", "02/03/2024", "08:00:00", "M", nullptr, true},
    {4, 229, "003", "Ab-300", "05/03/2024", "09:30:00", "I", "Lock conflict; \"x\"", false},
    {5, 1125, "002", "zz-1", "04/03/2024", "15:00:00", "I", nullptr, false},
    {6, 2291, "004", "ab-101", "06/03/2024", "08:00:00", "D", nullptr, false},
    {7, 1126, "002", "cd-7", "04/03/2024", "16:00:00", "M", "Fallo", false},
};

// SetUp inserts these rows into TIPO_DOCUMENTO, and shownTexts uses them for the expected type
// cell; 101 is named even though its event is never listed.
const std::map<int, const char*> typeNames = {
    {101, "ARTICULO"}, {126, "PRECIO"}, {229, "DESCTO"}, {1126, "LINEA"}, {2291, "DESLIN"}};

// Reorders by fixed positions, so the input must be exactly dd/MM/yyyy: "05/03/2024" gives
// substr(6,4)="2024", substr(3,2)="03", substr(0,2)="05", that is "2024-03-05".
std::string sqlDate(const char* shown) {
    const std::string s(shown);
    return s.substr(6, 4) + "-" + s.substr(3, 2) + "-" + s.substr(0, 2);
}

// RPEV_ERROR becomes SQL null for a null pointer, and RPEV_FECREP gets a fixed date only for
// stamped events; the text fields are pasted between single quotes as they stand.
std::string insertOf(const Event& e) {
    return "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_FECREG, "
           "RPEV_HORAREG, "
           "RPEV_OPER, RPEV_ERROR, RPEV_FECREP) values (" +
           std::to_string(e.id) + ", '" + e.company + "', " + std::to_string(e.type) + ", '" + e.code +
           "', '" + sqlDate(e.date) + "', '" + e.time + "', '" + e.oper + "', " +
           (e.error ? "'" + std::string(e.error) + "'" : std::string("null")) + ", " +
           (e.stamped ? "'2024-03-07'" : "null") + ");";
}

const Event& eventById(int id) {
    for (const Event& e : events)
        if (e.id == id)
            return e;
    // An unknown id throws, so a wrong id in a test fails at once instead of building a short
    // expectation.
    throw std::out_of_range("no event " + std::to_string(id));
}

// Column titles in grid order; the first test compares the header against this list.
const QStringList titles = {
    QStringLiteral("Tipo doc"),        QStringLiteral("Código"), QStringLiteral("Servidor"),
    QStringLiteral("Fecha"),           QStringLiteral("Hora"),   QStringLiteral("Op"),
    QStringLiteral("Mensaje de error")};

// What the grid should show for an event, column by column.
QStringList shownTexts(const Event& e) {
    // A type with no entry gives a null QString, which matches the empty cell the grid shows for
    // 1125.
    const auto name = typeNames.find(e.type);
    return {name == typeNames.end() ? QString() : QString::fromUtf8(name->second),
            QString::fromUtf8(e.code),
            QString::fromUtf8(e.company),
            QString::fromUtf8(e.date),
            QString::fromUtf8(e.time),
            QString::fromUtf8(e.oper),
            e.error ? QString::fromUtf8(e.error) : QString()};
}

// The grid the test expects, built from the events alone: the seven titles and the given events' texts.
GridSnapshot expectedList(const std::vector<int>& ids) {
    GridSnapshot g;
    g.name = QStringLiteral("GridPendientes");
    for (const QString& t : titles)
        g.columns.push_back(GridColumn{t, 64, GridAlignment::Left, std::nullopt});
    for (int id : ids) {
        GridRow row;
        for (const QString& text : shownTexts(eventById(id)))
            row.push_back(GridCell{text, {}, {}});
        g.rows.push_back(row);
    }
    // Mirrors the window: the first row is current when rows exist, and there is no current row
    // (-1) for an empty list.
    g.currentRow = ids.empty() ? -1 : 0;
    return g;
}

QByteArray withZero(QByteArray bytes) {
    // Clipboard data is compared with one trailing NUL byte; an empty grid's copy is that byte
    // alone.
    bytes.append('\0');
    return bytes;
}

QByteArray fileContents(const QString& path) {
    QFile f(path);
    // "<missing>" keeps a file that was never written from comparing equal to an expected empty
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class PendingEventsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        regional::setOverride(
            regional::Formats{QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"), QChar(',')});
        // Unhandled failures go to the application's handler, which shows them as Message dialogs
        // that ScriptedDialogs records; the save test relies on this.
        setFailureHandler(&Application::showUnhandledFailure);
        origin = std::make_unique<TestDatabase>(std::vector<std::string>{"company.sql"});
        std::string script;
        // Type names go in before the events so each listed event can show its type's name.
        for (const auto& [code, name] : typeNames)
            script += "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (" + std::to_string(code) +
                      ", '" + name + "');";
        for (const Event& e : events)
            script += insertOf(e);
        origin->run(script);
        // The session is made after the data is in place; the window reads the list through its
        // origin connection when opened.
        session = std::make_unique<ReplicationSession>();
        session->origin().setParameter("Database", origin->location());
        // The list is read over the origin connection alone.
        session->destination().setParameter("Database", origin->directory() + "/nowhere.fdb");
    }

    void TearDown() override {
        // The window holds a reference to the session, so it is destroyed first; the handler and
        // regional override are then cleared so later tests start from the defaults.
        window.reset();
        session.reset();
        setFailureHandler({});
        regional::setOverride(std::nullopt);
    }

    // Makes the window, shows it and lets its activation read the list.
    PendingEventsWindow& open() {
        // After the window is exposed and activated, the wait lasts until its activation has read
        // the list, and pending events are flushed so the grid is filled before any check.
        window = std::make_unique<PendingEventsWindow>(*session);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->activationPending(); }));
        QCoreApplication::processEvents();
        return *window;
    }

    EventGrid& grid() { return *window->controls().eventsGrid; }

    // The ids of the rows the grid shows, top to bottom.
    std::vector<int> shownIds() {
        // Grid row r is read as dataset row r, so this relies on the dataset following the grid's
        // sort and filter order.
        StagedDataset& list = window->pending().list();
        const int id = list.fieldByName("RPEV_ID").index();
        std::vector<int> ids;
        for (int r = 0; r < grid().rows().rowCount(); ++r)
            ids.push_back(static_cast<int>(list.valueAt(r, id).asInteger()));
        return ids;
    }

    int currentId() {
        const int row = grid().currentRow();
        // No current row, as in an empty grid, gives -1.
        if (row < 0)
            return -1;
        StagedDataset& list = window->pending().list();
        return static_cast<int>(list.valueAt(row, list.fieldByName("RPEV_ID").index()).asInteger());
    }

    QStringList rowTexts(int row) {
        QStringList texts;
        for (int c = 0; c < grid().rows().columnCount(); ++c)
            texts << grid().rows().displayText(row, c);
        return texts;
    }

    void clickTitle(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        EventGridHeader& header = grid().titles();
        // Clicks the middle of the title; one click sorts ascending and a second one descending,
        // as the tests use it.
        QTest::mouseClick(header.viewport(), Qt::LeftButton, modifiers, header.titleRect(column).center());
    }

    std::unique_ptr<TestDatabase> origin;
    std::unique_ptr<ReplicationSession> session;
    std::unique_ptr<PendingEventsWindow> window;
    // ScopedDialogs installs desktop for the life of the fixture; members are destroyed in reverse
    // order, so scoped goes before desktop and window before session.
    ScriptedDialogs desktop;
    ScopedDialogs scoped{desktop};
};

TEST_F(PendingEventsWindowTest, ShowsThePendingPriceEventsWithTheirColumns) {
    PendingEventsWindow& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Documentos pendientes por transmitir"));
    EXPECT_EQ(w.size(), QSize(740, 374));
    EXPECT_EQ(w.controls().filterRowBox->text(), QStringLiteral("Activar filtros"));
    EXPECT_FALSE(w.controls().filterRowBox->isChecked());
    EXPECT_FALSE(grid().filterRowVisible());
    EXPECT_EQ(w.controls().deleteButton->text(), QStringLiteral("Borrar"));
    EXPECT_EQ(w.controls().closeButton->text(), QStringLiteral("Cerrar"));
    EXPECT_EQ(w.controls().deleteButton->size(), QSize(60, 30));
    EXPECT_LT(w.controls().deleteButton->x(), w.controls().closeButton->x());
    EXPECT_TRUE(w.gridFocused());

    // Designed widths of the first six columns; the width of "Mensaje de error" is not checked.
    const std::vector<int> widths = {65, 86, 164, 76, 50, 18};
    ASSERT_EQ(grid().rows().columnCount(), 7);
    QStringList shownTitles;
    for (int c = 0; c < 7; ++c) {
        shownTitles << grid().rows().headerData(c, Qt::Horizontal).toString();
        if (c < 6) {
            EXPECT_EQ(grid().titles().sectionSize(c), widths[static_cast<std::size_t>(c)]) << c;
        }
    }
    EXPECT_EQ(shownTitles, titles);
    EXPECT_EQ(grid().shownColumns(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    // Article events and replicated ones are never listed; failed ones are, like the others.
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 4, 5, 6, 7}));
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(rowTexts(row), shownTexts(eventById(shownIds()[static_cast<std::size_t>(row)]))) << row;
    // Row 2 is event 5, whose type 1125 has no name.
    EXPECT_EQ(rowTexts(2)[0], QString()) << "a type without a name shows an empty cell";
    EXPECT_EQ(grid().currentRow(), 0);
    // The vertical header marks the current row with a triangle.
    EXPECT_EQ(grid().rows().headerData(0, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    EXPECT_FALSE(grid().selection().isAll());
    EXPECT_TRUE(grid().sortState().markedColumns().empty());

    QStringList menu;
    for (QAction* a : w.controls().gridMenu->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{QStringLiteral("&Copiar"), QStringLiteral("Se&lecccionar todo"),
                                 QStringLiteral("-"), QStringLiteral("&Guardar selección")}));
    // Opening the window shows no dialog and writes nothing to the clipboard.
    EXPECT_TRUE(desktop.calls().empty());
}

TEST_F(PendingEventsWindowTest, BorrarDeletesTheCurrentEventOnlyWhenConfirmed) {
    open();
    // In id order row 1 holds event 4.
    grid().setCurrentCell(1, 1); // event 4
    ASSERT_EQ(currentId(), 4);

    // A declined confirmation leaves both the database row and the grid as they were.
    desktop.setNextConfirm(false);
    window->controls().deleteButton->click();
    ASSERT_EQ(desktop.calls().size(), 1u);
    EXPECT_EQ(desktop.calls()[0].kind, Kind::Confirm);
    EXPECT_EQ(desktop.calls()[0].caption, QStringLiteral("Confirm"));
    EXPECT_EQ(desktop.calls()[0].text,
              QStringLiteral("Esta seguro de borrar el evento para el documento Ab-300?"));
    EXPECT_EQ(origin->scalar("select count(*) from REPLICA_EVENTOS where RPEV_ID = 4"), "1");
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 4, 5, 6, 7}));

    desktop.setNextConfirm(true);
    window->controls().deleteButton->click();
    EXPECT_EQ(origin->scalar("select count(*) from REPLICA_EVENTOS where RPEV_ID = 4"), "0");
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 5, 6, 7}));
    // After deletion row index 1 stays current, and that row now holds event 5.
    EXPECT_EQ(grid().currentRow(), 1) << "the same ordinal position stays current";
    EXPECT_EQ(currentId(), 5);
    EXPECT_EQ(desktop.texts(Kind::Message), QStringList());
}

TEST_F(PendingEventsWindowTest, BorrarKeepsTheSortOrderAndTheFilter) {
    open();
    // With descending "Código", the filter "<>cd-7" drops event 7, leaving 5, 4, 6, 1; row 1 is
    // event 4, and after deletion row 1 holds event 6.
    clickTitle(1);
    clickTitle(1); // "Código" descending: zz-1, cd-7, Ab-300, ab-101, ab-100
    grid().setFilterText(1, QStringLiteral("<>cd-7"));
    grid().applyFilter();
    ASSERT_EQ(shownIds(), (std::vector<int>{5, 4, 6, 1}));
    grid().setCurrentCell(1, 0);
    desktop.setNextConfirm(true);
    window->deleteCurrentEvent();
    EXPECT_EQ(shownIds(), (std::vector<int>{5, 6, 1}));
    EXPECT_EQ(currentId(), 6);
}

TEST_F(PendingEventsWindowTest, AnEmptyListDeletesNothingAndCopiesAnEmptyCell) {
    origin->run("delete from REPLICA_EVENTOS");
    open();
    EXPECT_EQ(grid().rows().rowCount(), 0);
    EXPECT_EQ(grid().currentRow(), -1);

    // With no current event, Borrar asks nothing, and select-all selects nothing.
    window->controls().deleteButton->click();
    window->controls().selectAllAction->trigger();
    EXPECT_FALSE(grid().selection().isAll());
    EXPECT_TRUE(desktop.calls().empty());

    window->controls().copyAction->trigger();
    ASSERT_FALSE(desktop.clipboard().empty());
    EXPECT_EQ(desktop.clipboard()[0].data, QByteArray(1, '\0'));

    QTemporaryDir dir;
    // The second field is the chosen file type: 2 writes CSV with ".csv" added, and 1 writes text
    // with ".txt". An empty grid saves one empty quoted cell.
    desktop.setNextSave(SaveChoice{dir.filePath(QStringLiteral("vacio")), 2});
    window->controls().saveSelectionAction->trigger();
    EXPECT_EQ(fileContents(dir.filePath(QStringLiteral("vacio.csv"))), QByteArray("\"\""));
}

TEST_F(PendingEventsWindowTest, UntickingActivarFiltrosHidesTheRowButKeepsTheFilter) {
    PendingEventsWindow& w = open();
    w.controls().filterRowBox->click();
    EXPECT_TRUE(grid().filterRowVisible());
    const int withFilterRow = grid().titles().sizeHint().height();
    // "=Null" on the error column keeps events without an error: 1, 5, 6.
    grid().setFilterText(6, QStringLiteral("=Null"));
    grid().applyFilter();
    ASSERT_EQ(shownIds(), (std::vector<int>{1, 5, 6}));

    w.controls().filterRowBox->click();
    EXPECT_FALSE(grid().filterRowVisible());
    EXPECT_LT(grid().titles().sizeHint().height(), withFilterRow);
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 5, 6}));
    // Hiding the filter row keeps the dataset's filter; re-ticking the box brings the filter text
    // back unchanged.
    EXPECT_EQ(w.pending().list().filterText(), " [RPEV_ERROR] IS NULL");

    w.controls().filterRowBox->click();
    EXPECT_EQ(grid().filterRow().text("RPEV_ERROR"), QStringLiteral("=Null"));
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 5, 6}));
}

TEST_F(PendingEventsWindowTest, CopyOfASortedFilteredGridHoldsWhatItShows) {
    open();
    clickTitle(1);
    clickTitle(1); // "Código" descending
    // "~ab%" keeps codes beginning with ab in any case, which in descending order are Ab-300,
    // ab-101, ab-100, that is events 4, 6, 1.
    grid().setFilterText(1, QStringLiteral("~ab%"));
    grid().applyFilter();
    const std::vector<int> shown = {4, 6, 1};
    ASSERT_EQ(shownIds(), shown);

    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(grid().selection().isAll());
    QTest::keyClick(&grid(), Qt::Key_C, Qt::ControlModifier);
    // The copy writes several clipboard entries; entry 0 holds the text export and entry 2 the CSV
    // export.
    ASSERT_GE(desktop.clipboard().size(), 5u);
    const GridSnapshot expected = expectedList(shown);
    EXPECT_EQ(desktop.clipboard()[0].data, withZero(exportText(expected, GridSelection::State::All)));
    EXPECT_EQ(desktop.clipboard()[2].data, withZero(exportCsv(expected, GridSelection::State::All)));

    // The menu item copies the same while the grid has the focus.
    desktop.clearCalls();
    window->controls().copyAction->trigger();
    EXPECT_EQ(desktop.calls().size(), 1u);
    EXPECT_EQ(desktop.clipboard()[0].data, withZero(exportText(expected, GridSelection::State::All)));

    // A left click on a cell drops the selection: the copy is the focused cell alone.
    const QRect cell = grid().visualRect(grid().rows().index(2, 1));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_FALSE(grid().selection().isAll());
    QTest::keyClick(&grid(), Qt::Key_Insert, Qt::ControlModifier);
    // Grid cell (2, 1) holds ab-100; the length 7 includes the trailing NUL.
    EXPECT_EQ(desktop.clipboard()[0].data, QByteArray("ab-100", 7));
}

TEST_F(PendingEventsWindowTest, TheMenuActsOnlyWhileTheGridHasTheFocus) {
    PendingEventsWindow& w = open();
    w.controls().filterRowBox->setFocus();
    ASSERT_FALSE(w.gridFocused());
    // With the focus on the check box, none of the three menu actions does anything, and the save
    // dialog is not even asked for.
    w.controls().selectAllAction->trigger();
    w.controls().copyAction->trigger();
    desktop.setNextSave(SaveChoice{QStringLiteral("nunca"), 1});
    w.controls().saveSelectionAction->trigger();
    EXPECT_FALSE(grid().selection().isAll());
    EXPECT_TRUE(desktop.calls().empty());

    grid().setFocus();
    w.controls().selectAllAction->trigger();
    EXPECT_TRUE(grid().selection().isAll());
}

TEST_F(PendingEventsWindowTest, SavingAddsTheChosenTypesExtensionUnlessTheNameEndsInIt) {
    open();
    window->controls().selectAllAction->trigger();
    QTemporaryDir dir;
    const GridSnapshot expected = expectedList({1, 4, 5, 6, 7});

    // "report.txt" does not end in "csv", so ".csv" is added. "reportcsv" does end in it, without
    // a dot, and is kept as given.
    desktop.setNextSave(SaveChoice{dir.filePath(QStringLiteral("report.txt")), 2});
    window->controls().saveSelectionAction->trigger();
    // The save dialog is recorded with this text, and with the filters from exportSaveFilters.
    EXPECT_EQ(desktop.texts(Kind::SaveFile), QStringList{QStringLiteral("Pendientesreplica")});
    EXPECT_EQ(desktop.lastSaveFilters(), exportSaveFilters());
    EXPECT_EQ(fileContents(dir.filePath(QStringLiteral("report.txt.csv"))),
              exportCsv(expected, GridSelection::State::All));

    desktop.setNextSave(SaveChoice{dir.filePath(QStringLiteral("reportcsv")), 2});
    window->controls().saveSelectionAction->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("reportcsv"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("reportcsv.csv"))));

    desktop.setNextSave(SaveChoice{dir.filePath(QStringLiteral("lista")), 1});
    window->controls().saveSelectionAction->trigger();
    EXPECT_EQ(fileContents(dir.filePath(QStringLiteral("lista.txt"))),
              exportText(expected, GridSelection::State::All));

    // A file that cannot be created is reported by the application-wide handler.
    desktop.setNextSave(SaveChoice{dir.filePath(QStringLiteral("no/such/dir/lista")), 1});
    window->controls().saveSelectionAction->trigger();
    const QStringList messages = desktop.texts(Kind::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("Se presento el siguiente error: Cannot create file \"")))
        << messages[0].toStdString();
}

TEST_F(PendingEventsWindowTest, AListThatCannotBeReadIsReportedAndTheWindowStaysOpen) {
    // The origin now points at a file that does not exist, so reading the list fails when the
    // window opens.
    session->origin().setParameter("Database", origin->directory() + "/missing.fdb");
    open();
    EXPECT_EQ(desktop.texts(Kind::Message).size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(grid().rows().rowCount(), 0);
    // Refresh stays disabled after the failed read, and Borrar then adds no further message.
    EXPECT_FALSE(window->controls().refreshButton->isEnabled());
    window->controls().deleteButton->click();
    EXPECT_EQ(desktop.texts(Kind::Message).size(), 1);
}

TEST_F(PendingEventsWindowTest, TheNavigatorMovesAndRereadsTheList) {
    open();
    // With row 0 current, First is disabled; on the last row (4), Next is disabled.
    EXPECT_FALSE(window->controls().firstButton->isEnabled());
    window->controls().lastButton->click();
    EXPECT_EQ(grid().currentRow(), 4);
    EXPECT_FALSE(window->controls().nextButton->isEnabled());
    window->controls().priorButton->click();
    EXPECT_EQ(grid().currentRow(), 3);
    window->controls().firstButton->click();
    EXPECT_EQ(grid().currentRow(), 0);
    window->controls().nextButton->click();
    EXPECT_EQ(currentId(), 4);

    // The new event has no replication date, so it is pending and is listed last, after id 7.
    origin->run(
        "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO) values (8, '002', 126, "
        "'nuevo')");
    window->controls().refreshButton->click();
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 4, 5, 6, 7, 8}));
    // Refresh keeps event 4 current.
    EXPECT_EQ(currentId(), 4);
}

TEST_F(PendingEventsWindowTest, OnlyCerrarOrTheCloseBoxCloseTheWindow) {
    PendingEventsWindow& w = open();
    w.controls().filterRowBox->setFocus();
    // Escape closes neither from the check box nor from the grid; only Cerrar ends the dialog, and
    // its result is Rejected.
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    w.controls().closeButton->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(PendingEventsWindowTest, RefreshKeepsTheCurrentEventWhereverItsRowNowIs) {
    open();
    // Row 3 is event 6; once events 1 and 4 are replicated, the list becomes 5, 6, 7 and event 6
    // moves to row 1.
    grid().setCurrentCell(3, 1);
    ASSERT_EQ(currentId(), 6);
    // Two events before it are replicated meanwhile: it moves up the list.
    origin->run("update REPLICA_EVENTOS set RPEV_FECREP = '2024-03-08' where RPEV_ID in (1, 4)");
    QTest::mouseClick(window->controls().refreshButton, Qt::LeftButton);
    EXPECT_EQ(shownIds(), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(currentId(), 6);
    EXPECT_EQ(grid().currentIndex().row(), 1);
}

TEST_F(PendingEventsWindowTest, TheErrorColumnShowsTheFirstLineAndTheWholeNoteOnHoverAndInItsView) {
    origin->run(
        "update REPLICA_EVENTOS set RPEV_ERROR = 'violation of PRIMARY or UNIQUE KEY' || ascii_char(10) "
        "|| 'Problematic key value is (\"PRFU_ID\" = 7)' where RPEV_ID = 4");
    const QString note =
        QStringLiteral("violation of PRIMARY or UNIQUE KEY\nProblematic key value is (\"PRFU_ID\" = 7)");
    open();
    const int mensaje = 6;
    // Row 1 is event 4, in the error column; the first row, event 1, is current when the window
    // opens.
    const QModelIndex cell = grid().model()->index(1, mensaje);
    ASSERT_EQ(currentId(), 1);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("violation of PRIMARY or UNIQUE KEY"));
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), note);

    QStringList shown;
    // Queued on a zero timer before each step that opens the note view, so it runs inside that
    // view's modal loop; it records title and text, then closes the view.
    const auto readAndClose = [&] {
        if (auto* view = qobject_cast<NoteView*>(QApplication::activeModalWidget())) {
            shown << view->windowTitle() + QStringLiteral(": ") + view->noteBox()->toPlainText();
            QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        }
    };
    QTimer::singleShot(0, readAndClose);
    const QPoint centre = grid().visualRect(cell).center();
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, centre);
    // The click makes event 4 current, and the double-click on its error cell opens the note;
    // Return on the same cell opens it a second time.
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(currentId(), 4);
    QTimer::singleShot(0, readAndClose);
    QTest::keyClick(&grid(), Qt::Key_Return);
    EXPECT_EQ(shown, QStringList(2, QStringLiteral("Mensaje de error: ") + note));
    // Enter in another column still moves on like Tab.
    grid().setCurrentCell(1, 1);
    // Return on the code column moves to column 2 and opens no note.
    QTest::keyClick(&grid(), Qt::Key_Return);
    EXPECT_EQ(grid().currentColumn(), 2);
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(PendingEventsWindowTest, ATimeColumnIsWidenedToItsWidestRegionalValue) {
    // A time format with a suffix makes the widest time value longer than the designed width
    // allows.
    regional::setOverride(
        regional::Formats{QStringLiteral("dd/MM/yyyy"), QStringLiteral("hh:mm:ss 'p. m.'"), QChar(',')});
    open();
    const int hora = 4;
    const int fecha = 3;
    const QFontMetrics metrics = grid().fontMetrics();
    // The hour column must exceed the widest value this format can produce and every time actually
    // shown.
    EXPECT_GT(grid().columnWidth(hora), metrics.horizontalAdvance(QStringLiteral("12:58:58 p. m.")));
    for (int row = 0; row < grid().rows().rowCount(); ++row)
        EXPECT_GT(grid().columnWidth(hora), metrics.horizontalAdvance(grid().rows().displayText(row, hora)));
    // A designed width wide enough stays as designed.
    EXPECT_EQ(grid().columnWidth(fecha), 76);
}

} // namespace
} // namespace envio
