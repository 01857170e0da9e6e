// The error capture: rows refused by a destination, rows that cannot be posted, the note on the event being
// applied, the error journal and the box shown to the operator.

#include "ReplicationFixture.h"
#include "db/Error.h"

using namespace envio;
using namespace envio::test;

namespace {

using Kind = ScriptedDialogs::Kind;

// Fixture over ReplicationTest that sets up the origin with a destination whose triggers refuse
// rows, and compares the journal with box texts.
class ErrorCaptureTest : public ReplicationTest {
protected:
    // The origin and Sucursal Sur (003), which refuses marked rows (company_triggers.sql).
    TestDatabase& prepare() {
        makeOrigin();
        return addDestination("003", "Sucursal Sur", {"company_triggers.sql"});
    }
    // Drops the last character: "abc." becomes "abc". The box texts checked below are the journal
    // message without its last character.
    static std::string withoutLast(const std::string& s) { return s.substr(0, s.size() - 1); }
};

TEST_F(ErrorCaptureTest, RefusedRowIsNotedJournaledShownAndLeftPending) {
    TestDatabase& sur = prepare();
    // Article A-0004 is named RECHAZAR, which Sur's triggers refuse; list 2 gives a second event
    // that Sur accepts.
    origin().run(fullArticle("A-0004", "RECHAZAR", 4) +
                 ";INSERT INTO PRECIOS_FUTUROS VALUES (2, 'AJUSTE PAPEL FEBRERO', '2025-02-01', 3.25, 1, "
                 "'N', 'DEMO')");
    // Insert of article A-0004, sent only to 003.
    const int refused = addEvent(EventSpec(101, std::nullopt, "A-0004", "I").to("003"));
    const int next = addEvent(EventSpec(1125, 2).to("003"));
    connect();

    ASSERT_EQ(run(), RunOutcome::Completed);

    const std::vector<std::string> journal = install_.errorEntries();
    ASSERT_EQ(journal.size(), 1u);
    const std::string message = journal.front();
    EXPECT_NE(message.find("Fila rechazada por el destino"), std::string::npos) << message;
    EXPECT_NE(message.find("'ARTICULO_RECHAZO'"), std::string::npos) << message;
    // The note is compared with the journal entry itself, so it matches the message character for
    // character.
    EXPECT_EQ(note(refused), message) << "stored whole, its quotes intact";
    EXPECT_EQ(state(refused), "pending");
    EXPECT_EQ(sur.scalar("select count(*) from articulo"), "0") << "the apply was rolled back";
    // A beep first, then an error box titled "Error" with the message converted by fromAnsi.
    ASSERT_EQ(dialogs_.calls().size(), 2u);
    EXPECT_EQ(dialogs_.calls()[0].kind, Kind::Beep);
    EXPECT_EQ(dialogs_.calls()[1],
              (ScriptedDialogs::Call{Kind::Error, QStringLiteral("Error"), fromAnsi(withoutLast(message))}));
    EXPECT_EQ(state(next), "stamped") << "the run goes on with the next event";
    EXPECT_EQ(sur.scalar("select prfu_nombre from precios_futuros"), "AJUSTE PAPEL FEBRERO");
    // A refused row leaves the timer running, unlike the case that cannot be posted below.
    EXPECT_TRUE(view_.timerOn());
    ASSERT_EQ(view_.done.size(), 1u);
    EXPECT_EQ(view_.done.front().failed, 1);
    // The single run summary counts one failed and one applied event.
    EXPECT_EQ(view_.done.front().applied, 1);

    // Tried again by the next run, unless failed events are left out.
    ASSERT_EQ(run(), RunOutcome::Completed);
    // The retry refuses the article again and adds a second journal entry.
    EXPECT_EQ(install_.errorEntries().size(), 2u);
    view_.noRetry = true;
    ASSERT_EQ(run(), RunOutcome::Completed);
    // With noRetry the run opens 003 with 0 events, so the failed event is left out and the
    // journal does not grow.
    EXPECT_EQ(install_.auditEntries().back(), "Inicio,003,0");
    EXPECT_EQ(install_.errorEntries().size(), 2u);
}

TEST_F(ErrorCaptureTest, EveryOriginRowOfADiscountIsTriedAfterARefusal) {
    TestDatabase& sur = prepare();
    // Two origin rows share discount 1: list 1 is named RECHAZAR and is refused, list 2 is not.
    origin().run(
        "INSERT INTO DESCUENTOS_PRECIOS VALUES (1, 'RECHAZAR', 10, '2025-01-15', '2025-02-28', 1, 'S');"
        "INSERT INTO DESCUENTOS_PRECIOS VALUES (1, 'TEMPORADA', 12, '2025-01-15', '2025-02-28', 2, 'S');"
        "INSERT INTO DESCUENTOS_PRECIOS_DET VALUES (1, 'A-0001', 10, 1, 'Cuadernos')");
    const int discount = addEvent(EventSpec(229, 1).to("003"));
    const int line = addEvent(EventSpec(2291, 1, "A-0001").to("003"));
    connect();

    ASSERT_EQ(run(), RunOutcome::Completed);

    // Only the row for list 2 arrives, so the refusal of the first did not stop the second from
    // being tried.
    EXPECT_EQ(sur.rows("select dctp_nombre, lipr_cod from descuentos_precios"),
              std::vector<std::string>{"TEMPORADA|2"});
    EXPECT_EQ(state(discount), "pending") << "a later row that is written does not clear the failure";
    EXPECT_NE(note(discount).find("DESCUENTOS_PRECIOS_RECHAZO"), std::string::npos) << note(discount);
    // A single box for the one refusal.
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(state(line), "stamped");
}

TEST_F(ErrorCaptureTest, RowThatCannotBePostedEndsTheRunSilently) {
    makeOrigin();
    TestDatabase& norte = addDestination("002", "Sucursal Norte");
    // The origin lets an article go without description and type; the destination requires both.
    origin().run("ALTER TABLE ARTICULO ALTER ARTI_DES DROP NOT NULL;"
                 "ALTER TABLE ARTICULO ALTER ARTI_TIPO DROP NOT NULL;"
                 "INSERT INTO ARTICULO (ARTI_COD, ARTI_PRECIO) VALUES ('A-0009', 100)");
    // A delete before and a delete after the article that cannot be posted, to show where the run
    // stops.
    const int before = addEvent(EventSpec(1125, 1, std::nullopt, "D"));
    const int unposted = addEvent(EventSpec(101, std::nullopt, "A-0009", "I"));
    const int after = addEvent(EventSpec(1125, 2, std::nullopt, "D"));
    connect();

    // SilentAbort ends the run, having already shown its own box.
    EXPECT_THROW(run(), SilentAbort);

    // The journal and the note keep the server's message, which names only the first field.
    EXPECT_EQ(install_.errorEntries(), std::vector<std::string>{"Field 'ARTI_DES' must have a value"});
    EXPECT_EQ(note(unposted), "Field 'ARTI_DES' must have a value");
    ASSERT_EQ(dialogs_.calls().size(), 2u);
    EXPECT_EQ(dialogs_.calls()[0].kind, Kind::Beep);
    EXPECT_EQ(dialogs_.calls()[1].kind, Kind::Error);
    // The box names both required fields, each followed by ", ", which leaves a trailing comma and
    // a double space.
    EXPECT_EQ(dialogs_.calls()[1].text, QStringLiteral("Los campos ARTI_DES, ARTI_TIPO,  son obligatorios."));
    EXPECT_EQ(state(before), "stamped");
    EXPECT_EQ(state(unposted), "pending");
    // The run stops at the event that cannot be posted, so the one after it is not reached.
    EXPECT_EQ(state(after), "pending");
    EXPECT_EQ(norte.scalar("select count(*) from articulo"), "0");
    EXPECT_TRUE(view_.panelShown());
    EXPECT_FALSE(view_.timerOn());
    // The panel stays shown with the timer stopped, and the session no longer counts a send in
    // progress.
    EXPECT_FALSE(session_.sendInProgress());

    // Once the origin row is mended, the next run starts clean and sends it.
    origin().run("UPDATE ARTICULO SET ARTI_DES = 'CUADERNO', ARTI_TIPO = 'P' WHERE ARTI_COD = 'A-0009'");
    // With the origin row mended, a second run applies both pending events.
    ASSERT_EQ(run(), RunOutcome::Completed);
    EXPECT_EQ(norte.rows("select arti_cod, arti_des from articulo"),
              std::vector<std::string>{"A-0009|CUADERNO"});
    EXPECT_EQ(state(unposted), "stamped");
    EXPECT_EQ(state(after), "stamped");
}

TEST_F(ErrorCaptureTest, FailureOutsideARunMarksNoEvent) {
    makeOrigin();
    addDestination("002", "Sucursal Norte");
    // An event with no list id makes the run throw before anything is applied.
    const int broken = addEvent(EventSpec(1125, std::nullopt, std::nullopt, "D"));
    const int other = addEvent(EventSpec(1125, 2, std::nullopt, "D"));
    connect();
    EXPECT_THROW(run(), Error);

    // The destination list editor: a row without its company code cannot be posted...
    session_.destinationList().insert();
    session_.destinationList().fieldByName("RPPR_ID").setAsInteger(9);
    session_.destinationList().fieldByName("RPPR_NOMBRE").setAsString("Sucursal Centro");
    // Without RPPR_COD the row cannot be posted: SilentAbort, and the box names the field.
    EXPECT_THROW(session_.destinationList().post(), SilentAbort);
    // Cancel throws the unposted row away before the next insert.
    session_.destinationList().cancel();
    // ...and a row whose id is taken is refused by the origin.
    session_.destinationList().insert();
    session_.destinationList().fieldByName("RPPR_ID").setAsInteger(1);
    session_.destinationList().fieldByName("RPPR_COD").setAsString("005");
    // Post succeeds locally; the origin refuses id 1 only on save, through PK_REPLICA_PRECIOS.
    session_.destinationList().post();
    // save does not throw: the refusal goes to the journal and a box.
    EXPECT_NO_THROW(destinationList_.save());

    EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_error is not null"), "0");
    // No note is written, because no event was being applied when the failures happened.
    EXPECT_EQ(note(broken), "<null>");
    EXPECT_EQ(note(other), "<null>");
    const std::vector<std::string> journal = install_.errorEntries();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0], "Field 'CodCia' must have a value");
    EXPECT_NE(journal[1].find("PK_REPLICA_PRECIOS"), std::string::npos) << journal[1];
    EXPECT_EQ(boxes(), (QStringList{QStringLiteral("Los campos RPPR_COD,  son obligatorios."),
                                    fromAnsi(withoutLast(journal[1]))}));
    // The refused row was not added, so the table still has only the destination added above.
    EXPECT_EQ(origin().scalar("select count(*) from replica_precios"), "1");
}

