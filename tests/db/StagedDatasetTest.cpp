/*
 * Tests StagedDataset, which reads rows through a query, keeps edits in memory as a change log,
 * and applies them later through applyUpdates. StagedBase from StagedFixture.h supplies conn, db,
 * seedTypes, destinationList and failureOf. destinationList gives a dataset named Creplicac with a
 * fixed four-field list over three rows: Norte, Sur and Este. failureOf runs a call and yields its
 * error text. The tests are grouped into opening (command text, field lists, index flags),
 * in-memory editing across the states Inactive, Browse, Edit and Insert, and the error events that
 * let a handler fail, abort or retry.
 */
#include "StagedFixture.h"

#include <string>
#include <vector>

using namespace envio;
using namespace envio::test;

namespace {

// Empty subclasses of StagedBase only give each group its own test suite name.
class StagedOpenTest : public StagedBase {};
class StagedEditTest : public StagedBase {};
class StagedErrorEventTest : public StagedBase {};

} // namespace

// ---- opening: command text and field lists ----------------------------------------------------------------

TEST_F(StagedOpenTest, CommandTextOnAProviderThatRefusesItFailsTheOpen) {
    // destinationList's provider refuses command text: open and execute both fail with the same
    // message and leave the dataset Inactive. Clearing the text lets the query's own statement be
    // read, giving 3 rows.
    auto c = destinationList();
    c->ds.setCommandText("SELECT * FROM REPLICA_PRECIOS");
    EXPECT_EQ(failureOf([&] { c->ds.open(); }), "CommandText changes are not allowed");
    EXPECT_FALSE(c->ds.isOpen());
    EXPECT_EQ(c->ds.state(), DatasetState::Inactive);
    EXPECT_EQ(failureOf([&] { c->ds.execute(); }), "CommandText changes are not allowed");

    c->ds.setCommandText("");
    c->ds.open();
    EXPECT_EQ(c->ds.recordCount(), 3) << "without command text the query's own statement is read";
    EXPECT_EQ(c->ds.state(), DatasetState::Browse);
    EXPECT_EQ(c->ds.fieldByName("RPPR_NOMBRE").AsString(), "Norte") << "the first row is current";
}

TEST_F(StagedOpenTest, CommandTextReplacesTheQueryTextAtTheNextOpen) {
    // This query has text of its own; command text set before open replaces it, and the last check
    // shows the query's text is overwritten.
    Staged s(*conn, "CBorrar", "select * from REPLICA_PRECIOS", true);
    s.ds.setCommandText("select RPPR_ID from REPLICA_PRECIOS where RPPR_ID > 1");
    s.ds.open();
    EXPECT_EQ(s.ds.recordCount(), 2);
    EXPECT_EQ(s.ds.fieldCount(), 1);
    s.ds.setCommandText("select RPPR_COD from REPLICA_PRECIOS where RPPR_ID = 3");
    EXPECT_EQ(s.ds.recordCount(), 2) << "the new command text waits for the next open";
    s.ds.close();
    s.ds.open();
    ASSERT_EQ(s.ds.recordCount(), 1);
    EXPECT_EQ(s.ds.field(0).AsString(), "003");
    EXPECT_EQ(s.query.text(), "select RPPR_COD from REPLICA_PRECIOS where RPPR_ID = 3");
}

TEST_F(StagedOpenTest, FixedFieldListBindsByNameWithLabelsSizesAndRequiredFlags) {
    auto c = destinationList();
    c->ds.open();
    ASSERT_EQ(c->ds.fieldCount(), 4);
    // Lookup by name ignores letter case: "rppr_cod" finds RPPR_COD. The display name CodCia comes
    // from the field list's label.
    Field& cod = c->ds.fieldByName("rppr_cod");
    EXPECT_EQ(cod.name(), "RPPR_COD");
    EXPECT_EQ(cod.displayName(), "CodCia");
    EXPECT_TRUE(cod.required());
    EXPECT_TRUE(cod.fixedLength());
    EXPECT_EQ(cod.size(), 3);
    EXPECT_EQ(cod.AsString(), "001");
    EXPECT_EQ(c->ds.fieldByName("RPPR_ID").displayName(), "Id");
    EXPECT_TRUE(c->ds.fieldByName("RPPR_ID").required());
    EXPECT_FALSE(c->ds.fieldByName("RPPR_NOMBRE").required());
    EXPECT_EQ(c->ds.fieldByName("RPPR_NOMBRE").size(), 60);
}

