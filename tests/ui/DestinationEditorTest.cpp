// The destination list as the operator works it with keys and the mouse: the editor's boxes, "Grabar", the
// window's close, the rows after a run, and the keyboard's way through the window.
#include "OperatorSite.h"
#include "app/StartArguments.h"
#include "support/ScriptedDialogs.h"
#include "ui/CompanySelector.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetNavigator.h"
#include "ui/DatasetTableModel.h"
#include "ui/MainWindow.h"
#include "ui/RunStatusBar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace envio {
namespace {

using Kind = ScriptedDialogs::Kind;

// The tests pass these values as column numbers to index(row, column), so they assume the list's
// column order: Id 0, Nombre 1, Servidor 2, CodCia 3.
enum Column { Id, Nombre, Servidor, CodCia };

// The exact text of the Confirm asked when leaving with unsaved changes. It is compared with
// QStringList equality, so any change of wording fails the close test.
const QString unsavedQuestion =
    QStringLiteral("La lista de compañías tiene cambios sin grabar. ¿Desea salir de todos modos?");

// Each test gets a fresh fixture. Members are destroyed in reverse order of declaration, so the
// window goes first, while the scripted dialogs are still in place. `scoped` holds `desktop` by
// reference, so `desktop` must be declared before it.
class DestinationEditorTest : public testing::Test {
protected:
    // The window started as the command line starts it (logged in, connected to 001, one run made), active
    // on the screen.
    void open() {
        window = std::make_unique<MainWindow>(
            StartArguments::fromCommandLine(site.arguments(QStringLiteral("001"), QStringLiteral("1"))));
        test::startWindow(*window);
        window->activateWindow();
        // An ASSERT inside a helper returns only from open(), not from the test, so the calling
        // test goes on after a failure here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Nothing is recorded at start, so every later check of desktop.calls() sees only what the
        // test itself caused.
        ASSERT_TRUE(desktop.calls().empty());
    }

    const MainWindow::Controls& controls() const { return window->controls(); }
    DatasetTableModel& rows() { return window->destinationRows(); }
    // Dereferences editorGrid, so it must only be called after open().
    DatasetGrid& editor() { return *controls().editorGrid; }

    void clickConfigurar() {
        QTest::mouseClick(controls().editDestinationsButton, Qt::LeftButton);
        // Every editing test calls this after open(); the panel must be shown before its grid can
        // take clicks or keys.
        ASSERT_TRUE(controls().editorPanel->isVisible());
    }

    // The box the grid opened over the current cell, once the operator has started typing.
    QLineEdit* cellBox() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