// A delete the destination refuses is captured like a refused write: one event that cannot be deleted
// never blocks the queue of its destination.
TEST_F(ErrorCaptureTest, RefusedDeleteIsNotedJournaledShownAndTheRunGoesOn) {
    makeOrigin();
    TestDatabase& norte = addDestination("002", "Sucursal Norte");
    // List 1 exists only on Norte, and a trigger there refuses every delete from PRECIOS_FUTUROS.
    norte.run("INSERT INTO PRECIOS_FUTUROS VALUES (1, 'LISTA', '2025-01-20', 5.5, 1, 'N', 'DEMO');"
              "CREATE EXCEPTION KEEP 'La lista no se borra';"
              "SET TERM ^ ;"
              "CREATE TRIGGER PRECIOS_FUTUROS_KEEP FOR PRECIOS_FUTUROS ACTIVE BEFORE DELETE AS BEGIN"
              "  EXCEPTION KEEP;"
              "END^"
              "SET TERM ; ^");
    // List 2 exists only in the origin, so the event after the refused delete inserts it.
    origin().run("INSERT INTO PRECIOS_FUTUROS VALUES (2, 'OTRA', '2025-01-20', 5.5, 1, 'N', 'DEMO')");
    const int refused = addEvent(EventSpec(1125, 1, std::nullopt, "D"));
    const int next = addEvent(EventSpec(1125, 2));
    connect();

    ASSERT_EQ(run(), RunOutcome::Completed);

    const std::vector<std::string> journal = install_.errorEntries();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal.front().find("La lista no se borra"), std::string::npos) << journal.front();
    EXPECT_EQ(note(refused), journal.front());
    EXPECT_EQ(state(refused), "pending");
    EXPECT_EQ(boxes(), QStringList{fromAnsi(withoutLast(journal.front()))});
    EXPECT_EQ(state(next), "stamped");
    // List 1 was kept by the trigger and list 2 was added: two rows.
    EXPECT_EQ(norte.scalar("select count(*) from precios_futuros"), "2");
    ASSERT_EQ(run(), RunOutcome::Completed) << "and the next run tries it again";
    // The second run tries the delete again and journals a second entry.
    EXPECT_EQ(install_.errorEntries().size(), 2u);
}

