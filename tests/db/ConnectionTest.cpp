/*
 * Exercises Connection and its ParameterList against test databases. The tests cover how named
 * entries are matched and replaced, when a connection opens and closes around its queries, and
 * what a failed connect reports and leaves behind. They also cover when writes become visible to
 * another connection, how long a read holds a transaction, and how kept prepared statements behave
 * under pressure. Most tests build a TestDatabase from SQL scripts and get a connection from
 * companyConnection. Tests under the ServerConnection fixture need a network server and are
 * skipped when none answers.
 */
#include "DbTestUtil.h"
#include "db/Error.h"
#include "db/Query.h"

#include <algorithm>

using namespace envio;
using namespace envio::test;

// Starting from the stored origin list, a name given in another letter case overwrites the
// existing entry where it stands. The entry then reads with the spelling just given, at index 5.
// An empty value removes the entry. An unknown name is appended at the end.
TEST(ParameterList, NamesMatchInAnyCaseAndReplaceInPlace) {
    ParameterList p = storedOriginParameters();
    const auto before = p.entries();
    p.set("password", "secret");
    ASSERT_EQ(p.entries().size(), before.size());
    const auto pos =
        std::find(p.entries().begin(), p.entries().end(), "password=secret") - p.entries().begin();
    EXPECT_EQ(pos, 5) << "the Password entry keeps its place, renamed as now given";
    EXPECT_EQ(p.value("PASSWORD"), "secret");

    // An empty value deletes the entry instead of storing "password=", so the count drops by one.
    p.set("password", "");
    EXPECT_EQ(p.entries().size(), before.size() - 1);
    EXPECT_FALSE(p.get("Password").has_value());

    p.set("Database", "x.fdb");
    // Index 2 shows that an existing entry keeps its position when only its value changes.
    EXPECT_EQ(p.entries()[2], "Database=x.fdb");
    p.set("NewEntry", "1");
    EXPECT_EQ(p.entries().back(), "NewEntry=1");
}

// Pins down the three stored lists. Origin and destination differ in the letter case of the
// database path and in SQL dialect, 3 against 1.
TEST(ParameterList, StoredListsCarryTheFixedConfiguration) {
    const ParameterList envio = storedOriginParameters();
    const ParameterList cia = storedDestinationParameters();
    EXPECT_EQ(envio.entries().front(), "BlobSize=-1");
    EXPECT_EQ(envio.value("Database"), "C:\\vertano2021\\sop\\vertano.fdb");
    EXPECT_EQ(cia.value("Database"), "c:\\vertano2021\\sop\\vertano.fdb");
    EXPECT_EQ(envio.value("SQLDialect"), "3");
    EXPECT_EQ(cia.value("SQLDialect"), "1");
    EXPECT_EQ(envio.value("RoleName"), "RoleName");
    EXPECT_EQ(envio.entries().back(), "Trim Char=False");
    // The expected password comes from ISC_PASSWORD when that variable is set and is empty
    // otherwise; getenv may return null, hence the check before using it.
    EXPECT_EQ(envio.value("Password"), std::getenv("ISC_PASSWORD") ? std::getenv("ISC_PASSWORD") : "");
    const ParameterList general = storedGeneralParameters();
    EXPECT_EQ(general.entries().front(), "user_name=SYSDBA");
}

// Constructing a Query and adding its text does not attach; open() connects on demand.
// Disconnecting also closes the query, so a query cannot stay open on a closed connection.
TEST(Connection, ConnectsImplicitlyWhenAQueryOpens) {
    TestDatabase db({"types.sql"});
    auto conn = companyConnection(db);
    Query q("Qcopiades", *conn);
    q.add("select count(*) from ALLTYPES");
    EXPECT_FALSE(conn->isOpen());
    q.open();
    EXPECT_TRUE(conn->isOpen());
    EXPECT_EQ(q.field(0).AsInteger(), 0);
    conn->disconnect();
    EXPECT_FALSE(q.isOpen()) << "disconnecting closes the connection's queries";
    EXPECT_FALSE(conn->isOpen());
}