TEST_F(StagedOpenTest, ResultColumnsOutsideAFixedListAreNotReachable) {
    // As the checks in this file show, a FieldDef reads as name, type, size, required, label and
    // fixed-length flag. With a fixed list, select * still exposes only the two listed fields.
    Staged s(*conn, "CEventos", "", true,
             {FieldDef{"RPPR_ID", FieldType::Integer, 0, true, "", false},
              FieldDef{"RPPR_NOMBRE", FieldType::String, 60, false, "", false}});
    s.ds.setCommandText("select * from REPLICA_PRECIOS");
    s.ds.open();
    EXPECT_EQ(s.ds.fieldCount(), 2);
    EXPECT_EQ(failureOf([&] { s.ds.fieldByName("RPPR_COD"); }), "CEventos: Field 'RPPR_COD' not found");
}

TEST_F(StagedOpenTest, FixedFieldWithoutItsColumnFailsWithTheDisplayName) {
    // The command text leaves out RPPR_COD, so the open fails. The message uses the label CodCia
    // when one is given, and the plain name when the label is empty.
    Staged s(*conn, "Creplicac", "", true, destinationListFields());
    s.ds.setCommandText("select RPPR_ID, RPPR_NOMBRE, RPPR_SERVIDOR from REPLICA_PRECIOS");
    EXPECT_EQ(failureOf([&] { s.ds.open(); }), "Creplicac: Field 'CodCia' not found");
    EXPECT_FALSE(s.ds.isOpen());

    Staged plain(*conn, "CEventos", "", true, {FieldDef{"RPEV_ID", FieldType::Integer, 0, true, "", false}});
    plain.ds.setCommandText("select RPPR_ID from REPLICA_PRECIOS");
    EXPECT_EQ(failureOf([&] { plain.ds.open(); }), "CEventos: Field 'RPEV_ID' not found")
        << "without a label the name is shown";
}

TEST_F(StagedOpenTest, FixedFieldOfAnotherTypeFailsWithTypeMismatch) {
    // RPPR_ID is declared as String while the column is Integer; the message names the label Id
    // and both types.
    Staged s(*conn, "Creplicac", "", true,
             {FieldDef{"RPPR_ID", FieldType::String, 10, true, "Id", false},
              FieldDef{"RPPR_COD", FieldType::String, 3, true, "CodCia", true}});
    s.ds.setCommandText("SELECT * FROM REPLICA_PRECIOS");
    EXPECT_EQ(failureOf([&] { s.ds.open(); }),
              "Creplicac: Type mismatch for field 'Id', expecting: String actual: Integer");
    EXPECT_FALSE(s.ds.isOpen());
}

TEST_F(StagedOpenTest, RefusedStatementLeavesItInactive) {
    Staged s(*conn, "CDestino", "", true);
    s.ds.setCommandText("select * from NO_SUCH_TABLE");
    // Errors from the server keep their "SQL Server Error: " prefix and name the table it refused.
    const std::string failure = failureOf([&] { s.ds.open(); });
    EXPECT_EQ(failure.rfind("SQL Server Error: ", 0), 0u) << failure;
    EXPECT_NE(failure.find("NO_SUCH_TABLE"), std::string::npos) << failure;
    EXPECT_FALSE(s.ds.isOpen());
}

// Every operation on a closed dataset throws the closed-dataset message before any edit, post,
// delete or provider update handler could be reached, so calls stays 0.
TEST_F(StagedOpenTest, ClosedDatasetRefusesOperationsWithoutCallingHandlers) {
    auto c = destinationList();
    int calls = 0;
    auto handler = [&](StagedDataset&, const Error&, DataAction&) { ++calls; };
    c->ds.setOnEditError(handler);
    c->ds.setOnPostError(handler);
    c->ds.setOnDeleteError(handler);
    c->provider.setOnUpdateError(
        [&](Provider*, StagedDataset*, const Error&, UpdateKind, UpdateResponse&) { ++calls; });
    const std::string closed = "Creplicac: Cannot perform this operation on a closed dataset";
    EXPECT_EQ(failureOf([&] { c->ds.next(); }), closed);
    EXPECT_EQ(failureOf([&] { c->ds.insert(); }), closed);
    EXPECT_EQ(failureOf([&] { c->ds.edit(); }), closed);
    EXPECT_EQ(failureOf([&] { c->ds.remove(); }), closed);
    EXPECT_EQ(failureOf([&] { c->ds.applyUpdates(0); }), closed);
    EXPECT_EQ(failureOf([&] { c->ds.cancelUpdates(); }), closed);
    EXPECT_EQ(failureOf([&] { c->ds.refresh(); }), closed);
    EXPECT_EQ(calls, 0);

    // Closing while in Edit discards the pending change without logging it. A second close on an
    // already closed dataset is accepted. Reopening shows the fetched value "Norte" and an empty
    // log.
    c->ds.open();
    c->ds.edit();
    c->ds.fieldByName("RPPR_NOMBRE").setAsString("changed");
    c->ds.close();
    EXPECT_EQ(c->ds.state(), DatasetState::Inactive) << "closing in edit drops the pending row";
    c->ds.close();
    c->ds.open();
    EXPECT_EQ(c->ds.fieldByName("RPPR_NOMBRE").AsString(), "Norte");
    EXPECT_EQ(c->ds.changeCount(), 0);
}

