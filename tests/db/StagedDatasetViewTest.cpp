/*
 * Tests what StagedDataset does with rows already in memory. This covers how the change log merges
 * entries per row and how cancelUpdates restores the fetched rows. It also covers refresh
 * rereading from the server, lookup fields drawn from another dataset, and named indexes and
 * filters applied to the rows in memory. Datasets come from StagedBase as in the other staged
 * tests. After seedTypes, ALLTYPES holds IDs 1 to 4, whose C_INTEGER and C_VARCHAR values fix the
 * expected orders below.
 */
#include "StagedFixture.h"

#include <string>
#include <vector>

using namespace envio;
using namespace envio::test;

namespace {

// Empty subclasses of StagedBase only give each group its own test suite name.
class StagedChangeLogTest : public StagedBase {};
class StagedRefreshTest : public StagedBase {};
class StagedLookupTest : public StagedBase {};
class StagedOrderFilterTest : public StagedBase {};

} // namespace

// ---- change log and cancel updates ------------------------------------------------------------------------

TEST_F(StagedChangeLogTest, ChangesOfOneRowMergeIntoOneEntry) {
    // Each row has at most one log entry. Two edits give 1 entry; an insertion edited again is
    // still one insertion, for 2 in all. Deleting that insertion removes its entry, leaving 1.
    // Deleting the edited first row turns its entry into one deletion, still 1. Deleting the next
    // row makes 2.
    auto c = destinationList();
    c->ds.open();
    c->ds.edit();
    c->ds.fieldByName("RPPR_NOMBRE").setAsString("a");
    c->ds.post();
    c->ds.edit();
    c->ds.fieldByName("RPPR_SERVIDOR").setAsString("b");
    c->ds.post();
    EXPECT_EQ(c->ds.changeCount(), 1) << "two edits of one row";

    c->ds.insert();
    c->ds.fieldByName("RPPR_ID").setAsInteger(9);
    c->ds.fieldByName("RPPR_COD").setAsString("009");
    c->ds.post();
    c->ds.edit();
    c->ds.fieldByName("RPPR_NOMBRE").setAsString("nueva");
    c->ds.post();
    EXPECT_EQ(c->ds.changeCount(), 2) << "an inserted row edited again";
    c->ds.remove();
    EXPECT_EQ(c->ds.changeCount(), 1) << "an inserted row deleted again leaves nothing";

    c->ds.first();
    c->ds.remove();
    EXPECT_EQ(c->ds.changeCount(), 1) << "an edited row deleted becomes one deletion";
    c->ds.remove();
    EXPECT_EQ(c->ds.changeCount(), 2);
}

TEST_F(StagedChangeLogTest, CancelUpdatesRestoresTheRowsAsFetched) {
    auto c = destinationList();
    c->ds.open();
    const std::vector<std::string> fields{"RPPR_ID", "RPPR_NOMBRE", "RPPR_SERVIDOR", "RPPR_COD"};
    const auto fetched = rowsOf(c->ds, fields);

    // recNo counts from 1, so position 2 is Sur.
    c->ds.setRecNo(2);
    c->ds.remove(); // Sur
    c->ds.first();
    c->ds.insert(); // before Norte
    c->ds.fieldByName("RPPR_ID").setAsInteger(9);
    c->ds.fieldByName("RPPR_COD").setAsString("009");
    c->ds.post();
    c->ds.last();
    c->ds.edit(); // Este
    c->ds.fieldByName("RPPR_NOMBRE").setAsString("Este 2");
    c->ds.post();
    // The insertion went in before Norte, so Norte, ID 1, is now at position 2.
    c->ds.setRecNo(2);
    ASSERT_EQ(c->ds.fieldByName("RPPR_ID").AsInteger(), 1);
    c->ds.remove(); // Norte
    c->ds.first();
    ASSERT_EQ(c->ds.fieldByName("RPPR_ID").AsInteger(), 9);
    c->ds.remove(); // the inserted row
    c->ds.first();
    c->ds.edit();
    c->ds.fieldByName("RPPR_SERVIDOR").setAsString("pending");

    // Undoes one deletion of a fetched row, an insertion that was later deleted, an edit, a
    // deleted edited row and an unposted edit. The three rows must come back in fetched order with
    // fetched values.
    c->ds.cancelUpdates();
    EXPECT_EQ(c->ds.state(), DatasetState::Browse);
    EXPECT_EQ(c->ds.changeCount(), 0);
    EXPECT_EQ(rowsOf(c->ds, fields), fetched);
}