    // Types into a cell as the operator does: the first key opens the cell's box over the old value, the
    // others go into the box; Enter, when asked for, leaves the box.
    void typeInto(int row, int column, const QString& text, bool enter = true) {
        // The grid must hold the focus so that the click and the first key go to it rather than to
        // whatever had focus before.
        editor().setFocus(Qt::OtherFocusReason);
        // Clicking the centre of the cell's rectangle makes it current; this only works if the
        // cell is scrolled into view.
        QTest::mouseClick(editor().viewport(), Qt::LeftButton, {},
                          editor().visualRect(editor().model()->index(row, column)).center());
        // Lets the click take effect before the first key, so the key lands on the new current
        // cell.
        QCoreApplication::processEvents();
        // Keys go one at a time because the first one moves the focus into the box; after that
        // cellBox() is no longer null and receives the rest.
        for (const QChar c : text)
            QTest::keyClicks(cellBox() ? static_cast<QWidget*>(cellBox()) : &editor(), QString(c));
        // Passing false leaves the box open, so a test can inspect it or press "Grabar" while the
        // row is still being typed.
        if (enter) {
            QTest::keyClick(cellBox(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
    }

    // Reads through the table model rather than the grid, so it shows what the list holds, not
    // what a box still open over a cell shows.
    QString cell(int row, int column) { return rows().index(row, column).data().toString(); }

    test::OperatorSite site;
    ScriptedDialogs desktop;
    ScopedDialogs scoped{desktop};
    std::unique_ptr<MainWindow> window;
};

// The first close is refused and the second accepted, so the question must be asked once for each
// attempt.
TEST_F(DestinationEditorTest, ClosingTheWindowWithUnsavedRowsAsksTheQuestionOfSalir) {
    open();
    clickConfigurar();
    typeInto(0, Nombre, QStringLiteral("Sin grabar"));
    ASSERT_EQ(cell(0, Nombre), QStringLiteral("Sin grabar"));

    // The title bar's close, as the window system asks for it.
    desktop.setNextConfirm(false);
    // Closing through the QWindow takes the same route as the title bar's button, not
    // QWidget::close.
    window->windowHandle()->close();
    EXPECT_TRUE(window->isVisible());
    // Exactly one question, with the exact text.
    EXPECT_EQ(desktop.texts(Kind::Confirm), QStringList{unsavedQuestion});

    desktop.setNextConfirm(true);
    window->windowHandle()->close();
    EXPECT_FALSE(window->isVisible());
    // The second attempt asked again instead of remembering the first answer.
    EXPECT_EQ(desktop.texts(Kind::Confirm).size(), 2);
}

// The table is redefined with RPPR_SERVIDOR VARCHAR(40) and RPPR_COD CHAR(3); the boxes' limits
// must follow those sizes.
TEST_F(DestinationEditorTest, TypingStopsAtTheSizeTheDatabaseDeclaresForTheColumn) {
    // Read from the database when the list is read: this one keeps shorter server names than usual.
    site.install.company("001").run(
        "DROP TABLE REPLICA_PRECIOS;"
        "CREATE TABLE REPLICA_PRECIOS (RPPR_ID INTEGER NOT NULL PRIMARY KEY, RPPR_NOMBRE VARCHAR(60), "
        "RPPR_SERVIDOR VARCHAR(40), RPPR_COD CHAR(3) NOT NULL);");
    // The row is added after the table is recreated, because the DROP leaves the new table empty.
    site.install.addDestination("001", 1, "Sucursal Norte", "002");
    open();
    clickConfigurar();

    // Typing "002" fills the CHAR(3) box exactly and leaves it open, full.
    typeInto(0, CodCia, QStringLiteral("002"), false);
    ASSERT_NE(cellBox(), nullptr);
    EXPECT_EQ(cellBox()->maxLength(), 3);
    EXPECT_TRUE(desktop.calls().empty());
    // The key the full box refuses is not lost without a word: the beep, and the limit beside the box.
    QTest::keyClicks(cellBox(), QStringLiteral("9"));
    EXPECT_EQ(cellBox()->text(), QStringLiteral("002"));
    // Exactly one call is recorded: a Beep with empty texts.
    const std::vector<ScriptedDialogs::Call> beep{{Kind::Beep, {}, {}}};
    EXPECT_EQ(desktop.calls(), beep);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Máximo 3 caracteres"));
    // Escape leaves the box, so the next typeInto starts on a closed cell.
    QTest::keyClick(cellBox(), Qt::Key_Escape);

    // 50 characters are typed and only the first 40 fit. The other 10 keys are refused, so the box
    // holds 40 's'.
    typeInto(0, Servidor, QString(50, QLatin1Char('s')), false);
    ASSERT_NE(cellBox(), nullptr);
    EXPECT_EQ(cellBox()->maxLength(), 40);
    EXPECT_EQ(cellBox()->text(), QString(40, QLatin1Char('s')));
}

// 29 rows are added to the one already there, giving 30 rows: more than a 300-pixel-high window
// shows, so the list can scroll.
TEST_F(DestinationEditorTest, TheCurrentRowAndTheScrollPositionStayAfterARun) {
    for (int id = 2; id <= 30; ++id)
        site.install.addDestination("001", id, "Sucursal " + std::to_string(id), "002");
    open();
    window->resize(640, 300);
    QCoreApplication::processEvents();
    DatasetGrid& grid = *controls().destinationsGrid;
    grid.verticalScrollBar()->setValue(10);
    QCoreApplication::processEvents();
    // Reads the value back because the scroll bar may not go exactly to 10; the test needs only
    // that it moved.
    const int scrolled = grid.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // Clicks the row drawn at the middle of the viewport, which is a row visible after the scroll.
    const int clicked = grid.rowAt(grid.viewport()->height() / 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(clicked, Nombre)).center());
    QCoreApplication::processEvents();
    const QString name = cell(clicked, Nombre);
    ASSERT_EQ(rows().currentRow(), clicked);

    const int runs = site.startLines();
    QTest::mouseClick(controls().sendButton, Qt::LeftButton);
    // Waits until a new start line is counted and the send has ended, so the list has been
    // refreshed before the checks.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return site.startLines() > runs && !window->session().sendInProgress(); }));
    QCoreApplication::processEvents();

    // The same name, the same row index in the grid and the same scroll value must all survive the
    // run.
    EXPECT_EQ(cell(rows().currentRow(), Nombre), name);
    EXPECT_EQ(grid.currentIndex().row(), clicked);
    EXPECT_EQ(grid.verticalScrollBar()->value(), scrolled);

    // So does a second "Conectar", which reads the list anew.
    QTest::mouseClick(controls().connectOriginButton, Qt::LeftButton);
    // The checks below run after the list has been read anew.
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(rows().currentRow(), Nombre), name);
    EXPECT_EQ(grid.verticalScrollBar()->value(), scrolled);
}

// The added row reuses Id 1, which the existing row already holds, so the database refuses the
// save.
TEST_F(DestinationEditorTest, ARefusedGrabarKeepsTheEditorOpenOnTheRefusedRow) {
    open();
    clickConfigurar();
    // A new row with the Id of the existing one.
    editor().setFocus(Qt::OtherFocusReason);
    // Insert adds a row and makes it current; its index is read from the model rather than
    // assumed.
    QTest::keyClick(&editor(), Qt::Key_Insert);
    const int added = rows().currentRow();
    typeInto(added, Id, QStringLiteral("1"));
    typeInto(added, Nombre, QStringLiteral("Sucursal Sur"));
    typeInto(added, CodCia, QStringLiteral("009"));
    // Editing alone shows the unsaved note, before any save is tried.
    EXPECT_TRUE(controls().unsavedNote->isVisible());

    QTest::mouseClick(controls().saveDestinationsButton, Qt::LeftButton);
    QCoreApplication::processEvents();

    // The error capture's box, then what failed in the operator's words, with the server's text after them.
    ASSERT_EQ(desktop.texts(Kind::Error).size(), 1);
    const QStringList messages = desktop.texts(Kind::Message);
    ASSERT_EQ(messages.size(), 1);
    // The fixed wording ends in a newline; whatever the server said follows it, so only the start
    // is matched.
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral(
        "No se grabó la lista de compañías: la base de datos rechazó la fila con Id 1 y CodCia "
        "009; corríjala y pulse \"Grabar\" de nuevo. Los cambios siguen sin grabar.\n")))
        << messages.front().toStdString();
    // The server's part must name the violated key.
    EXPECT_TRUE(messages.front().contains(QStringLiteral("PK_REPLICA_PRECIOS")))
        << messages.front().toStdString();

