/*
 * Exercises the grid of the pending-events window through real mouse and key events: title-click
 * sorting (plain clicks, and Ctrl-clicks that build multi-column orders applied on Ctrl release or
 * focus loss), incremental type-ahead search, Tab/Enter navigation and selection, the filter row
 * with its in-place editors and drop-down list, the custom filter dialog, and snapshots of moved
 * and resized columns. Each fixture test seeds a test database with five events, points a
 * ReplicationSession at it and opens a PendingEventsWindow. It then reads the result back as event
 * ids through the window's StagedDataset. Dialogs are answered by ScriptedDialogs or by lambdas
 * queued with QTimer::singleShot. The last test checks EventGridModel on its own, without a
 * window.
 */
#include "ui/EventGrid.h"

#include "base/Regional.h"
#include "replication/ReplicationSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "ui/Application.h"
#include "ui/CustomFilterDialog.h"
#include "ui/FindDialog.h"
#include "ui/PendingEventsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace envio {
namespace {

using test::TestDatabase;
using Kind = ScriptedDialogs::Kind;

// Grid columns of the pending-events window.
enum Column { TipoDoc, Codigo, Servidor, Fecha, Hora, Op, Mensaje };

// The pending events, listed in this order (by id). Type 1125 has no name.
//   id  type  code    date        time      op  error
//   1   126   ab-100  05/03/2024  10:00:00  M
//   4   229   Ab-300  05/03/2024  09:30:00  I   Lock conflict
//   5   1125  zz-1    04/03/2024  15:00:00  I
//   6   2291  ab-101  06/03/2024  08:00:00  D
//   7   1126  cd-7    04/03/2024  16:00:00  M   Fallo
const char* const listScript =
    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (126, 'PRECIO');"
    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (229, 'DESCTO');"
    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (1126, 'LINEA');"
    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (2291, 'DESLIN');"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_FECREG, RPEV_HORAREG, "
    "RPEV_OPER, RPEV_ERROR) values (1, '002', 126, 'ab-100', '2024-03-05', '10:00:00', 'M', null);"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_FECREG, RPEV_HORAREG, "
    "RPEV_OPER, RPEV_ERROR) values (4, '003', 229, 'Ab-300', '2024-03-05', '09:30:00', 'I', 'Lock conflict');"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_FECREG, RPEV_HORAREG, "
    "RPEV_OPER, RPEV_ERROR) values (5, '002', 1125, 'zz-1', '2024-03-04', '15:00:00', 'I', null);"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_FECREG, RPEV_HORAREG, "
    "RPEV_OPER, RPEV_ERROR) values (6, '004', 2291, 'ab-101', '2024-03-06', '08:00:00', 'D', null);"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_FECREG, RPEV_HORAREG, "
    "RPEV_OPER, RPEV_ERROR) values (7, '002', 1126, 'cd-7', '2024-03-04', '16:00:00', 'M', 'Fallo');";

using Ids = std::vector<int>;
// Ids in the order the list shows them when no sort or filter applies, matching the table above.
const Ids natural = {1, 4, 5, 6, 7};

// Fields are declared so that scoped is destroyed before desktop. TearDown releases window and
// session earlier, in that order.
class EventGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The override is set before the window opens, so dates read as dd/MM/yyyy and times as
        // HH:mm:ss in cells, filters and snapshots.
        regional::setOverride(
            regional::Formats{QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"), QChar(',')});
        setFailureHandler(&Application::showUnhandledFailure);
        origin = std::make_unique<TestDatabase>(std::vector<std::string>{"company.sql"});
        origin->run(listScript);
        session = std::make_unique<ReplicationSession>();
        session->origin().setParameter("Database", origin->location());
        // Only the origin holds the seeded events; the destination is given a separate file path
        // beside the test database.
        session->destination().setParameter("Database", origin->directory() + "/nowhere.fdb");
        window = std::make_unique<PendingEventsWindow>(*session);
        window->show();
        // The window must be exposed and finish activating before focus and key events reach the
        // grid. The ASSERTs stop the test if either wait times out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->activationPending(); }));
        QCoreApplication::processEvents();
        // Keys sent in the tests go to the grid. The focus-loss sort test also depends on the grid
        // starting focused.
        grid().setFocus();
    }

    void TearDown() override {
        // The window was built from *session, so it is destroyed first and never outlives the
        // session.
        window.reset();
        session.reset();
        setFailureHandler({});
        // Clears the handler and the format override so later tests start with the defaults.
        regional::setOverride(std::nullopt);
    }

    EventGrid& grid() { return *window->controls().eventsGrid; }
    StagedDataset& list() { return window->pending().list(); }

    // Relies on grid row r and dataset row r being the same record, so the ids come out in the
    // shown order after any sort and filter.
    Ids shownIds() {
        const int id = list().fieldByName("RPEV_ID").index();
        Ids ids;
        for (int r = 0; r < grid().rows().rowCount(); ++r)
            ids.push_back(static_cast<int>(list().valueAt(r, id).asInteger()));
        return ids;
    }

    // Returns -1 when the grid has no current row, so a lost cursor fails the comparison instead
    // of indexing out of range.
    int currentId() {
        const int row = grid().currentRow();
        return row < 0 ? -1 : shownIds()[static_cast<std::size_t>(row)];
    }

    // Clicks the centre of the title of a logical column, so the click lands on the column even
    // after it has been moved.
    void clickTitle(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        EventGridHeader& header = grid().titles();
        QTest::mouseClick(header.viewport(), Qt::LeftButton, modifiers, header.titleRect(column).center());
    }
    void ctrlClickTitle(int column) { clickTitle(column, Qt::ControlModifier); }
    // Ctrl-click sorts are only marked until Ctrl is released; this key release is what applies
    // them.
    void releaseCtrl() { QTest::keyRelease(&grid(), Qt::Key_Control); }

    // Opens the in-place editor of a filter cell by clicking it.
    QLineEdit* editFilterCell(int column) {
        // The filter row must be visible before its cells have rectangles to click.
        grid().setFilterRowVisible(true);
        EventGridHeader& header = grid().titles();
        const QRect cell = header.filterRect(column);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(cell.left() + 1, cell.center().y()));
        // Null when the click opened no editor.
        return header.filterEditor();
    }
    // The ASSERTs only leave this helper, not the calling test. The editor opens holding the
    // stored text, so it is cleared first. With enter false the editor stays open and nothing is
    // applied.
    void typeFilter(int column, const QString& text, bool enter = true) {
        QLineEdit* editor = editFilterCell(column);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(grid().titles().filterEditorColumn(), column);
        editor->clear();
        QTest::keyClicks(editor, text);
        if (enter)
            QTest::keyClick(editor, Qt::Key_Return);
    }