// ---- refresh ----------------------------------------------------------------------------------------------

TEST_F(StagedRefreshTest, PendingChangesBlockTheRefresh) {
    // refresh first posts the changed edit and then refuses, since the log is no longer empty.
    // After cancelUpdates, an unchanged edit is cancelled and refresh goes ahead.
    auto c = destinationList();
    c->ds.open();
    c->ds.edit();
    c->ds.fieldByName("RPPR_NOMBRE").setAsString("Norte 2");
    EXPECT_EQ(failureOf([&] { c->ds.refresh(); }), "Creplicac: Must apply updates before refreshing data");
    EXPECT_EQ(c->ds.changeCount(), 1) << "the edited row was posted first";
    EXPECT_EQ(c->ds.state(), DatasetState::Browse);
    c->ds.cancelUpdates();
    c->ds.edit();
    c->ds.refresh();
    EXPECT_EQ(c->ds.state(), DatasetState::Browse) << "an unchanged edit is cancelled";
}

// refresh keeps the ordinal position, not the row. With ID 4 added, position 3 still shows ID 3,
// now renamed "Oriente".
TEST_F(StagedRefreshTest, RereadsRowsAndKeepsTheOrdinalPosition) {
    auto c = destinationList();
    c->ds.open();
    c->ds.setRecNo(3);
    db->run("update REPLICA_PRECIOS set RPPR_NOMBRE = 'Oriente' where RPPR_ID = 3;"
            "insert into REPLICA_PRECIOS values (4, 'Oeste', null, '004');");
    c->ds.refresh();
    EXPECT_EQ(c->ds.recordCount(), 4);
    EXPECT_EQ(c->ds.recNo(), 3);
    EXPECT_EQ(c->ds.fieldByName("RPPR_NOMBRE").AsString(), "Oriente");
}

TEST_F(StagedRefreshTest, FailedRefreshKeepsTheRows) {
    auto c = destinationList();
    c->ds.open();
    // Pointing the connection at a missing file makes the refresh fail on connect; the dataset
    // must stay open with its three old rows.
    conn->disconnect();
    conn->setParameter("Database", db->directory() + "/missing.fdb");
    const std::string failure = failureOf([&] { c->ds.refresh(); });
    EXPECT_EQ(failure.rfind("SQL Server Error: ", 0), 0u) << failure;
    EXPECT_TRUE(c->ds.isOpen());
    EXPECT_EQ(c->ds.recordCount(), 3);
    EXPECT_EQ(c->ds.fieldByName("RPPR_NOMBRE").AsString(), "Norte");
    conn->setParameter("Database", db->location());
    c->ds.refresh();
    EXPECT_EQ(c->ds.recordCount(), 3);
}

// execute runs the current command text without replacing the rows. refresh rereads the statement
// that opened the dataset, not the delete, so the delete runs only once.
TEST_F(StagedRefreshTest, RefreshReadsTheOpeningStatementAfterAnExecute) {
    Staged s(*conn, "CDestino", "", true);
    s.ds.setCommandText("select * from REPLICA_PRECIOS order by RPPR_ID");
    s.ds.open();
    s.ds.setCommandText("delete from REPLICA_PRECIOS where RPPR_ID = 1");
    s.ds.execute();
    EXPECT_EQ(s.ds.recordCount(), 3) << "execute leaves the rows alone";
    s.ds.refresh();
    EXPECT_EQ(s.ds.recordCount(), 2);
    EXPECT_EQ(db->scalar("select count(*) from REPLICA_PRECIOS"), "2") << "the delete ran once";
}

// ---- lookup fields ----------------------------------------------------------------------------------------