    EXPECT_TRUE(controls().editorPanel->isVisible());
    EXPECT_TRUE(controls().unsavedNote->isVisible());
    EXPECT_EQ(cell(rows().currentRow(), CodCia), QStringLiteral("009"));
    EXPECT_EQ(editor().currentIndex().row(), rows().currentRow());
    // The refused row stays in the list, while the table still holds just the one original row.
    EXPECT_EQ(rows().rowCount(), 2);
    EXPECT_EQ(site.install.company("001").scalar("SELECT COUNT(*) FROM REPLICA_PRECIOS"), "1");
}

// Insert then Escape cancels the new row. Ctrl+Delete asks first: a refusal keeps the row and an
// acceptance removes it.
TEST_F(DestinationEditorTest, InsertAddsARowAndCtrlDeleteDeletesOneAfterTheConfirmation) {
    open();
    clickConfigurar();
    editor().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&editor(), Qt::Key_Insert);
    EXPECT_EQ(rows().rowCount(), 2);
    EXPECT_EQ(window->session().destinationList().state(), DatasetState::Insert);
    QTest::keyClick(&editor(), Qt::Key_Escape);
    ASSERT_EQ(rows().rowCount(), 1);

    desktop.setNextConfirm(false);
    QTest::keyClick(&editor(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rows().rowCount(), 1);
    desktop.setNextConfirm(true);
    QTest::keyClick(&editor(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rows().rowCount(), 0);
    // One identical question for each Ctrl+Delete, whatever the answer.
    EXPECT_EQ(desktop.texts(Kind::Confirm),
              (QStringList{QStringLiteral("Delete record?"), QStringLiteral("Delete record?")}));
    // Delete alone deletes nothing.
    EXPECT_EQ(window->session().destinationList().changeCount(), 1);
}

// Inside a grid, Tab moves to the next cell; only Ctrl+Tab and Ctrl+Shift+Tab move the focus out.
TEST_F(DestinationEditorTest, CtrlTabLeavesAGridWhileTabMovesBetweenItsCells) {
    open();
    DatasetGrid& grid = *controls().destinationsGrid;
    grid.setFocus(Qt::OtherFocusReason);
    grid.setCurrentIndex(grid.model()->index(0, Id));
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_TRUE(grid.hasFocus());
    // Tab moved the current cell from Id to Nombre and kept the focus in the grid.
    EXPECT_EQ(grid.currentIndex().column(), Nombre);

    QTest::keyClick(&grid, Qt::Key_Tab, Qt::ControlModifier);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, &grid);
    // Ctrl+Tab left the grid and any box open inside it.
    EXPECT_FALSE(grid.isAncestorOf(after));

    grid.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget* before = QApplication::focusWidget();
    ASSERT_NE(before, nullptr);
    EXPECT_NE(before, &grid);
    // Going backwards lands on a different widget than going forwards.
    EXPECT_NE(before, after);
}