    std::unique_ptr<TestDatabase> origin;
    std::unique_ptr<ReplicationSession> session;
    std::unique_ptr<PendingEventsWindow> window;
    // Records the dialogs the grid raises, such as the parse-error message read through
    // desktop.texts.
    ScriptedDialogs desktop;
    ScopedDialogs scoped{desktop};
};

// ---- title-click sorting
// ------------------------------------------------------------------------------------

TEST_F(EventGridTest, PlainTitleClicksSortAscendingDescendingAscending) {
    // The cursor starts on row 3 to show that a new order moves it back to row 0.
    grid().setCurrentCell(3, Servidor);
    clickTitle(Codigo);
    EXPECT_EQ(grid().sortState().marker("RPEV_CODIGO"), SortMarker::Ascending);
    // Case-insensitive order of the codes: ab-100 (1), ab-101 (6), Ab-300 (4), cd-7 (7), zz-1 (5).
    EXPECT_EQ(shownIds(), (Ids{1, 6, 4, 7, 5})) << "letter case does not order codes";
    EXPECT_EQ(grid().currentRow(), 0) << "a new order starts at its first row";
    EXPECT_EQ(list().indexName(), "SortIndexEh");

    // Plain clicks only toggle between ascending and descending. They never reach None, unlike
    // Ctrl-clicks.
    clickTitle(Codigo);
    EXPECT_EQ(grid().sortState().marker("RPEV_CODIGO"), SortMarker::Descending);
    EXPECT_EQ(shownIds(), (Ids{5, 7, 4, 6, 1}));
    clickTitle(Codigo);
    EXPECT_EQ(shownIds(), (Ids{1, 6, 4, 7, 5}));

    // A plain click on another title sorts by that column alone.
    clickTitle(Fecha);
    EXPECT_EQ(grid().sortState().marker("RPEV_CODIGO"), SortMarker::None);
    EXPECT_EQ(grid().sortState().markedColumns(), std::vector<std::string>{"RPEV_FECREG"});
    // Only the ends are checked: ids 5 and 7 share 04/03 and ids 1 and 4 share 05/03, and a
    // date-only index does not fix their order within a day.
    EXPECT_EQ(shownIds().front(), 5);
    EXPECT_EQ(shownIds().back(), 6);
    // The previous index on the code is replaced, not kept beside the new one.
    ASSERT_EQ(list().indexes().size(), 1u);
    EXPECT_EQ(list().indexes()[0].fields, std::vector<std::string>{"RPEV_FECREG"});
}