// Index flags come from the ORDER BY of the statement that opened the dataset. They recognise
// names in any case, with or without a table alias, with DESC, and as a position: "order by 2"
// flags the second selected column.
TEST_F(StagedOpenTest, IndexFieldsComeFromTheOrderByOfTheOpeningStatement) {
    db->run("insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO) values (1, '001', 126)");
    Staged ev(*conn, "CEventos", "", true);
    ev.ds.setCommandText(
        "select * from replica_eventos where rpev_fecrep is null order by rpev_fecreg, rpev_horareg");
    ev.ds.open();
    EXPECT_TRUE(ev.ds.fieldByName("RPEV_FECREG").isIndexField());
    EXPECT_TRUE(ev.ds.fieldByName("RPEV_HORAREG").isIndexField());
    EXPECT_FALSE(ev.ds.fieldByName("RPEV_ID").isIndexField());
    ev.ds.close();

    ev.ds.setCommandText(
        "select * from replica_eventos r WHERE R.rpev_fecrep IS NULL and r.rpev_error is null "
        "order by r.rpev_id desc");
    ev.ds.open();
    EXPECT_TRUE(ev.ds.fieldByName("RPEV_ID").isIndexField());
    EXPECT_FALSE(ev.ds.fieldByName("RPEV_FECREG").isIndexField()) << "flags follow the latest open";
    ev.ds.close();

    ev.ds.setCommandText("select * from replica_eventos");
    ev.ds.open();
    for (int i = 0; i < ev.ds.fieldCount(); ++i)
        EXPECT_FALSE(ev.ds.field(i).isIndexField()) << ev.ds.field(i).name();
    ev.ds.close();

    ev.ds.setCommandText("select RPEV_ID, RPEV_CODIGO from replica_eventos order by 2");
    ev.ds.open();
    EXPECT_TRUE(ev.ds.fieldByName("RPEV_CODIGO").isIndexField()) << "a column named by its position";
    EXPECT_FALSE(ev.ds.fieldByName("RPEV_ID").isIndexField());
}

TEST_F(StagedOpenTest, FieldsOfAFixedListOutliveCloseAndOpen) {
    auto c = destinationList();
    c->ds.open();
    // A field of a fixed list is the same object across close and open, so a reference taken
    // before close reads the value fetched by the next open.
    Field& nombre = c->ds.fieldByName("RPPR_NOMBRE");
    c->ds.close();
    db->run("update REPLICA_PRECIOS set RPPR_NOMBRE = 'Septentrion' where RPPR_ID = 1");
    c->ds.open();
    EXPECT_EQ(&nombre, &c->ds.fieldByName("RPPR_NOMBRE"));
    EXPECT_EQ(nombre.AsString(), "Septentrion");
}

// ---- editing in memory ------------------------------------------------------------------------------------

TEST_F(StagedEditTest, InsertPostAndCancelChangeStateRowsAndLog) {
    // Cancel during insert leaves 3 rows and an empty log. Post adds the row in memory (4 rows,
    // one log entry), while the table still holds 3 rows.
    auto c = destinationList();
    c->ds.open();
    c->ds.insert();
    EXPECT_EQ(c->ds.state(), DatasetState::Insert);
    for (int i = 0; i < c->ds.fieldCount(); ++i)
        EXPECT_TRUE(c->ds.field(i).isNull()) << "a new row starts with every field NULL";
    c->ds.fieldByName("RPPR_ID").setAsInteger(9);
    c->ds.fieldByName("RPPR_COD").setAsString("009");
    c->ds.cancel();
    EXPECT_EQ(c->ds.state(), DatasetState::Browse);
    EXPECT_EQ(c->ds.recordCount(), 3);
    EXPECT_EQ(c->ds.changeCount(), 0);

    c->ds.insert();
    c->ds.fieldByName("RPPR_ID").setAsInteger(9);
    c->ds.fieldByName("RPPR_COD").setAsString("009");
    c->ds.post();
    EXPECT_EQ(c->ds.state(), DatasetState::Browse);
    EXPECT_EQ(c->ds.recordCount(), 4);
    EXPECT_EQ(c->ds.changeCount(), 1);
    EXPECT_EQ(c->ds.fieldByName("RPPR_ID").AsInteger(), 9) << "the posted row is current";
    EXPECT_EQ(db->scalar("select count(*) from REPLICA_PRECIOS"), "3") << "nothing reaches the database";
}

