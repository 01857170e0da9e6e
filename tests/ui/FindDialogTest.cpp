/*
 * Tests the find dialog opened from the pending-events grid: one dialog instance reused across
 * openings and preset each time, a history of searched texts, the All/Up/Down directions with Ctrl
 * reversing them, a choice of one column or <All>, the three match modes and case matching. The
 * fixture seeds five events and opens a PendingEventsWindow. withDialog presses Ctrl+F twice and
 * runs the test's steps in the dialog once it is visible, then closes it. findNext takes whether
 * Ctrl is held, moves the grid's current cell to the match and returns whether one was found.
 */
#include "ui/FindDialog.h"

#include "base/Regional.h"
#include "replication/ReplicationSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "ui/Application.h"
#include "ui/EventGrid.h"
#include "ui/PendingEventsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace envio {
namespace {

using test::TestDatabase;

// Same order as the dialog's column list, so these values double as findIn indexes.
enum Column { TipoDoc, Codigo, Servidor, Fecha, Hora, Op, Mensaje };

// Rows in the order listed:
//   0: id 1  PRECIO  ab-100  002
//   1: id 4  DESCTO  Ab-300  003  "Lock conflict"
//   2: id 5          zz-1    002
//   3: id 6  DESLIN  ab-101  004
//   4: id 7  LINEA   cd-7    002  "Fallo"
const char* const listScript =
    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (126, 'PRECIO');"
    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (229, 'DESCTO');"
    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (1126, 'LINEA');"
    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (2291, 'DESLIN');"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_ERROR) "
    "values (1, '002', 126, 'ab-100', null);"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_ERROR) "
    "values (4, '003', 229, 'Ab-300', 'Lock conflict');"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_ERROR) "
    "values (5, '002', 1125, 'zz-1', null);"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_ERROR) "
    "values (6, '004', 2291, 'ab-101', null);"
    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_ERROR) "
    "values (7, '002', 1126, 'cd-7', 'Fallo');";

class FindDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setFailureHandler(&Application::showUnhandledFailure);
        origin = std::make_unique<TestDatabase>(std::vector<std::string>{"company.sql"});
        origin->run(listScript);
        session = std::make_unique<ReplicationSession>();
        session->origin().setParameter("Database", origin->location());
        window = std::make_unique<PendingEventsWindow>(*session);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->activationPending(); }));
        // Confirms that all five seeded events are listed before any search.
        ASSERT_EQ(grid().rows().rowCount(), 5);
    }

    void TearDown() override {
        window.reset();
        session.reset();
        setFailureHandler({});
    }

    EventGrid& grid() { return *window->controls().eventsGrid; }

    // Opens the dialog over the grid (Ctrl+F twice: the first starts an incremental search), runs the steps
    // in it, then closes it with "Close".
    void withDialog(const std::function<void(FindDialog&)>& steps) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            FindDialog* dialog = FindDialog::existing();
            if (!dialog || !dialog->isVisible())
                return;
            ran = true;
            steps(*dialog);
            dialog->closeButton->click();
        });
        QTest::keyClick(&grid(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(&grid(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(FindDialog::existing() && FindDialog::existing()->isVisible());
    }

    // Row and column of the grid's current cell, compared as a pair.
    struct Cell {
        int row;
        int column;
        bool operator==(const Cell&) const = default;
    };
    Cell at() { return Cell{grid().currentRow(), grid().currentColumn()}; }

    std::unique_ptr<TestDatabase> origin;
    std::unique_ptr<ReplicationSession> session;
    std::unique_ptr<PendingEventsWindow> window;
    ScriptedDialogs desktop;
    ScopedDialogs scoped{desktop};
};

TEST_F(FindDialogTest, OneDialogPresetAtEveryOpeningKeepsTheTextsSearched) {
    grid().setCurrentCell(0, Codigo);
    FindDialog* first = nullptr;
    withDialog([&](FindDialog& d) {
        first = &d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Find text"));
        QStringList entries;
        for (int i = 0; i < d.findIn->count(); ++i)
            entries << d.findIn->itemText(i);
        EXPECT_EQ(entries, (QStringList{QStringLiteral("Tipo doc"), QStringLiteral("Código"),
                                        QStringLiteral("Servidor"), QStringLiteral("Fecha"),
                                        QStringLiteral("Hora"), QStringLiteral("Op"),
                                        QStringLiteral("Mensaje de error"), QStringLiteral("<All>")}));
        EXPECT_EQ(d.findIn->currentIndex(), Codigo);
        EXPECT_EQ(d.matchBox->currentText(), QStringLiteral("From any part of field"));
        EXPECT_EQ(d.searchBox->currentText(), QStringLiteral("All"));
        EXPECT_FALSE(d.matchCase->isChecked());
        EXPECT_TRUE(d.matchFormat->isChecked());
        EXPECT_FALSE(d.findInTreeLabel->isVisible());
        EXPECT_EQ(d.findWhat->currentText(), QString());

        // A match moves the grid itself: zz- is on row 2, cd- on row 4.
        d.findWhat->setEditText(QStringLiteral("zz-"));
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{2, Codigo}));
        d.findWhat->setEditText(QStringLiteral("cd-"));
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{4, Codigo}));
        // Changed before closing to show the next opening resets them.
        d.matchCase->setChecked(true);
        d.searchBox->setCurrentIndex(0);
    });

    grid().setCurrentCell(0, Servidor);
    withDialog([&](FindDialog& d) {
        // Same instance; the typed text is cleared but the history keeps the texts searched, the
        // latest first.
        EXPECT_EQ(&d, first) << "one dialog for the whole process";
        EXPECT_EQ(d.findWhat->currentText(), QString());
        ASSERT_GE(d.findWhat->count(), 2);
        EXPECT_EQ(d.findWhat->itemText(0), QStringLiteral("cd-"));
        EXPECT_EQ(d.findWhat->itemText(1), QStringLiteral("zz-"));
        // The column choice follows the cell current at this opening.
        EXPECT_EQ(d.findIn->currentIndex(), Servidor);
        EXPECT_FALSE(d.matchCase->isChecked());
        EXPECT_EQ(d.searchBox->currentText(), QStringLiteral("All"));
    });
}