TEST_F(EventGridTest, CtrlClicksCycleThroughNoneAndApplyWhenCtrlIsReleased) {
    // Ctrl-clicks cycle Ascending, Descending, None. The marker changes at once, but rows move
    // only on release.
    ctrlClickTitle(Codigo);
    EXPECT_EQ(grid().sortState().marker("RPEV_CODIGO"), SortMarker::Ascending);
    EXPECT_EQ(shownIds(), natural) << "nothing is reordered while Ctrl is held";
    releaseCtrl();
    EXPECT_EQ(shownIds(), (Ids{1, 6, 4, 7, 5}));

    ctrlClickTitle(Codigo);
    releaseCtrl();
    EXPECT_EQ(shownIds(), (Ids{5, 7, 4, 6, 1}));

    ctrlClickTitle(Codigo);
    releaseCtrl();
    EXPECT_EQ(grid().sortState().marker("RPEV_CODIGO"), SortMarker::None);
    EXPECT_EQ(shownIds(), natural);
    // Reaching None drops the index entirely, so the dataset falls back to its listed order.
    EXPECT_EQ(list().indexName(), "");
    EXPECT_TRUE(list().indexes().empty());
}

TEST_F(EventGridTest, CtrlClicksOnDateThenTimeOrderByBothWithPositionNumbers) {
    ctrlClickTitle(Fecha);
    // Numbers appear only once two or more columns are marked. They are 1-based and follow click
    // order.
    EXPECT_EQ(grid().sortState().shownPosition("RPEV_FECREG"), 0) << "a single marked column shows no number";
    ctrlClickTitle(Hora);
    releaseCtrl();
    // Date then time: 5 (04/03 15:00), 7 (04/03 16:00), 4 (05/03 09:30), 1 (05/03 10:00), 6
    // (06/03).
    EXPECT_EQ(shownIds(), (Ids{5, 7, 4, 1, 6}));
    EXPECT_EQ(grid().sortState().shownPosition("RPEV_FECREG"), 1);
    EXPECT_EQ(grid().sortState().shownPosition("RPEV_HORAREG"), 2);
    ASSERT_EQ(list().indexes().size(), 1u);
    EXPECT_EQ(list().indexes()[0].fields, (std::vector<std::string>{"RPEV_FECREG", "RPEV_HORAREG"}));

    // Date descending keeps the time ascending within a day.
    ctrlClickTitle(Fecha);
    // Fecha flips to descending but keeps position 1: 6 (06/03), then 4 and 1 (05/03, time
    // ascending), then 5 and 7.
    releaseCtrl();
    EXPECT_EQ(shownIds(), (Ids{6, 4, 1, 5, 7}));
    EXPECT_EQ(list().indexes()[0].descending, std::vector<std::string>{"RPEV_FECREG"});
}

TEST_F(EventGridTest, APendingSortIsAppliedWhenTheGridLosesTheFocus) {
    // Focus changes are delivered only to an active window, so the wait comes before moving the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(grid().hasFocus());
    ctrlClickTitle(Codigo);
    // Nothing releases Ctrl here: losing the focus alone applies the pending order.
    window->controls().filterRowBox->setFocus();
    EXPECT_EQ(shownIds(), (Ids{1, 6, 4, 7, 5}));
    EXPECT_FALSE(grid().sortState().applyPending());
}

TEST_F(EventGridTest, TipoDocSortsByTheNamesItShows) {
    // Event 5 has type 1125, which has no TIPO_DOCUMENTO row. Its empty name sorts before every
    // named type.
    clickTitle(TipoDoc);
    // The event without a type name comes first, then DESCTO, DESLIN, LINEA, PRECIO.
    EXPECT_EQ(shownIds(), (Ids{5, 4, 6, 7, 1}));
}

// ---- incremental search
// -------------------------------------------------------------------------------------