TEST_F(StagedEditTest, EditCancelRestoresAndEditOnEmptyInserts) {
    auto c = destinationList();
    c->ds.open();
    // next moves to the second row, whose name is "Sur".
    c->ds.next();
    c->ds.edit();
    EXPECT_EQ(c->ds.state(), DatasetState::Edit);
    c->ds.fieldByName("RPPR_NOMBRE").setAsString("Sur nuevo");
    c->ds.edit();
    EXPECT_EQ(c->ds.fieldByName("RPPR_NOMBRE").AsString(), "Sur nuevo") << "edit while editing does nothing";
    c->ds.cancel();
    EXPECT_EQ(c->ds.fieldByName("RPPR_NOMBRE").AsString(), "Sur");
    EXPECT_EQ(c->ds.changeCount(), 0);

    // On an empty dataset there is no row to edit, so edit starts an insertion instead.
    Staged empty(*conn, "CDestino", "", true);
    empty.ds.setCommandText("select * from REPLICA_PRECIOS where RPPR_ID = 99");
    empty.ds.open();
    EXPECT_TRUE(empty.ds.isEmpty());
    empty.ds.edit();
    EXPECT_EQ(empty.ds.state(), DatasetState::Insert);
}

// insert during an edit decides by whether the row changed: an unchanged edit is dropped, giving 0
// entries; a changed one is posted, giving 1 entry. Cancelling the insertion afterwards keeps that
// posted edit on the first row.
TEST_F(StagedEditTest, InsertPostsAChangedRowFirstAndDropsAnUnchangedOne) {
    auto c = destinationList();
    c->ds.open();
    c->ds.edit();
    c->ds.insert();
    EXPECT_EQ(c->ds.changeCount(), 0) << "an unchanged edit is cancelled";
    c->ds.cancel();
    c->ds.edit();
    c->ds.fieldByName("RPPR_NOMBRE").setAsString("Norte 2");
    c->ds.insert();
    EXPECT_EQ(c->ds.state(), DatasetState::Insert);
    EXPECT_EQ(c->ds.changeCount(), 1) << "a changed edit is posted";
    c->ds.cancel();
    c->ds.first();
    EXPECT_EQ(c->ds.fieldByName("RPPR_NOMBRE").AsString(), "Norte 2");
}

TEST_F(StagedEditTest, WritingAFieldNeedsEditOrInsertAndAWritableField) {
    // Field-level failures carry no dataset-name prefix, unlike the dataset-level "not in edit or
    // insert mode". The computed column keeps its value 14 after the refused write.
    seedTypes();
    Staged s(*conn, "CDestino", "select * from ALLTYPES order by ID", true);
    s.ds.open();
    EXPECT_EQ(failureOf([&] { s.ds.fieldByName("C_VARCHAR").setAsString("x"); }),
              "CDestino: Dataset not in edit or insert mode");
    s.ds.edit();
    EXPECT_EQ(failureOf([&] { s.ds.fieldByName("C_COMPUTED").setAsInteger(1); }),
              "Field 'C_COMPUTED' cannot be modified");
    EXPECT_EQ(s.ds.fieldByName("C_COMPUTED").AsInteger(), 14);
}

