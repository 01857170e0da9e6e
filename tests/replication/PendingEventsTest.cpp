/*
 * Checks the list of pending price events and its delete. PendingEvents, opened on a session,
 * reads the origin's REPLICA_EVENTOS and leaves out article events and stamped ones. Failed events
 * stay in the list, and each row carries its type's short name from TIPO_DOCUMENTO, or null when
 * the type has none. deleteCurrent passes the current row's code to a callback and deletes only
 * when the callback agrees. It then reloads the list and keeps the same row number current. The
 * fixture seeds six events covering each of these cases.
 */
#include "replication/PendingEvents.h"

#include "replication/ReplicationSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace envio;
using namespace envio::test;

namespace {

class PendingEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        origin = std::make_unique<TestDatabase>(std::vector<std::string>{"company.sql"});
        // Only 126 and 229 get names; events of types 1125 and 2291 are listed with a null name,
        // shown as an empty text after the colon.
        origin->run("insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (126, 'PRECIO');"
                    "insert into TIPO_DOCUMENTO (TIDO_COD, TIDO_NOMCORTO) values (229, 'DESCUENTO');");
        // 1: listed; 2: article event, never listed; 3: stamped, never listed; 4: failed, listed;
        // 5: type without a name; 6: listed.
        origin->run("insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_OPER) "
                    "values (1, "
                    "'002', 126, 'A-1', 'M');"
                    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, RPEV_OPER) "
                    "values (2, "
                    "'002', 101, 'A-2', 'I');"
                    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, "
                    "RPEV_FECREP) values (3, "
                    "'002', 126, 'A-3', '2026-01-01');"
                    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO, "
                    "RPEV_ERROR) values (4, "
                    "'003', 229, 'A''4', 'fallo');"
                    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO) values (5, "
                    "'003', 1125, "
                    "'');"
                    "insert into REPLICA_EVENTOS (RPEV_ID, RPEV_COMPANIA, RPEV_TIPO, RPEV_CODIGO) values (6, "
                    "'003', 2291, "
                    "'A-6');");
        session = std::make_unique<ReplicationSession>();
        // The origin file is the only database the list may touch; the destination parameter names
        // a file that does not exist.
        session->origin().setParameter("Database", origin->location());
        // The destination connection points nowhere: the list must not depend on it.
        session->destination().setParameter("Database", origin->directory() + "/nowhere.fdb");
    }

    // "id:type name" of every listed row, in the order shown.
    static std::vector<std::string> listed(PendingEvents& p) {
        // Column positions are looked up once by name, and rows are then read by index, so a row
        // with a null type name gives "5:".
        StagedDataset& list = p.list();
        const int id = list.fieldByName("RPEV_ID").index();
        const int name = list.fieldByName("NomTipo").index();
        std::vector<std::string> out;
        for (int r = 0; r < list.recordCount(); ++r) {
            const Value& n = list.valueAt(r, name);
            out.push_back(std::to_string(list.valueAt(r, id).asInteger()) + ":" +
                          (n.isNull() ? "" : n.asString()));
        }
        return out;
    }

    std::unique_ptr<TestDatabase> origin;
    std::unique_ptr<ReplicationSession> session;
    ScriptedDialogs desktop;
    // Declared after desktop, so the scripted desktop exists before the scope that installs it is
    // built.
    ScopedDialogs scope{desktop};
};

} // namespace

TEST_F(PendingEventsTest, ListsPendingPriceEventsWithTheirTypeNames) {
    PendingEvents pending(*session);
    pending.open();
    // Event 2 (type 101) and event 3 (stamped) are left out; event 4 is kept despite its error.
    EXPECT_EQ(listed(pending), (std::vector<std::string>{"1:PRECIO", "4:DESCUENTO", "5:", "6:"}));
    // The literal is split so that the hex escape ends before the following letter; "\xf3digo"
    // would be read as a single, longer escape.
    EXPECT_EQ(pending.list().fieldByName("RPEV_CODIGO").displayName(), "C\xf3"
                                                                       "digo");
    EXPECT_EQ(pending.list().fieldByName("NomTipo").displayName(), "Tipo doc");
    EXPECT_FALSE(session->destination().isOpen());
}

TEST_F(PendingEventsTest, DeleteAsksFirstAndKeepsThePosition) {
    PendingEvents pending(*session);
    pending.open();
    // Rows are numbered from 1: row 1 is event 1 and row 2 is event 4.
    pending.list().setRecNo(2); // event 4, whose code holds a quote

    std::vector<std::string> asked;
    // Declining returns false and deletes nothing. The callback receives the code as stored, A'4,
    // not as written in SQL with its quote doubled.
    EXPECT_FALSE(pending.deleteCurrent([&](const std::string& code) {
        asked.push_back(code);
        return false;
    }));
    EXPECT_EQ(asked, std::vector<std::string>{"A'4"});
    EXPECT_EQ(origin->scalar("select count(*) from REPLICA_EVENTOS where RPEV_ID = 4"), "1");

    // Agreeing deletes row 4 from the origin and reloads the list.
    EXPECT_TRUE(pending.deleteCurrent([](const std::string&) { return true; }));
    EXPECT_EQ(origin->scalar("select count(*) from REPLICA_EVENTOS where RPEV_ID = 4"), "0");
    EXPECT_EQ(listed(pending), (std::vector<std::string>{"1:PRECIO", "5:", "6:"}));
    // Row 2 is still current, but after the reload it holds event 5.
    EXPECT_EQ(pending.list().recNo(), 2) << "the same ordinal position stays current";
    EXPECT_EQ(pending.list().fieldByName("RPEV_ID").AsInteger(), 5);
}

TEST_F(PendingEventsTest, DeleteOnAnEmptyListDoesNothing) {
    origin->run("delete from REPLICA_EVENTOS");
    PendingEvents pending(*session);
    pending.open();
    bool asked = false;
    // With no rows there is no code to ask about, so the callback never runs and nothing is
    // deleted.
    EXPECT_FALSE(pending.deleteCurrent([&](const std::string&) { return asked = true; }));
    EXPECT_FALSE(asked);
}