TEST_F(EventGridTest, TypingJumpsToTheFirstRowWhoseTextBeginsWithIt) {
    // The cursor starts on the last row, yet the match on row 1 is found: the search is not
    // limited to rows below the cursor.
    grid().setCurrentCell(4, Codigo);
    // Matching ignores case: "ab-3" finds Ab-300.
    QTest::keyClicks(&grid(), QStringLiteral("ab-3"));
    EXPECT_EQ(currentId(), 4);
    EXPECT_TRUE(grid().search().active());
    EXPECT_EQ(grid().search().text(), QStringLiteral("Ab-3"))
        << "the text takes the found cell's letter case";
    EXPECT_TRUE(grid().searchTimerRunning());
    EXPECT_EQ(grid().searchTimeout(), 1500);

    // A character that matches no row is dropped.
    QTest::keyClicks(&grid(), QStringLiteral("x"));
    EXPECT_EQ(currentId(), 4);
    EXPECT_EQ(grid().search().text(), QStringLiteral("Ab-3"));

    QTest::keyClick(&grid(), Qt::Key_Backspace);
    EXPECT_EQ(grid().search().text(), QStringLiteral("Ab-"));

    // Called directly rather than waiting the 1500 ms the timer would take.
    grid().searchTimedOut();
    EXPECT_FALSE(grid().search().active());
    EXPECT_EQ(grid().search().text(), QString());
    EXPECT_FALSE(grid().searchTimerRunning());

    // After the time-out typing starts afresh, in the shown order.
    clickTitle(Codigo);
    clickTitle(Codigo);
    grid().setCurrentCell(0, Codigo);
    QTest::keyClicks(&grid(), QStringLiteral("AB"));
    EXPECT_EQ(currentId(), 4) << "descending: Ab-300 comes before ab-101 and ab-100";
    EXPECT_EQ(grid().search().text(), QStringLiteral("Ab"));
}