// Seventy characters into the 60-character varchar are cut to 60. In every typed field, empty text
// stores NULL. In the BLOB and in the plain string, empty text stores an empty string.
TEST_F(StagedEditTest, WrittenTextIsCutOrStoredAsNullByFieldType) {
    seedTypes();
    Staged s(*conn, "CDestino", "select * from ALLTYPES order by ID", true);
    s.ds.open();
    s.ds.edit();
    const std::string seventy(70, 'x');
    s.ds.fieldByName("C_VARCHAR").setAsString(seventy);
    EXPECT_EQ(s.ds.fieldByName("C_VARCHAR").AsString(), std::string(60, 'x'));
    // The decimal samples use a comma, which these fields accept, since each comes back non-NULL.
    const std::pair<const char*, const char*> typed[] = {
        {"C_INTEGER", "5"}, {"C_DATE", "04/03/2026"}, {"C_NUM92", "1,5"},
        {"C_NUM184", "2"},  {"C_DOUBLE", "2,5"},      {"C_TIMESTAMP", "04/03/2026 10:00:00"}};
    for (const auto& [name, text] : typed) {
        s.ds.fieldByName(name).setAsString(text);
        EXPECT_FALSE(s.ds.fieldByName(name).isNull()) << name;
        s.ds.fieldByName(name).setAsString("");
        EXPECT_TRUE(s.ds.fieldByName(name).isNull()) << name;
    }
    s.ds.fieldByName("C_TEXT").setAsString("");
    EXPECT_FALSE(s.ds.fieldByName("C_TEXT").isNull()) << "an empty BLOB is content of length 0";
    EXPECT_EQ(s.ds.fieldByName("C_TEXT").AsVariant(), Value::string(""));
    s.ds.fieldByName("C_REQUIRED").setAsString("");
    EXPECT_FALSE(s.ds.fieldByName("C_REQUIRED").isNull())
        << "empty text into a string stores an empty string";
    s.ds.post();
    EXPECT_EQ(s.ds.changeCount(), 1);
}

// post checks required fields in list order and reports the first one missing by its label: first
// Id, then CodCia. A failed post keeps the Insert state and logs nothing. A failed post of an edit
// keeps Edit and leaves the existing entry count at 1.
TEST_F(StagedEditTest, RequiredCheckNamesTheDisplayLabelBeforeAnythingIsLogged) {
    auto c = destinationList();
    c->ds.open();
    c->ds.insert();
    EXPECT_EQ(failureOf([&] { c->ds.post(); }), "Field 'Id' must have a value")
        << "fields are visited in order";
    c->ds.fieldByName("RPPR_ID").setAsInteger(9);
    c->ds.fieldByName("RPPR_NOMBRE").setAsString("Oeste");
    EXPECT_EQ(failureOf([&] { c->ds.post(); }), "Field 'CodCia' must have a value");
    EXPECT_EQ(c->ds.state(), DatasetState::Insert) << "a failed post stays in insert";
    EXPECT_EQ(c->ds.changeCount(), 0);
    EXPECT_EQ(c->ds.recordCount(), 3);
    c->ds.fieldByName("RPPR_COD").setAsString("009");
    c->ds.post();
    EXPECT_EQ(c->ds.changeCount(), 1);

    c->ds.edit();
    c->ds.fieldByName("RPPR_COD").clear();
    EXPECT_EQ(failureOf([&] { c->ds.post(); }), "Field 'CodCia' must have a value");
    EXPECT_EQ(c->ds.state(), DatasetState::Edit);
    EXPECT_EQ(c->ds.changeCount(), 1);
}

// remove while inserting cancels the insertion and logs nothing. In Browse it deletes the current
// row, here ID 2, and logs one deletion. On an empty dataset it is refused.
TEST_F(StagedEditTest, DeleteRemovesTheCurrentRowOrCancelsAnInsertion) {
    auto c = destinationList();
    c->ds.open();
    c->ds.insert();
    c->ds.fieldByName("RPPR_ID").setAsInteger(9);
    c->ds.remove();
    EXPECT_EQ(c->ds.state(), DatasetState::Browse);
    EXPECT_EQ(c->ds.recordCount(), 3);
    EXPECT_EQ(c->ds.changeCount(), 0) << "delete while inserting cancels the insertion";

    c->ds.next();
    c->ds.remove();
    EXPECT_EQ(c->ds.recordCount(), 2);
    EXPECT_EQ(c->ds.changeCount(), 1);
    EXPECT_EQ(rowsOf(c->ds, {"RPPR_ID"}), (std::vector<std::string>{"1", "3"}));

    Staged empty(*conn, "CDestino", "", true);
    empty.ds.setCommandText("select * from REPLICA_PRECIOS where RPPR_ID = 99");
    empty.ds.open();
    EXPECT_EQ(failureOf([&] { empty.ds.remove(); }),
              "CDestino: Cannot perform this operation on an empty dataset");
}

// ---- error events -----------------------------------------------------------------------------------------