TEST_F(ErrorCaptureTest, LongMessageIsCutToTheSizeOfTheNote) {
    makeOrigin();
    TestDatabase& norte = addDestination("002", "Sucursal Norte");
    // A refusal raised deep inside nested procedures: a long text followed by a long call trace.
    norte.run("CREATE EXCEPTION LARGA 'x';"
              "SET TERM ^ ;"
              "CREATE PROCEDURE RECHAZO (N INTEGER) AS BEGIN"
              "  IF (N > 0) THEN EXECUTE PROCEDURE RECHAZO (N - 1);"
              "  ELSE EXCEPTION LARGA RPAD('Fila rechazada: ', 1000, '*');"
              "END^"
              "CREATE TRIGGER PRECIOS_FUTUROS_RECHAZO FOR PRECIOS_FUTUROS ACTIVE BEFORE INSERT AS BEGIN"
              "  EXECUTE PROCEDURE RECHAZO (200);"
              "END^"
              "SET TERM ; ^");
    origin().run("INSERT INTO PRECIOS_FUTUROS VALUES (1, 'LISTA', '2025-01-20', 5.5, 1, 'N', 'DEMO')");
    const int refused = addEvent(EventSpec(1125, 1));
    const int next = addEvent(EventSpec(1125, 2, std::nullopt, "D"));
    connect();

    ASSERT_EQ(run(), RunOutcome::Completed);

    const std::vector<std::string> journal = install_.errorEntries();
    ASSERT_EQ(journal.size(), 1u);
    // The journal keeps the message whole, past the 2048 characters checked below.
    ASSERT_GT(journal.front().size(), 2048u) << "the journal keeps the whole message";
    // The note is the first 2048 characters of the journal entry.
    EXPECT_EQ(note(refused), journal.front().substr(0, 2048));
    // The box shows the whole message without its last character, not the cut note.
    EXPECT_EQ(boxes(), QStringList{fromAnsi(withoutLast(journal.front()))});
    EXPECT_EQ(state(refused), "pending");
    EXPECT_EQ(state(next), "stamped");
}