TEST_F(EventGridTest, CtrlEnterFindsTheNextAndCtrlShiftEnterThePreviousMatch) {
    // Starting on row 2 (id 5), "ab" still lands on row 0 (id 1), the first match from the top.
    grid().setCurrentCell(2, Codigo);
    QTest::keyClicks(&grid(), QStringLiteral("ab"));
    EXPECT_EQ(currentId(), 1);
    QTest::keyClick(&grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(currentId(), 4);
    // Ctrl+Enter steps through the matches below the cursor: id 4 on row 1, then id 6 on row 3.
    // Nothing below row 3 begins with "ab".
    QTest::keyClick(&grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(currentId(), 6);
    QTest::keyClick(&grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(currentId(), 6) << "no match below";
    QTest::keyClick(&grid(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(currentId(), 4);
    EXPECT_TRUE(grid().search().active());
}

TEST_F(EventGridTest, EnterEscAndF2EndTheSearchAndKeepTheirOrdinaryEffect) {
    grid().setCurrentCell(0, Codigo);
    // Only zz-1 begins with "zz", so the cursor goes to row 2.
    QTest::keyClicks(&grid(), QStringLiteral("zz"));
    ASSERT_EQ(currentId(), 5);
    QTest::keyClick(&grid(), Qt::Key_Return);
    EXPECT_FALSE(grid().search().active());
    EXPECT_EQ(grid().currentColumn(), Servidor) << "Enter moves on like Tab";
    EXPECT_EQ(currentId(), 5);

    // The cursor is now in the Servidor column, where every company code begins with "0", so the
    // search starts.
    QTest::keyClicks(&grid(), QStringLiteral("0"));
    ASSERT_TRUE(grid().search().active());
    // Ctrl+A selects everything; the selection is checked rather than the search.
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(grid().selection().isAll());
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_FALSE(grid().search().active());
    EXPECT_FALSE(grid().selection().isAll()) << "Esc also clears the selection";

    QTest::keyClicks(&grid(), QStringLiteral("0"));
    QTest::keyClick(&grid(), Qt::Key_F2);
    EXPECT_FALSE(grid().search().active());
}

TEST_F(EventGridTest, TheFirstCtrlFStartsASearchShownInTheCellAndTheSecondOpensTheFindDialog) {
    grid().setCurrentCell(0, Codigo);
    int shown = 0;
    int presetColumn = -1;
    const auto answer = [&] {
        FindDialog* dialog = FindDialog::existing();
        if (!dialog || !dialog->isVisible())
            return;
        ++shown;
        presetColumn = dialog->findIn->currentIndex();
        dialog->reject();
    };
    // The rectangle of row 0's code cell, used to detect the yellow search marker painted there.
    const QRect cell = grid().visualRect(grid().model()->index(0, Codigo));
    const auto yellowInCell = [&] {
        // Grabs only that cell's pixels and looks for an exact yellow pixel.
        const QImage picture = grid().viewport()->grab(cell).toImage();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) == QColor(Qt::yellow))
                    return true;
        return false;
    };
    ASSERT_FALSE(yellowInCell());

    // The answer runs on the next event-loop pass. If no dialog is visible by then, it does
    // nothing and shown stays 0.
    QTimer::singleShot(0, answer);
    QTest::keyClick(&grid(), Qt::Key_F, Qt::ControlModifier);
    // Lets the queued answer run and find no dialog, proving the first Ctrl+F opened none.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(grid().search().active());
    EXPECT_EQ(grid().search().text(), QString());
    EXPECT_TRUE(yellowInCell()) << "the started search is marked in the current cell";
    // No time-out: the search waits for the operator.
    QTest::qWait(SearchState::timeoutMs + 300);
    EXPECT_TRUE(grid().search().active());

    QTimer::singleShot(0, answer);
    QTest::keyClick(&grid(), Qt::Key_F, Qt::ControlModifier);
    // shown is already 1 when keyClick returns, so the dialog was shown and answered during the
    // key press itself.
    EXPECT_EQ(shown, 1);
    // The dialog's column choice is preset to the grid's current column.
    EXPECT_EQ(presetColumn, Codigo);
    EXPECT_FALSE(grid().search().active());
}

// ---- keys and selection
// -------------------------------------------------------------------------------------

TEST_F(EventGridTest, TabAndEnterMoveAcrossColumnsWrappingToTheNextRow) {
    // Op is the next-to-last column, so two Tabs cross the row end: Mensaje, then TipoDoc on the
    // next row.
    grid().setCurrentCell(0, Op);
    QTest::keyClick(&grid(), Qt::Key_Tab);
    EXPECT_EQ(grid().currentColumn(), Mensaje);
    QTest::keyClick(&grid(), Qt::Key_Tab);
    EXPECT_EQ(grid().currentRow(), 1);
    EXPECT_EQ(grid().currentColumn(), TipoDoc);
    // Backtab crosses the row boundary in the other direction.
    QTest::keyClick(&grid(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid().currentRow(), 0);
    EXPECT_EQ(grid().currentColumn(), Mensaje);
    QTest::keyClick(&grid(), Qt::Key_Return);
    EXPECT_EQ(grid().currentRow(), 1);
    EXPECT_EQ(grid().currentColumn(), TipoDoc);
    // recNo is 1-based: grid row 1 is record 2.
    EXPECT_EQ(list().recNo(), 2) << "the dataset follows the grid";

    // On the last row and last column there is nowhere to go, so Tab leaves the cell unchanged.
    grid().setCurrentCell(4, Mensaje);
    QTest::keyClick(&grid(), Qt::Key_Tab);
    EXPECT_EQ(grid().currentRow(), 4);
    EXPECT_EQ(grid().currentColumn(), Mensaje);
}

TEST_F(EventGridTest, TheSelectionFollowsKeysAndClicks) {
    grid().setCurrentCell(1, Codigo);
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(grid().selection().isAll());
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_TRUE(grid().selection().isAll()) << "Down moves but keeps the selection";
    EXPECT_EQ(grid().currentRow(), 2);
    // A sideways move, unlike Down, drops the select-all state.
    QTest::keyClick(&grid(), Qt::Key_Left);
    EXPECT_FALSE(grid().selection().isAll());

    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_FALSE(grid().selection().isAll());
    EXPECT_EQ(grid().currentRow(), 0);

    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    const QPoint cell = grid().visualRect(grid().rows().index(3, Servidor)).center();
    // The right click on row 3 of a select-all leaves both the selection and the cursor unchanged.
    QTest::mouseClick(grid().viewport(), Qt::RightButton, Qt::NoModifier, cell);
    EXPECT_TRUE(grid().selection().isAll()) << "a right click on a selected cell keeps the selection";
    // A left click replaces the selection and moves the cursor and the dataset record together
    // (row 3, record 4).
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_FALSE(grid().selection().isAll());
    EXPECT_EQ(grid().currentRow(), 3);
    EXPECT_EQ(list().recNo(), 4);
}

// ---- filter row
// ---------------------------------------------------------------------------------------------

TEST_F(EventGridTest, AFilterCellEditedInPlaceFiltersOnEnter) {
    typeFilter(Codigo, QStringLiteral("ab%"));
    // Enter closes the editor as well as applying the filter.
    EXPECT_EQ(grid().titles().filterEditor(), nullptr);
    EXPECT_EQ(grid().filterRow().text("RPEV_CODIGO"), QStringLiteral("ab%"));
    EXPECT_EQ(list().filterText(), " [RPEV_CODIGO] Like 'ab%'");
    EXPECT_TRUE(list().filtered());
    // Like ignores case here: 'ab%' also admits Ab-300 (id 4).
    EXPECT_EQ(shownIds(), (Ids{1, 4, 6}));
    EXPECT_EQ(grid().currentRow(), 0);

    // Like without a wildcard matches the whole text only.
    typeFilter(Codigo, QStringLiteral("ab"));
    EXPECT_EQ(shownIds(), Ids{});
    typeFilter(Codigo, QStringLiteral("zz-1"));
    EXPECT_EQ(shownIds(), Ids{5});
}

TEST_F(EventGridTest, LeavingAFilterCellStoresItsTextWithoutApplyingIt) {
    // With enter false the text is typed but not submitted; endFilterEdit then stores it without
    // filtering.
    typeFilter(Op, QStringLiteral("I"), false);
    grid().titles().endFilterEdit();
    EXPECT_EQ(grid().filterRow().text("RPEV_OPER"), QStringLiteral("I"));
    EXPECT_EQ(shownIds(), natural);

    // Enter in another cell applies both, joined with AND.
    typeFilter(Fecha, QStringLiteral("05/03/2024"));
    // A date is compared with = rather than Like. The stored Op text is applied together with it,
    // the clauses following column order. Only event 4 is on 05/03 with op I.
    EXPECT_EQ(list().filterText(), " [RPEV_FECREG] = '05/03/2024' AND  [RPEV_OPER] Like 'I'");
    EXPECT_EQ(shownIds(), Ids{4});

    // Moving the focus away ends editing as well.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* editor = editFilterCell(Op);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("x"));
    grid().setFocus();
    // The editor closes in response to the focus change, hence the wait instead of an immediate
    // check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid().titles().filterEditor() == nullptr; }));
    EXPECT_EQ(grid().filterRow().text("RPEV_OPER"), QStringLiteral("x"));
}

TEST_F(EventGridTest, EscInAFilterCellDropsWhatWasTyped) {
    typeFilter(Op, QStringLiteral("M"));
    QLineEdit* editor = editFilterCell(Op);
    ASSERT_NE(editor, nullptr);
    // Reopening shows the stored text, which Esc reverts to.
    EXPECT_EQ(editor->text(), QStringLiteral("M"));
    QTest::keyClicks(editor, QStringLiteral("D"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid().titles().filterEditor(), nullptr);
    EXPECT_EQ(grid().filterRow().text("RPEV_OPER"), QStringLiteral("M"));
    // Still filtered by M: events 1 and 7.
    EXPECT_EQ(shownIds(), (Ids{1, 7}));
}

TEST_F(EventGridTest, AFilterTextThatDoesNotParseIsShownAndNotStored) {
    typeFilter(Codigo, QStringLiteral("cd%"));
    ASSERT_EQ(shownIds(), Ids{7});
    typeFilter(Codigo, QStringLiteral("'abc"));
    // The parse failure is reported through a message dialog, captured by desktop.
    EXPECT_EQ(desktop.texts(Kind::Message),
              QStringList{QStringLiteral("Se presento el siguiente error: Quote is absent: 'abc")});
    EXPECT_EQ(grid().filterRow().text("RPEV_CODIGO"), QStringLiteral("cd%"));
    // The rows keep the last filter that parsed.
    EXPECT_EQ(shownIds(), Ids{7});
}

TEST_F(EventGridTest, FilterListEntries) {
    const int error = Mensaje;
    // Empty and NotEmpty store =Null and <>Null and apply at once. Events 1, 5 and 6 have no error
    // text.
    grid().filterListChosen(error, FilterMenuEntry::Empty);
    EXPECT_EQ(grid().filterRow().text("RPEV_ERROR"), QStringLiteral("=Null"));
    EXPECT_EQ(shownIds(), (Ids{1, 5, 6}));
    grid().filterListChosen(error, FilterMenuEntry::NotEmpty);
    EXPECT_EQ(grid().filterRow().text("RPEV_ERROR"), QStringLiteral("<>Null"));
    EXPECT_EQ(shownIds(), (Ids{4, 7}));

    // setFilterText only stores the text; applyFilter combines it with the stored error filter.
    grid().setFilterText(Codigo, QStringLiteral("cd%"));
    grid().applyFilter();
    EXPECT_EQ(list().filterText(), " [RPEV_CODIGO] Like 'cd%' AND  [RPEV_ERROR] IS NOT NULL");
    EXPECT_EQ(shownIds(), Ids{7});

    // All clears only this column's text. The code filter still leaves event 7.
    grid().filterListChosen(error, FilterMenuEntry::All);
    EXPECT_EQ(grid().filterRow().text("RPEV_ERROR"), QString());
    EXPECT_EQ(shownIds(), Ids{7});

    grid().filterListChosen(error, FilterMenuEntry::ClearFilter);
    EXPECT_EQ(grid().filterRow().text("RPEV_CODIGO"), QString());
    // ClearFilter empties every column's text, not just the column the entry was chosen on.
    EXPECT_EQ(list().filterText(), "1=1");
    EXPECT_EQ(shownIds(), natural);

    // The order entries keep the other columns' markers.
    clickTitle(Fecha);
    grid().filterListChosen(Hora, FilterMenuEntry::OrderDescending);
    EXPECT_EQ(grid().sortState().markedColumns(), (std::vector<std::string>{"RPEV_FECREG", "RPEV_HORAREG"}));
    EXPECT_EQ(shownIds(), (Ids{7, 5, 1, 4, 6}));
    grid().filterListChosen(Hora, FilterMenuEntry::OrderAscending);
    EXPECT_EQ(shownIds(), (Ids{5, 7, 4, 1, 6}));
}

TEST_F(EventGridTest, TheDropDownButtonOfAFilterCellOpensTheFilterList) {
    grid().setFilterRowVisible(true);
    QStringList captions;
    // Queued so it runs inside the popup's own loop, which the button click below starts. It
    // records the captions, with separators as "-", then chooses (Empty) with Enter.
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!list)
            return;
        QAction* empty = nullptr;
        for (QAction* a : list->actions()) {
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->text() == QStringLiteral("(Empty)"))
                empty = a;
        }
        list->setActiveAction(empty);
        QTest::keyClick(list, Qt::Key_Return);
    });
    EventGridHeader& header = grid().titles();
    QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier,
                      header.filterButtonRect(Mensaje).center());
    EXPECT_EQ(
        captions,
        (QStringList{QStringLiteral("(Order by ascending)"), QStringLiteral("(Order by descending)"),
                     QStringLiteral("-"), QStringLiteral("(Clear filter)"), QStringLiteral("(Custom...)"),
                     QStringLiteral("(All)"), QStringLiteral("(Not empty)"), QStringLiteral("(Empty)")}));
    // Choosing (Empty) from the list has the same effect as FilterMenuEntry::Empty above.
    EXPECT_EQ(grid().filterRow().text("RPEV_ERROR"), QStringLiteral("=Null"));
    EXPECT_EQ(shownIds(), (Ids{1, 5, 6}));
}