TEST_F(StagedErrorEventTest, PostErrorHandlerDecidesFailAbortOrRetry) {
    // The action passed to the handler starts as Fail. Fail rethrows the original error. Abort
    // throws SilentAbort and leaves the row in Insert. Retry, after the handler supplies RPPR_COD,
    // reruns the post, which succeeds without calling the handler again. So seen grows to 1, 2 and
    // then 3.
    auto c = destinationList();
    c->ds.open();
    std::vector<std::string> seen;
    DataAction answer = DataAction::Fail;
    c->ds.setOnPostError([&](StagedDataset& ds, const Error& failure, DataAction& action) {
        EXPECT_EQ(&ds, &c->ds);
        EXPECT_EQ(action, DataAction::Fail) << "the action starts as fail";
        seen.push_back(failure.what());
        if (answer == DataAction::Retry)
            ds.fieldByName("RPPR_COD").setAsString("009");
        action = answer;
    });
    c->ds.insert();
    c->ds.fieldByName("RPPR_ID").setAsInteger(9);

    EXPECT_EQ(failureOf([&] { c->ds.post(); }), "Field 'CodCia' must have a value");
    EXPECT_EQ(seen, std::vector<std::string>{"Field 'CodCia' must have a value"});
    EXPECT_EQ(c->ds.state(), DatasetState::Insert);

    answer = DataAction::Abort;
    EXPECT_THROW(c->ds.post(), SilentAbort);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(c->ds.state(), DatasetState::Insert);
    EXPECT_EQ(c->ds.changeCount(), 0);

    answer = DataAction::Retry;
    c->ds.post();
    EXPECT_EQ(seen.size(), 3u) << "the retried post succeeds without a further call";
    EXPECT_EQ(c->ds.state(), DatasetState::Browse);
    EXPECT_EQ(c->ds.changeCount(), 1);
    EXPECT_EQ(c->ds.fieldByName("RPPR_COD").AsString(), "009");
}

// The empty-dataset failure of remove goes through OnDeleteError, and Abort turns it into
// SilentAbort.
TEST_F(StagedErrorEventTest, DeleteErrorHandlerSeesTheEmptyDatasetFailure) {
    Staged s(*conn, "CDestino", "", true);
    s.ds.setCommandText("select * from REPLICA_PRECIOS where RPPR_ID = 99");
    s.ds.open();
    std::string seen;
    s.ds.setOnDeleteError([&](StagedDataset&, const Error& failure, DataAction& action) {
        seen = failure.what();
        action = DataAction::Abort;
    });
    EXPECT_THROW(s.ds.remove(), SilentAbort);
    EXPECT_EQ(seen, "CDestino: Cannot perform this operation on an empty dataset");
}

// applyUpdates first posts the pending insertion. Its required-field failure reaches OnPostError,
// and Abort stops before any statement is sent or any transaction is started.
TEST_F(StagedErrorEventTest, ApplyPostsThroughThePostErrorEvent) {
    auto c = destinationList();
    c->ds.open();
    StatementLog log(*conn);
    int calls = 0;
    c->ds.setOnPostError([&](StagedDataset&, const Error&, DataAction& action) {
        ++calls;
        action = DataAction::Abort;
    });
    c->ds.insert();
    c->ds.fieldByName("RPPR_ID").setAsInteger(9);
    EXPECT_THROW(c->ds.applyUpdates(0), SilentAbort);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.sent.empty());
    EXPECT_FALSE(conn->inTransaction());
}

// Failed text conversions from setAsString throw directly without calling the edit or post
// handlers. The dataset stays in Edit, and C_INTEGER keeps its value 7.
TEST_F(StagedErrorEventTest, ConversionFailuresNeverReachTheHandlers) {
    seedTypes();
    Staged s(*conn, "CDestino", "select * from ALLTYPES order by ID", true);
    int calls = 0;
    auto handler = [&](StagedDataset&, const Error&, DataAction& action) {
        ++calls;
        action = DataAction::Abort;
    };
    s.ds.setOnEditError(handler);
    s.ds.setOnPostError(handler);
    s.ds.open();
    s.ds.edit();
    EXPECT_EQ(failureOf([&] { s.ds.fieldByName("C_INTEGER").setAsString("abc"); }),
              "'abc' is not a valid integer value for field 'C_INTEGER'");
    EXPECT_EQ(failureOf([&] { s.ds.fieldByName("C_NUM92").setAsString("1x"); }),
              "'1x' is not a valid floating point value for field 'C_NUM92'");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s.ds.state(), DatasetState::Edit);
    EXPECT_EQ(s.ds.fieldByName("C_INTEGER").AsInteger(), 7);
}