TEST(Connection, FailedConnectKeepsParametersAndStaysClosed) {
    TestDatabase db;
    // The destination list is used with only its Database entry redirected to a file that does not
    // exist.
    Connection conn("DBCia", storedDestinationParameters());
    conn.setParameter("Database", db.directory() + "/missing.fdb");
    // A failed connect must leave the connection closed and its parameters exactly as they were,
    // so the caller can correct one entry and call connect again on the same object.
    const auto before = conn.parameters().entries();
    try {
        conn.connect();
        FAIL() << "connect to a missing file succeeded";
    } catch (const Error& e) {
        // rfind at position 0 checks that the message begins with the prefix, not merely that it
        // contains it.
        EXPECT_EQ(std::string(e.what()).rfind("SQL Server Error: ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("missing.fdb"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(conn.isOpen());
    EXPECT_EQ(conn.parameters().entries(), before);
    // Blanks are padded around the location so that the successful connect shows they are trimmed
    // before attaching.
    conn.setParameter("Database", "  " + db.location() + "  ");
    conn.connect();
    EXPECT_TRUE(conn.isOpen()) << "the location is trimmed";
}

// Without startTransaction, execute commits at once, so a second connection sees the row
// immediately. Inside a transaction the reader still counts 1 while the second insert is pending,
// and still 1 after rollback. The parameterised update then becomes visible to db.scalar only
// through commit.
TEST(Connection, StatementsOutsideATransactionAreCommittedAtOnce) {
    TestDatabase db({"types.sql"});
    auto writer = companyConnection(db);
    auto reader = companyConnection(db, 1, "DBCia");
    // execute returns the number of rows affected, here the single inserted row.
    EXPECT_EQ(writer->execute("insert into ALLTYPES (ID, C_REQUIRED) values (1, 'a')"), 1);
    Query q("Q", *reader);
    q.add("select count(*) from ALLTYPES");
    q.open();
    EXPECT_EQ(q.field(0).AsInteger(), 1) << "another connection sees the row at once";
    q.close();

    writer->startTransaction();
    EXPECT_TRUE(writer->inTransaction());
    writer->execute("insert into ALLTYPES (ID, C_REQUIRED) values (2, 'b')");
    q.open();
    EXPECT_EQ(q.field(0).AsInteger(), 1) << "uncommitted rows stay invisible";
    q.close();
    writer->rollback();
    EXPECT_FALSE(writer->inTransaction());
    q.open();
    EXPECT_EQ(q.field(0).AsInteger(), 1);
    q.close();

    writer->startTransaction();
    writer->execute("update ALLTYPES set C_INTEGER = 5 where ID = ?", {Value::integer(1)});
    writer->commit();
    EXPECT_EQ(db.scalar("select C_INTEGER from ALLTYPES where ID = 1"), "5");
}

// Counts transactions in the monitoring tables that belong to user attachments other than the one
// running the count. An open cursor on conn must add to that count, and closing it must remove it
// again, so reading alone leaves nothing pending.
TEST(Connection, ReadsLeaveNoTransactionBehind) {
    TestDatabase db({"types.sql"});
    auto conn = companyConnection(db);
    conn->execute("insert into ALLTYPES (ID, C_REQUIRED) values (1, 'a')");
    const std::string others =
        "select count(*) from mon$transactions t where t.mon$attachment_id <> current_connection "
        "and t.mon$attachment_id in (select mon$attachment_id from mon$attachments where "
        "mon$system_flag = 0)";
    const std::string before = db.scalar(others);
    {
        Query q("Q", *conn);
        q.add("select * from ALLTYPES");
        q.open();
        // The insert above ran outside a transaction and was committed at once, so this difference
        // can come only from the open cursor.
        EXPECT_NE(db.scalar(others), before) << "an open cursor holds its transaction";
        q.close();
    }
    EXPECT_EQ(db.scalar(others), before) << "closing the cursor ends its transaction";
}

// Fixture for tests that reach the database over the network rather than as a local file; SetUp
// skips each test when serverAvailable reports no server.
class ServerConnection : public ::testing::Test {
protected:
    void SetUp() override {
        if (!serverAvailable())
            GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (run scripts/start-firebird)";
    }
};

TEST_F(ServerConnection, WrongPasswordGivesTheServersText) {
    TestDatabase db({}, TestDatabase::Route::Server);
    Connection conn("DBEnvio", storedOriginParameters());
    conn.setParameter("Database", db.location());
    conn.setParameter("User_Name", "SYSDBA");
    // Lower-case "password" replaces the stored Password entry in place, as the first
    // ParameterList test shows.
    conn.setParameter("password", "definitely-wrong");
    try {
        conn.connect();
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Your user name and password are not defined"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(conn.isOpen());
}

// Covers two failure shapes. A general-style connection to a missing file gets no "SQL Server
// Error" prefix, no final period, and lines joined with CR LF. A destination connection to a port
// where nothing listens gets a message naming the host.
TEST_F(ServerConnection, MissingFileAndUnreachableHost) {
    TestDatabase db({}, TestDatabase::Route::Server);
    Connection general("DbGeneraldes", storedGeneralParameters(), Connection::ErrorStyle::General);
    general.setParameter("Database", "localhost:" + db.directory() + "/datos/general.fdb");
    try {
        general.connect();
        FAIL();
    } catch (const Error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("I/O error"), std::string::npos) << text;
        EXPECT_NE(text.find(db.directory() + "/datos/general.fdb\""), std::string::npos) << text;
        EXPECT_EQ(text.rfind("SQL Server Error", 0), std::string::npos) << "general database: no prefix";
        EXPECT_NE(text.back(), '.') << "the final period is removed";
        EXPECT_NE(text.find("\r\n"), std::string::npos) << "lines joined with CR LF";
    }
    Connection cia("DBCia", storedDestinationParameters());
    // Port 3059 instead of the server's 3050, in host/port:path form, so the network request
    // cannot complete.
    cia.setParameter("Database", "127.0.0.1/3059:" + db.filePath());
    try {
        cia.connect();
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to complete network request to host \"127.0.0.1\""),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(ServerConnection, EmptyPasswordRemovesTheEntry) {
    TestDatabase db({}, TestDatabase::Route::Server);
    Connection conn("DBEnvio", storedOriginParameters());
    conn.setParameter("Database", db.location());
    conn.setParameter("password", "");
    // Removal happens at setParameter time, before any connect.
    EXPECT_FALSE(conn.parameters().get("Password").has_value());
    // Without a password of its own the client library falls back to ISC_PASSWORD, Firebird's convention.
    conn.connect();
    EXPECT_TRUE(conn.isOpen());
}

TEST(Connection, CodePageUserNamesReachTheLibraryIntact) {
    // The program holds a user name with "Ñ" as Windows-1252 bytes; the client library takes it as UTF-8
    // whatever the locale of the process.
    TestDatabase db({"types.sql"});
    Connection conn("DBEnvio", storedOriginParameters());
    conn.setParameter("Database", db.location());
    // The literal is split after the hex escape because a hex escape would otherwise swallow the
    // following "A" as another hex digit.
    conn.setParameter("User_Name", "PE\xd1"
                                   "A");
    conn.connect();
    EXPECT_TRUE(conn.isOpen());
    Query q("Q", conn);
    q.add("select current_user from rdb$database");
    q.open();
    EXPECT_EQ(q.field(0).AsString().substr(0, 6), "PE\xc3\x91"
                                                  "A")
        << "the engine keeps the name in UTF-8";
}

// More statements than the attachment keeps prepared, while a query still reads from one of them: the
// statements nobody holds make room, and the query reads on undisturbed.
TEST(Connection, KeptStatementsMakeRoomWithoutPullingOneFromUnderAQuery) {
    TestDatabase db(std::vector<std::string>{});
    // run accepts several statements separated by semicolons; the table gets the rows 1, 2 and 3.
    db.run("CREATE TABLE T (N INTEGER);INSERT INTO T VALUES (1);INSERT INTO T VALUES (2);"
           "INSERT INTO T VALUES (3)");
    auto conn = companyConnection(db);
    Query reading("Qcopiades", *conn);
    reading.add("select n from t where n >= ? order by n");
    // A bound parameter keeps the reading query on a prepared statement, whose cursor stays open
    // across the loop below.
    reading.setParameters({Value::integer(1)});
    reading.open();
    ASSERT_EQ(reading.field(0).AsInteger(), 1);
    conn->startTransaction();
    // Each text differs by its appended number, so the loop prepares 100 distinct statements. With
    // ? bound to -i, each compares n with -i + i = 0, which no row holds, so every update returns
    // 0.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(
            conn->execute("update t set n = n where n = ? + " + std::to_string(i), {Value::integer(-i)}), 0);
    conn->commit();
    // After the commit, the cursor opened before the loop must still yield 2 and then 3.
    reading.next();
    EXPECT_EQ(reading.field(0).AsInteger(), 2);
    reading.next();
    EXPECT_EQ(reading.field(0).AsInteger(), 3);
    reading.close();
}