TEST_F(EventGridTest, TipoDocIsFilteredByTheTypeNames) {
    // TipoDoc filters on the names it shows, not on the type codes.
    grid().setFilterText(TipoDoc, QStringLiteral("DESCTO"));
    grid().applyFilter();
    EXPECT_EQ(shownIds(), Ids{4});
    grid().setFilterText(TipoDoc, QStringLiteral("in (PRECIO, LINEA)"));
    grid().applyFilter();
    EXPECT_EQ(shownIds(), (Ids{1, 7}));
    // An unknown name throws as soon as the text is set, and the stored text stays as before. The
    // text is kept under NomTipo, not RPEV_TIPO.
    EXPECT_THROW(grid().setFilterText(TipoDoc, QStringLiteral("NINGUNO")), Error);
    EXPECT_EQ(grid().filterRow().text("NomTipo"), QStringLiteral("in (PRECIO, LINEA)"));
}

TEST_F(EventGridTest, TheCustomFilterDialogOpensWithTheColumnsFilterAndAppliesOnOk) {
    grid().setFilterText(Codigo, QStringLiteral("~ab%"));
    grid().applyFilter();

    CustomFilterFields opened;
    QString caption;
    // Runs inside the dialog opened by the Custom entry below. It captures how the dialog was
    // preset, then adds an OR with ends-with 7 and confirms.
    QTimer::singleShot(0, [&] {
        CustomFilterDialog* dialog = CustomFilterDialog::existing();
        if (!dialog)
            return;
        caption = dialog->windowTitle();
        opened = dialog->fields();
        dialog->secondOperator->setCurrentIndex(static_cast<int>(CustomFilterOperator::EndsWith));
        dialog->secondValue->setText(QStringLiteral("7"));
        dialog->orChoice->setChecked(true);
        dialog->okButton->click();
    });
    grid().filterListChosen(Codigo, FilterMenuEntry::Custom);
    EXPECT_EQ(caption, QStringLiteral("Custom filter"));
    // The dialog is preset by reading the column's stored "~ab%" back as begins-with "ab".
    EXPECT_EQ(opened.first.op, CustomFilterOperator::BeginsWith);
    EXPECT_EQ(opened.first.value, QStringLiteral("ab"));
    EXPECT_EQ(opened.second.op, CustomFilterOperator::Empty);
    EXPECT_EQ(grid().filterRow().text("RPEV_CODIGO"), QStringLiteral("~ab% OR ~%7"));
    // Codes beginning with ab (1, 4, 6), or ending with 7 (7).
    EXPECT_EQ(shownIds(), (Ids{1, 4, 6, 7}));

    // The operator is changed and then cancelled; the stored text and the rows must stay
    // unchanged.
    QTimer::singleShot(0, [&] {
        if (CustomFilterDialog* dialog = CustomFilterDialog::existing()) {
            dialog->firstOperator->setCurrentIndex(static_cast<int>(CustomFilterOperator::IsBlank));
            dialog->cancelButton->click();
        }
    });
    grid().filterListChosen(Codigo, FilterMenuEntry::Custom);
    EXPECT_EQ(grid().filterRow().text("RPEV_CODIGO"), QStringLiteral("~ab% OR ~%7"));
    EXPECT_EQ(shownIds(), (Ids{1, 4, 6, 7}));
}