TEST_F(DestinationEditorTest, TabReachesEveryButtonOfTheWindowAndOfTheEditor) {
    open();
    // Tab, and Ctrl+Tab where a grid keeps Tab for its cells, from the company selector on, twice round.
    const auto reachedFrom = [](QWidget* start) {
        QSet<QWidget*> reached;
        start->setFocus(Qt::OtherFocusReason);
        for (int step = 0; step < 60; ++step) {
            QWidget* at = QApplication::focusWidget();
            if (!at)
                break;
            reached.insert(at);
            const bool inGrid = qobject_cast<DatasetGrid*>(at) != nullptr;
            QTest::keyClick(at, Qt::Key_Tab, inGrid ? Qt::ControlModifier : Qt::NoModifier);
        }
        return reached;
    };
    // Only visible, enabled buttons are required; the failure message shows the object name and
    // tooltip to identify the button missed.
    const auto expectEveryButton = [](const QSet<QWidget*>& reached, QWidget& area) {
        for (QAbstractButton* button : area.findChildren<QAbstractButton*>()) {
            // A grid's corner is drawn as a button but is none of the window's.
            const bool gridCorner = qobject_cast<QAbstractItemView*>(button->parentWidget()) != nullptr;
            if (button->isVisible() && button->isEnabled() && !gridCorner) {
                EXPECT_TRUE(reached.contains(button))
                    << (button->objectName() + button->toolTip()).toStdString();
            }
        }
    };
    // The main window's round starts at the company selector.
    const QSet<QWidget*> main = reachedFrom(controls().companySelector);
    expectEveryButton(main, *window);
    EXPECT_TRUE(main.contains(controls().connectOriginButton));
    EXPECT_TRUE(main.contains(controls().quitButton));

    clickConfigurar();
    // With the editor open, the round starts from its grid and is checked against the buttons of
    // the editor panel only.
    const QSet<QWidget*> editing = reachedFrom(controls().editorGrid);
    expectEveryButton(editing, *controls().editorPanel);
    EXPECT_TRUE(editing.contains(controls().saveDestinationsButton));
}