TEST_F(FindDialogTest, AllStartsAtTheTopThenGoesOnDownwards) {
    grid().setCurrentCell(2, Codigo);
    withDialog([&](FindDialog& d) {
        d.findWhat->setEditText(QStringLiteral("ab"));
        // All begins at the top although the cursor is on row 2. "ab" ignores case, so rows 0, 1
        // and 3 match.
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{0, Codigo}));
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{1, Codigo}));
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{3, Codigo}));
        EXPECT_FALSE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{3, Codigo})) << "nothing found: the grid stays";

        // Ctrl turns "All" upwards.
        EXPECT_TRUE(d.findNext(true));
        EXPECT_EQ(at(), (Cell{1, Codigo}));
    });
}

TEST_F(FindDialogTest, UpAndDownGoOnFromTheCurrentRowAndCtrlSwapsThem) {
    grid().setCurrentCell(2, Codigo);
    withDialog([&](FindDialog& d) {
        d.findWhat->setEditText(QStringLiteral("ab"));
        d.searchBox->setCurrentIndex(d.searchBox->findText(QStringLiteral("Down")));
        // Down goes on from row 2 to row 3; nothing below it matches.
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{3, Codigo}));
        EXPECT_FALSE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{3, Codigo}));

        d.searchBox->setCurrentIndex(d.searchBox->findText(QStringLiteral("Up")));
        // Up goes on from row 3: row 1, then row 0.
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{1, Codigo}));
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{0, Codigo}));
        // Ctrl reverses Up, so from row 0 the next match downwards is row 1.
        EXPECT_TRUE(d.findNext(true)) << "Ctrl makes Up search down";
        EXPECT_EQ(at(), (Cell{1, Codigo}));
    });
}

TEST_F(FindDialogTest, EveryColumnAndTheMatchOptions) {
    grid().setCurrentCell(0, Codigo);
    withDialog([&](FindDialog& d) {
        // The last entry is <All>, after the seven columns.
        d.findIn->setCurrentIndex(d.findIn->count() - 1); // <All>
        d.findWhat->setEditText(QStringLiteral("lock"));
        EXPECT_TRUE(d.findNext(false));
        // "lock" matches "Lock conflict" in row 1, since case is ignored.
        EXPECT_EQ(at(), (Cell{1, Mensaje})) << "the found column becomes the focused one";

        d.findIn->setCurrentIndex(Codigo);
        d.matchBox->setCurrentIndex(d.matchBox->findText(QStringLiteral("Whole field")));
        // Whole field still ignores case, so "AB-101" finds ab-101 on row 3.
        d.findWhat->setEditText(QStringLiteral("AB-101"));
        EXPECT_TRUE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{3, Codigo}));
        d.matchCase->setChecked(true);
        d.findWhat->setEditText(QStringLiteral("AB-300"));
        // With case matched, "AB-300" equals no code, and the cursor stays.
        EXPECT_FALSE(d.findNext(false));
        EXPECT_EQ(at(), (Cell{3, Codigo}));

        d.matchCase->setChecked(false);
        d.matchBox->setCurrentIndex(d.matchBox->findText(QStringLiteral("From beging of field")));
        d.findWhat->setEditText(QStringLiteral("b-"));
        // No code begins with "b-".
        EXPECT_FALSE(d.findNext(false));
        d.matchBox->setCurrentIndex(d.matchBox->findText(QStringLiteral("From any part of field")));
        // The same text again goes on below row 3, where cd-7 has no "b-".
        EXPECT_FALSE(d.findNext(false)) << "a later search goes on below the current row";
        d.findWhat->setEditText(QStringLiteral("b-1"));
        // With a changed text the search restarts from row 0, where ab-100 contains "b-1".
        EXPECT_TRUE(d.findNext(false)) << "a new text starts at the top again";
        EXPECT_EQ(at(), (Cell{0, Codigo}));
    });
}

} // namespace
} // namespace envio