// ---- columns and what an export sees
// ------------------------------------------------------------------------

TEST_F(EventGridTest, MovedAndResizedColumnsAreExportedAsShown) {
    // Servidor is moved to the first shown place. resizeSection takes the logical index of Codigo.
    grid().titles().moveSection(grid().titles().visualIndex(Servidor), 0);
    grid().titles().resizeSection(Codigo, 120);
    // Logical columns listed in their shown order.
    EXPECT_EQ(grid().shownColumns(), (std::vector<int>{Servidor, TipoDoc, Codigo, Fecha, Hora, Op, Mensaje}));

    grid().setCurrentCell(1, Codigo);
    // Columns come out in shown order, so Codigo is at position 2 with its new width.
    // focusedColumn counts shown places, not logical columns.
    const GridSnapshot all = grid().snapshot(GridSelection::State::All);
    ASSERT_EQ(all.columns.size(), 7u);
    EXPECT_EQ(all.columns[0].title, QStringLiteral("Servidor"));
    EXPECT_EQ(all.columns[2].width, 120);
    EXPECT_EQ(all.focusedColumn, 2);
    EXPECT_EQ(all.rows.size(), 5u);
    EXPECT_EQ(all.currentRow, 1);
    EXPECT_EQ(all.name, QStringLiteral("GridPendientes"));
    EXPECT_EQ(all.pixelsPerInch, grid().logicalDpiX());
    // The snapshot takes its window colour from the grid's Base palette entry.
    const QColor base = grid().palette().color(QPalette::Base);
    EXPECT_EQ(all.palette.window,
              (GridRgb{static_cast<std::uint8_t>(base.red()), static_cast<std::uint8_t>(base.green()),
                       static_cast<std::uint8_t>(base.blue())}));

    // The looked-up column carries its key; dates keep their values.
    const GridCell& type = all.rows[1][1];
    EXPECT_EQ(type.text, QStringLiteral("DESCTO"));
    EXPECT_EQ(type.keyValues, QStringList{QStringLiteral("229")});
    ASSERT_TRUE(all.columns[1].field);
    EXPECT_TRUE(all.columns[1].field->lookup);
    EXPECT_EQ(all.rows[1][3].value, Value::date(QDate(2024, 3, 5)));
    EXPECT_EQ(all.rows[1][3].text, QStringLiteral("05/03/2024"));

    // With State::None only the current row is taken, and currentRow indexes into that one row.
    const GridSnapshot focused = grid().snapshot(GridSelection::State::None);
    ASSERT_EQ(focused.rows.size(), 1u);
    EXPECT_EQ(focused.cell(focused.currentRow, focused.focusedColumn).text, QStringLiteral("Ab-300"));

    // The filter expression follows the shown column order.
    grid().setFilterText(Codigo, QStringLiteral("~a%"));
    grid().setFilterText(Servidor, QStringLiteral("003"));
    grid().applyFilter();
    // Servidor's clause comes first because it is now shown first; the leading ~ of "~a%" does not
    // appear in the Like pattern.
    EXPECT_EQ(list().filterText(), " [RPEV_COMPANIA] Like '003' AND  [RPEV_CODIGO] Like 'a%'");
    EXPECT_EQ(shownIds(), Ids{4});
}

// Builds the model straight on an opened PendingEvents, without a window, on two columns: the
// numeric id and the code.
TEST(EventGridModelTest, NumbersAreRightAlignedAndTextsLeft) {
    regional::setOverride(
        regional::Formats{QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"), QChar(',')});
    TestDatabase origin({"company.sql"});
    origin.run(listScript);
    ReplicationSession session;
    session.origin().setParameter("Database", origin.location());
    PendingEvents pending(session);
    pending.open();
    EventGridModel model(pending.list(), {{"RPEV_ID", QStringLiteral("Id"), 40, {}},
                                          {"RPEV_CODIGO", QStringLiteral("C"), 40, {}}});
    EXPECT_EQ(model.alignment(0), GridAlignment::Right);
    EXPECT_EQ(model.alignment(1), GridAlignment::Left);
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    // Row 1 is event 4, shown as plain digits.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("4"));
    // The header comes out as "Código" even though the column was given the title "C".
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Código"));
    // EXPECT failures do not return, so the override is always cleared here.
    regional::setOverride(std::nullopt);
}

} // namespace
} // namespace envio