// Adds rows with Id 2 to 6, whose CodCia values are "002" to "006".
TEST_F(DestinationEditorTest, GrabarKeepsTheRowThatWasCurrent) {
    for (int id = 2; id <= 6; ++id)
        site.install.addDestination("001", id, "Sucursal " + std::to_string(id), "00" + std::to_string(id));
    open();
    clickConfigurar();
    // A row still being typed when "Grabar" is pressed, first an edited one, then a new one.
    typeInto(1, Nombre, QStringLiteral("Sucursal Dos"), false);
    QTest::mouseClick(controls().saveDestinationsButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    // A successful save closes the editor.
    ASSERT_FALSE(controls().editorPanel->isVisible());
    EXPECT_EQ(cell(rows().currentRow(), Nombre), QStringLiteral("Sucursal Dos"));
    EXPECT_EQ(controls().destinationsGrid->currentIndex().row(), rows().currentRow());

    clickConfigurar();
    QTest::mouseClick(editor().viewport(), Qt::LeftButton, {},
                      editor().visualRect(editor().model()->index(2, Nombre)).center());
    QCoreApplication::processEvents();
    // Row 2 is current before Insert, so the test checks that the new row, not the one clicked,
    // stays current after saving.
    QTest::keyClick(&editor(), Qt::Key_Insert);
    const int added = rows().currentRow();
    typeInto(added, Id, QStringLiteral("9"));
    // Nombre and Servidor are left empty, and CodCia is still in its open box when "Grabar" is
    // pressed.
    typeInto(added, CodCia, QStringLiteral("009"), false);
    QTest::mouseClick(controls().saveDestinationsButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_FALSE(controls().editorPanel->isVisible());
    // After the save, the current row is the one just added.
    EXPECT_EQ(cell(rows().currentRow(), Id), QStringLiteral("9"));
    EXPECT_EQ(cell(rows().currentRow(), CodCia), QStringLiteral("009"));
}

// A row typed in the editor and not saved is sent to, and the caption and the last run say it is not saved.
TEST_F(DestinationEditorTest, AnUnsavedRowIsSentToAndMarkedSo) {
    test::SilentServer silent; // its caption stays up while the run waits for it
    open();
    test::setRunSetting(QStringLiteral("EsperaRed"), 2);
    clickConfigurar();
    editor().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&editor(), Qt::Key_Insert);
    const int added = rows().currentRow();
    typeInto(added, Id, QStringLiteral("5"));
    typeInto(added, Nombre, QStringLiteral("Sucursal Nueva"));
    // The new row's server is the silent one, so sending to that row gets no answer.
    typeInto(added, Servidor, QString::fromStdString(silent.server()));
    typeInto(added, CodCia, QStringLiteral("005"));
    QStringList captions;
    // Every 50 ms the timer records each distinct caption seen while the progress panel shows. A
    // caption shown between two ticks could be missed, which is why the silent server keeps it up.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, window.get(), [&] {
        const QString caption = controls().progressCaption->text();
        if (controls().progressPanel->isVisible() && !captions.contains(caption))
            captions << caption;
    });
    look.start(50);
    const int runs = site.startLines();
    QTest::mouseClick(controls().sendButton, Qt::LeftButton);
    // Waits up to 10 seconds for the send to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->session().sendInProgress(); }, 10000));
    // This send raises the start count by exactly two.
    EXPECT_EQ(site.startLines(), runs + 2);

    EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), [](const QString& c) {
        return c.contains(QStringLiteral("Sucursal Nueva (sin grabar)"));
    })) << captions.join(QStringLiteral(" | ")).toStdString();
    // The last run lists both rows, and only the new one carries "(sin grabar)" after its name.
    EXPECT_TRUE(controls().statusBar->lastRunText().contains(
        QStringLiteral("005 Sucursal Nueva (sin grabar): sin respuesta · 002 Sucursal Norte: 0 aplicados")))
        << controls().statusBar->lastRunText().toStdString();
}

// Rows with Id 2 to 6 are added so that row 3 exists to be clicked.
TEST_F(DestinationEditorTest, TabInTheOpenEditorNeverReachesTheListUnderIt) {
    for (int id = 2; id <= 6; ++id)
        site.install.addDestination("001", id, "Sucursal " + std::to_string(id), "00" + std::to_string(id));
    open();
    clickConfigurar();
    QTest::mouseClick(editor().viewport(), Qt::LeftButton, {},
                      editor().visualRect(editor().model()->index(3, Nombre)).center());
    QCoreApplication::processEvents();
    const QString onRow = cell(rows().currentRow(), Id);
    // Row 3's Id is saved so the test can show that tabbing never changed the current row.
    ASSERT_EQ(rows().currentRow(), 3);

    // Round the window twice from "Grabar"; the editor's grid keeps Tab for its cells, Ctrl+Tab leaves it.
    controls().saveDestinationsButton->setFocus(Qt::OtherFocusReason);
    // Fails on any step where the focus lands inside the list area under the editor.
    for (int step = 0; step < 40; ++step) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        EXPECT_FALSE(controls().listArea->isAncestorOf(at))
            << "step " << step << ": " << at->objectName().toStdString();
        // Ctrl is added only on the editor's grid itself, because Tab there would only move
        // between its cells.
        QTest::keyClick(at, Qt::Key_Tab, at == &editor() ? Qt::ControlModifier : Qt::NoModifier);
    }
    EXPECT_EQ(cell(rows().currentRow(), Id), onRow);

    // Closed again, the list is back under the keyboard.
    QTest::mouseClick(controls().discardDestinationsButton, Qt::LeftButton);
    EXPECT_TRUE(controls().destinationsGrid->isVisible());
    EXPECT_EQ(cell(rows().currentRow(), Id), onRow);
}

// Compares the pixels of two grabs, so it checks only that having the focus changes how the
// selector is drawn.
TEST_F(DestinationEditorTest, TheCompanySelectorShowsThatItHasTheFocus) {
    open();
    CompanySelector& selector = *controls().companySelector;
    // The focus is moved elsewhere first, so the first grab shows the selector without focus.
    controls().connectOriginButton->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = selector.grab().toImage();
    // The reason given is a Tab, as when the operator reaches the selector with the keyboard.
    selector.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(selector.hasFocus());
    const QImage focused = selector.grab().toImage();
    EXPECT_NE(focused, unfocused);
}

} // namespace
} // namespace envio