TEST_F(StagedLookupTest, ValueComesFromTheOtherDatasetOrIsEmpty) {
    // Event 1 has type 126, which TIPO_DOCUMENTO contains. Event 2 has type 999, which it does
    // not.
    db->run("insert into TIPO_DOCUMENTO values (126, 'PRECIO', 'Precio de articulo');"
            "insert into TIPO_DOCUMENTO values (101, 'ART', 'Articulo');"
            "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO) values (1, '001', 126);"
            "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO) values (2, '001', 999);");
    auto cia = companyConnection(*db, 1, "DBCia");
    // The looked-up dataset is on its own connection, so opening the owner must open it on cia.
    Staged tipos(*cia, "CTipodoc", " select * from TIPO_DOCUMENTO", false);
    Staged errores(
        *conn, "CErroresenv",
        "select * from replica_eventos r WHERE R.rpev_fecrep IS NULL and r.rpev_error is null order by "
        "rpev_id",
        true,
        {FieldDef{"RPEV_ID", FieldType::Integer, 0, true, "", false},
         FieldDef{"RPEV_COMPANIA", FieldType::String, 60, true, "Servidor", false},
         FieldDef{"RPEV_TIPO", FieldType::Integer, 0, true, "", false}});
    // The LookupDef reads as field name, size, label, key field of the owner, looked-up dataset,
    // its key field and its result field, as the checks below show.
    errores.ds.addLookup(
        LookupDef{"NomTipo", 10, "Tipo doc", "RPEV_TIPO", &tipos.ds, "TIDO_COD", "TIDO_NOMCORTO"});
    errores.ds.open();
    EXPECT_TRUE(tipos.ds.isOpen()) << "opening the owner opens the looked-up dataset first";
    Field& nom = errores.ds.fieldByName("NomTipo");
    EXPECT_EQ(nom.displayName(), "Tipo doc");
    EXPECT_EQ(nom.AsString(), "PRECIO");
    errores.ds.next();
    EXPECT_EQ(nom.AsString(), "") << "no matching row";

    errores.ds.edit();
    // A lookup field is read-only. It recomputes from the key while editing: 101 gives "ART".
    // cancel restores 999, which matches nothing.
    EXPECT_EQ(failureOf([&] { nom.setAsString("x"); }), "Field 'Tipo doc' cannot be modified");
    errores.ds.fieldByName("RPEV_TIPO").setAsInteger(101);
    EXPECT_EQ(nom.AsString(), "ART") << "the lookup follows the edited key";
    errores.ds.cancel();
    EXPECT_EQ(nom.AsString(), "");
}

// ---- named indexes and filter -----------------------------------------------------------------------------

TEST_F(StagedOrderFilterTest, NamedIndexOrdersWithDescendingFieldsAndMovesToTheFirstRow) {
    seedTypes();
    Staged s(*conn, "CErroresenv", "select ID, C_INTEGER, C_VARCHAR from ALLTYPES order by ID", true);
    s.ds.open();
    s.ds.setRecNo(3);
    // The IndexDef holds a name, the fields to order by and those ordered descending. Ordering by
    // C_VARCHAR ignoring case, then ID descending, gives 4, 2, 1, 3.
    s.ds.addIndex(IndexDef{"SortIndexEh", {"C_VARCHAR", "ID"}, {"ID"}});
    s.ds.setIndexName("SortIndexEh");
    EXPECT_EQ(s.ds.recNo(), 1) << "changing the order moves to the first row";
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"4", "2", "1", "3"}))
        << "texts ignore letter case; equal texts by ID descending";

    // Adding under an existing name replaces the definition. Selecting it again orders by
    // C_INTEGER descending, with the NULL row 4 last.
    s.ds.addIndex(IndexDef{"SortIndexEh", {"C_INTEGER"}, {"C_INTEGER"}});
    s.ds.setIndexName("SortIndexEh");
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"3", "1", "2", "4"}))
        << "NULL is the lowest value";

    s.ds.setIndexName("");
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"1", "2", "3", "4"}));
    s.ds.setIndexName("SortIndexEh");
    s.ds.deleteIndex("SortIndexEh");
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"1", "2", "3", "4"}))
        << "deleting the current index returns to the natural order";

    s.ds.addIndex(IndexDef{"ByName", {"C_VARCHAR"}, {}});
    s.ds.setIndexName("ByName");
    // A bad field is accepted by addIndex; the failure appears only when setIndexName applies the
    // index.
    s.ds.addIndex(IndexDef{"Broken", {"NO_SUCH_FIELD"}, {}});
    EXPECT_THROW(s.ds.setIndexName("Broken"), Error);
    EXPECT_EQ(s.ds.indexName(), "ByName") << "a refused index leaves the order in force";
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"2", "4", "1", "3"}))
        << "equal names keep fetched order";
    // The index in force is reapplied to the reread rows.
    s.ds.refresh();
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"2", "4", "1", "3"}));
}