TEST_F(ErrorCaptureTest, BoxTextsOfFailuresReportedDirectly) {
    // No database is involved: no event is being applied, so nothing is noted.
    Query rowsQuery("QDestino", session_.destination());
    Provider rowsProvider("PDestino", rowsQuery, true);
    StagedDataset rows("CDestino", rowsProvider);
    UpdateResponse response = UpdateResponse::Skip;
    // No provider and no dataset: a record missing on delete turns the response from Skip into
    // Abort.
    session_.errorCapture().handleError(
        nullptr, nullptr, Error("Record not found or changed by another user"), UpdateKind::Delete, response);
    EXPECT_EQ(response, UpdateResponse::Abort);
    session_.errorCapture().handleError(nullptr, &rows, Error("Key violation."), UpdateKind::Modify,
                                        response);
    DataAction action = DataAction::Fail;
    // A client-side error sets the action to Abort as well.
    session_.errorCapture().handleClientError(rows, Error("Key violation."), action);
    EXPECT_EQ(action, DataAction::Abort);
    session_.errorCapture().handleError(&rowsProvider, &rows,
                                        Error("Fie\xF1"
                                              "a"),
                                        UpdateKind::Insert, response);

    // Each box drops the last character of its message, and a key violation is shown with a
    // Spanish text instead of the server's.
    EXPECT_EQ(boxes(),
              (QStringList{QStringLiteral("Record not found or changed by another use"),
                           QStringLiteral("Ya existe un registro con el mismo "),
                           QStringLiteral("Ya existe un registro con el mismo "), QStringLiteral("Fieñ")}));
    // One beep per failure: four.
    EXPECT_EQ(dialogs_.texts(Kind::Beep).size(), 4);
    // The journal keeps every message whole, untranslated and unconverted.
    EXPECT_EQ(install_.errorEntries(),
              (std::vector<std::string>{"Record not found or changed by another user", "Key violation.",
                                        "Key violation.",
                                        "Fie\xF1"
                                        "a"}));
}

} // namespace