TEST_F(StagedOrderFilterTest, FilterAndIndexWorkOnRowsInMemoryAndSurviveRefresh) {
    seedTypes();
    Staged s(*conn, "CErroresenv", "select ID, C_INTEGER, C_VARCHAR from ALLTYPES order by ID", true);
    s.ds.open();
    s.ds.addIndex(IndexDef{"SortIndexEh", {"C_INTEGER"}, {"C_INTEGER"}});
    s.ds.setIndexName("SortIndexEh");
    // The filter is applied after the descending index: IDs 1 (7) and 3 (9) pass and show as 3, 1.
    // After the refresh, the new ID 5 (8) falls between them.
    s.ds.setFilterText("C_INTEGER > 5");
    s.ds.setFiltered(true);
    EXPECT_EQ(s.ds.recordCount(), 2);
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"3", "1"}));

    db->run("insert into ALLTYPES (ID, C_INTEGER, C_VARCHAR, C_REQUIRED) values (5, 8, 'kiwi', 'e');"
            "insert into ALLTYPES (ID, C_INTEGER, C_VARCHAR, C_REQUIRED) values (6, 1, 'lima', 'f');");
    s.ds.refresh();
    EXPECT_EQ(s.ds.filterText(), "C_INTEGER > 5");
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"3", "5", "1"}));

    // Changing the text while filtered applies at once. 'man%' matches both "Manzana" (2) and
    // "manzana" (4), so like ignores letter case.
    s.ds.setFilterText("C_VARCHAR like 'man%'");
    EXPECT_EQ(rowsOf(s.ds, {"ID"}), (std::vector<std::string>{"2", "4"}));
    s.ds.setFiltered(false);
    EXPECT_EQ(s.ds.recordCount(), 6);
}

// Changing the filter or the index during an edit posts the edit to the row being edited before
// the rows are reordered. The final listing shows each new text on its own row, 3 and 1.
TEST_F(StagedOrderFilterTest, ChangingOrderOrFilterDuringAnEditPostsItToItsOwnRow) {
    seedTypes();
    Staged s(*conn, "CErroresenv", "select ID, C_INTEGER, C_VARCHAR from ALLTYPES order by ID", true);
    s.ds.open();
    s.ds.setRecNo(3);
    s.ds.edit();
    s.ds.fieldByName("C_VARCHAR").setAsString("uva negra");
    s.ds.setFilterText("C_INTEGER > 5");
    s.ds.setFiltered(true);
    EXPECT_EQ(s.ds.state(), DatasetState::Browse);
    EXPECT_EQ(s.ds.changeCount(), 1);

    s.ds.first();
    ASSERT_EQ(s.ds.fieldByName("ID").AsInteger(), 1);
    s.ds.edit();
    s.ds.fieldByName("C_VARCHAR").setAsString("pera verde");
    s.ds.addIndex(IndexDef{"SortIndexEh", {"C_INTEGER"}, {"C_INTEGER"}});
    s.ds.setIndexName("SortIndexEh");
    EXPECT_EQ(s.ds.changeCount(), 2);
    s.ds.setFiltered(false);
    s.ds.setIndexName("");
    EXPECT_EQ(rowsOf(s.ds, {"ID", "C_VARCHAR"}),
              (std::vector<std::string>{"1|pera verde", "2|Manzana", "3|uva negra", "4|manzana"}));
}

// An edit that fails the filter is still logged and the row drops from view. The other passing row
// is then removed, for 2 entries. cancelUpdates brings both back under the still-active filter,
// with their fetched values 7 and 9.
TEST_F(StagedOrderFilterTest, EditsUnderAFilterAreLoggedAndCancelled) {
    seedTypes();
    Staged s(*conn, "CErroresenv", "select ID, C_INTEGER, C_VARCHAR from ALLTYPES order by ID", true);
    s.ds.open();
    s.ds.setFilterText("C_INTEGER > 5");
    s.ds.setFiltered(true);
    ASSERT_EQ(s.ds.fieldByName("ID").AsInteger(), 1);
    s.ds.edit();
    s.ds.fieldByName("C_INTEGER").setAsInteger(0);
    s.ds.post();
    EXPECT_EQ(s.ds.recordCount(), 1) << "the edited row no longer passes the filter";
    s.ds.remove();
    EXPECT_EQ(s.ds.recordCount(), 0);
    EXPECT_EQ(s.ds.changeCount(), 2);
    s.ds.cancelUpdates();
    EXPECT_EQ(rowsOf(s.ds, {"ID", "C_INTEGER"}), (std::vector<std::string>{"1|7", "3|9"}));
}
