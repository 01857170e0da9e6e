// Checking that a destination holds exactly the origin's rows, and repairing it: real databases, rows written
// by the appliers themselves for the level cases. ENVIO_VERIFY_SEED repeats the random rows of the
// differential test.

#include "ReplicationFixture.h"
#include "app/StopRequest.h"
#include "replication/RangeCompare.h"
#include "replication/TableColumns.h"
#include "replication/VerifyRun.h"

#include <csignal>
#include <random>

using namespace envio;
using namespace envio::test;

namespace {

// What a check or a repair told.
class RecordingVerify : public VerifyObserver {
public:
    // Appends under lock, as destinationRepaired does, so the two vectors are not written at once
    // if callbacks come from several threads. An entry reads "<table> <key caption>: <message>",
    // for example "ARTICULO V-0: ...".
    void rowRefused(const DestinationSummary&, const std::string& table, const TableKey& key,
                    const std::string& message) override {
        const std::lock_guard guard(lock);
        refused.push_back(table + " " + keyCaption(key) + ": " + message);
    }
    // Forwards to onProgress when it is set, without taking the lock. The interrupted-load test
    // uses it to ask for a stop partway.
    void repairProgress(const DestinationSummary&, const RepairProgress& p) override {
        if (onProgress)
            onProgress(p);
    }
    void destinationRepaired(const DestinationSummary&, const RepairOutcome& r) override {
        const std::lock_guard guard(lock);
        repairs.push_back(r);
    }
    // Guards refused and repairs.
    std::mutex lock;
    std::vector<std::string> refused;
    std::vector<RepairOutcome> repairs;
    // Empty unless a test sets it; reset to nullptr once no stop is wanted.
    std::function<void(const RepairProgress&)> onProgress;
};

// Article codes with a quote, a byte above 127 and a trailing blank among them.
const std::vector<std::string> kCodes{"V-0",
                                      "V'1",
                                      "V\xD1"
                                      "2",
                                      "V-3 ",
                                      "V-4",
                                      "V-5"};

// Builds origin and destination contents, runs checks or repairs that report to observer_, and
// compares the servers' digests directly.
class VerifyTest : public ReplicationTest {
protected:
    // Connects only when needed, so a check can follow sends in the same session. planRun supplies
    // the destinations that verifyDestinations walks.
    std::vector<DestinationDrift> check(VerifyOptions options = {}) {
        if (!session_.origin().isOpen())
            connect();
        return verifyDestinations(planRun(session_, false, 1), options, observer_);
    }
    // deleteExtra also lets the repair remove destination rows the origin lacks.
    std::vector<DestinationDrift> repair(bool deleteExtra = false) {
        VerifyOptions o;
        o.repair = true;
        o.deleteExtra = deleteExtra;
        return check(o);
    }

    // An event for every row of the origin, meant for `code`, so that a run copies them all.
    void eventsForEveryRow(const std::string& code) {
        std::string sql;
        // The code's last digit spaces the ids. For "002" the count starts at 2000, so the first
        // event gets 2001 and another code's events do not collide with it.
        int id = 1000 * static_cast<int>(code.back() - '0');
        // EventSpec(e) copies the spec before to(code) addresses it.
        auto add = [&](const EventSpec& e) { sql += eventInsert(EventSpec(e).to(code), ++id) + ";\n"; };
        for (const std::string& r : origin().rows("select ARTI_COD from ARTICULO"))
            add(EventSpec(101, std::nullopt, r, "I"));
        for (const std::string& r :
             origin().rows("select LIPR_COD || '|' || ARTI_COD from PRECIOS_ARTICULO")) {
            const auto bar = r.find('|');
            add(EventSpec(126, std::stoi(r.substr(0, bar)), r.substr(bar + 1), "M"));
        }
        for (const std::string& r : origin().rows("select PRFU_ID from PRECIOS_FUTUROS"))
            add(EventSpec(1125, std::stoi(r)));
        for (const std::string& r :
             origin().rows("select PRFU_ID || '|' || ARTI_COD from PRECIOS_FUTUROS_ARTICULOS")) {
            const auto bar = r.find('|');
            add(EventSpec(1126, std::stoi(r.substr(0, bar)), r.substr(bar + 1), "M"));
        }
        // distinct gives one event per discount id even when several rows share that id.
        for (const std::string& r : origin().rows("select distinct DCTP_ID from DESCUENTOS_PRECIOS"))
            add(EventSpec(229, std::stoi(r)));
        for (const std::string& r :
             origin().rows("select distinct DCTP_ID || '|' || ARTI_COD from DESCUENTOS_PRECIOS_DET")) {
            const auto bar = r.find('|');
            add(EventSpec(2291, std::stoi(r.substr(0, bar)), r.substr(bar + 1), "M"));
        }
        origin().run(sql);
    }

    // An origin whose rows exercise the copy's conversions, and a destination 002 the appliers filled from
    // it. The destination declares some columns otherwise: wider, CHAR for VARCHAR, two decimals fewer.
    TestDatabase& levelPair() {
        makeOrigin();
        std::string rows;
        // Each code gets one article and two list prices. PRAR_MARGEN is NULL for odd i.
        for (std::size_t i = 0; i < kCodes.size(); ++i) {
            rows += fullArticle(kCodes[i],
                                "Art\xED"
                                "culo 'n' " +
                                    std::to_string(i),
                                static_cast<int>(i)) +
                    ";\n";
            for (int list = 1; list <= 2; ++list)
                rows += "INSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO, PRAR_MARGEN, "
                        "PRAR_COMIMONTO, "
                        "PRAR_AUTO) VALUES (" +
                        std::to_string(list) + ", " + sqlTextLiteral(kCodes[i]) + ", 10" + std::to_string(i) +
                        ".123456, " + (i % 2 ? "NULL" : "12.5") + ", 3.125, 'S');\n";
        }
        // NULL prices, texts and pictures; an amount of more than four decimals in a double.
        rows +=
            "UPDATE ARTICULO SET ARTI_PRECIO = NULL, ARTI_OBS = NULL, ARTI_FOTO = NULL, ARTI_TERCERO = NULL, "
            "ARTI_PESO = 0.123456789 WHERE ARTI_COD = 'V-4';\n"
            "INSERT INTO PRECIOS_FUTUROS (PRFU_ID, PRFU_NOMBRE, PRFU_PORC) VALUES (1, 'Lista ''1''', 3.25);\n"
            "INSERT INTO PRECIOS_FUTUROS (PRFU_ID, PRFU_NOMBRE, PRFU_PORC) VALUES (2, NULL, NULL);\n"
            "INSERT INTO PRECIOS_FUTUROS_ARTICULOS (PRFU_ID, ARTI_COD, PRFA_PRECIO, PRFA_PORC, "
            "PRFA_REDONDEO) "
            "VALUES (1, 'V-0', 99.5, 1.25, 0.3333333);\n"
            "INSERT INTO PRECIOS_FUTUROS_ARTICULOS (PRFU_ID, ARTI_COD) VALUES (2, 'V''1');\n"
            "INSERT INTO DESCUENTOS_PRECIOS (DCTP_ID, DCTP_NOMBRE, DCTP_PORC) VALUES (1, 'Desc', 5);\n"
            "INSERT INTO DESCUENTOS_PRECIOS_DET (DCTP_ID, ARTI_COD, DCPD_PORC, DCPD_OBS) VALUES (1, 'V-0', "
            "2.5, NULL);\n"
            "INSERT INTO DESCUENTOS_PRECIOS_DET (DCTP_ID, ARTI_COD, DCPD_PORC, DCPD_OBS) VALUES (1, 'V-3 ', "
            "2.5, 'obs \xF1');\n";
        origin().run(rows);
        // The origin declares a price with six decimals, which the copy rounds to four.
        origin().run("ALTER TABLE PRECIOS_ARTICULO ADD PRAR_FIJO6 NUMERIC(18,6)");
        // The new column holds the old price plus 0.000049. For i = 0 that is 100.123505, which
        // rounds to 100.1235 at four decimals.
        origin().run("UPDATE PRECIOS_ARTICULO SET PRAR_FIJO6 = PRAR_FIJO + 0.000049");
        // Dropping the old column and renaming the new one leaves PRAR_FIJO under its old name but
        // with six decimals.
        origin().run("ALTER TABLE PRECIOS_ARTICULO DROP PRAR_FIJO");
        origin().run("ALTER TABLE PRECIOS_ARTICULO ALTER PRAR_FIJO6 TO PRAR_FIJO");
        // The destination is created after the origin's change, and the three ALTERs below give it
        // declarations of its own.
        TestDatabase& d = addDestination("002", "Sucursal");
        d.run("ALTER TABLE ARTICULO ALTER ARTI_DES TYPE VARCHAR(90)");
        d.run("ALTER TABLE ARTICULO ALTER GRUP_COD TYPE VARCHAR(5)");
        d.run("ALTER TABLE ARTICULO ALTER ARTI_UNIDAD TYPE CHAR(12)");
        // Events go to 002 only; sendAll then copies every origin row through the appliers.
        eventsForEveryRow("002");
        sendAll();
        return d;
    }

    // Send runs until nothing is pending (a run takes 100 events of a destination).
    void sendAll() {
        // Each run takes 100 events per destination, so 20 runs cover up to 2000 pending events,
        // and the assertion after the loop fails if any remain. A failing ASSERT here returns from
        // sendAll only; the calling test carries on.
        if (!session_.origin().isOpen())
            connect();
        for (int r = 0;
             r < 20 &&
             origin().scalar("select count(*) from REPLICA_EVENTOS where RPEV_FECREP is null") != "0";
             ++r)
            ASSERT_EQ(run(), RunOutcome::Completed);
        ASSERT_EQ(origin().scalar("select count(*) from REPLICA_EVENTOS where RPEV_FECREP is null"), "0");
    }

    // Both servers' digests of the six tables agree with the destination's, without reading any row.
    void expectDigestsAgree(const TestDatabase& destination) {
        // Opens fresh connections. The destination's reuses the origin's parameters with Database
        // pointed at the destination's location.
        Connection origin("O", session_.origin().parameters());
        ParameterList params = session_.origin().parameters();
        params.set("Database", destination.location());
        Connection dest("D", params);
        std::vector<std::string> names;
        for (const VerifiedTable& t : verifiedTables())
            names.emplace_back(t.name);
        const auto o = describeTables(origin, names);
        const auto d = describeTables(dest, names);
        std::vector<TableDigestPair> pairs;
        // Builds one pair per table in verifiedTables() order, dereferencing digestSql's result.
        for (const VerifiedTable& t : verifiedTables())
            pairs.push_back(*digestSql(t, o.at(t.name), d.at(t.name)));
        const auto differences = compareTables(origin, dest, pairs, nullptr);
        // differences[t] is read against verifiedTables()[t], which relies on the results coming
        // back in the order of the pairs.
        for (std::size_t t = 0; t < differences.size(); ++t) {
            const KeyDifferences& k = differences[t];
            EXPECT_TRUE(k.changed.empty() && k.missing.empty() && k.extra.empty())
                << verifiedTables()[t].name << ": " << k.changed.size() << " changed, " << k.missing.size()
                << " missing, " << k.extra.size() << " extra";
        }
    }

    // Throws instead of returning when the name is absent, so a missing table ends the test with
    // its name.
    static const TableDrift& table(const DestinationDrift& d, const std::string& name) {
        for (const TableDrift& t : d.tables)
            if (t.table == name)
                return t;
        throw std::logic_error("no table " + name);
    }

    RecordingVerify observer_;
};

// Composite keys appear as "1 / V'1", as the expected lists below show.
std::vector<std::string> captions(const std::vector<TableKey>& keys) {
    std::vector<std::string> out;
    for (const TableKey& k : keys)
        out.push_back(keyCaption(k));
    return out;
}

TEST_F(VerifyTest, RowsTheAppliersWroteAreLevelOnTheServersDigestsAlone) {
    TestDatabase& destination = levelPair();
    // The destination's own columns are not the origin's business.
    destination.run("UPDATE ARTICULO SET ARTI_COSTO = 1, ARTI_UBICACION = 'OTRA'");

    // ARTI_COSTO and ARTI_UBICACION were changed on the destination only, and the check is still
    // expected to find it level.
    const auto result = check();
    ASSERT_EQ(result.size(), 1U);
    EXPECT_TRUE(result[0].checked) << result[0].error;
    EXPECT_TRUE(result[0].level()) << driftText(result);
    // Row counts must also match per table, not only the drift lists.
    for (const TableDrift& t : result[0].tables)
        EXPECT_EQ(t.originRows, t.destinationRows) << t.table;

    // And the servers' digests agree by themselves: no row had to be read to tell.
    expectDigestsAgree(destination);
}

TEST_F(VerifyTest, EveryKindOfDriftIsFoundExactlyAndWhatIsInTransitIsSetApart) {
    TestDatabase& destination = levelPair();
    // Each statement plants one drift. V-5 goes missing and V-9 becomes extra in ARTICULO, leaving
    // both counts at 6. V'1 gets a changed picture, and 2/V-0 changes by 0.0001 in the fourth
    // decimal. A second DESCUENTOS_PRECIOS row under key 1 shows as different rather than extra. A
    // delete naming 'V-3', without the origin's trailing blank, still removes 1/V-3 from the
    // details.
    destination.run(
        "DELETE FROM ARTICULO WHERE ARTI_COD = 'V-5';\n" + fullArticle("V-9", "Solo en la sucursal") +
        ";\n"
        "UPDATE ARTICULO SET ARTI_FOTO = x'00' WHERE ARTI_COD = 'V''1';\n"
        "UPDATE PRECIOS_ARTICULO SET PRAR_FIJO = PRAR_FIJO + 0.0001 WHERE LIPR_COD = 2 AND "
        "ARTI_COD = 'V-0';\n"
        "UPDATE PRECIOS_ARTICULO SET PRAR_MARGEN = 1 WHERE LIPR_COD = 1 AND ARTI_COD = 'V-4';\n"
        "DELETE FROM PRECIOS_ARTICULO WHERE LIPR_COD = 1 AND ARTI_COD = 'V''1';\n"
        "UPDATE PRECIOS_FUTUROS SET PRFU_NOMBRE = 'Otra' WHERE PRFU_ID = 2;\n"
        "INSERT INTO PRECIOS_FUTUROS_ARTICULOS (PRFU_ID, ARTI_COD) VALUES (2, 'V-4');\n"
        "INSERT INTO DESCUENTOS_PRECIOS (DCTP_ID, DCTP_NOMBRE, DCTP_PORC) VALUES (1, 'Desc', 5);\n"
        "DELETE FROM DESCUENTOS_PRECIOS_DET WHERE ARTI_COD = 'V-3';\n");
    // A price on its way, which the destination refused once.
    addEvent(EventSpec(126, 1, std::string("V-4"), "M").failed("Fila rechazada"));

    // The pending event for list 1 and V-4 makes the PRAR_MARGEN change on that row count as in
    // transit rather than different.
    const auto result = check();
    ASSERT_EQ(result.size(), 1U);
    const DestinationDrift& d = result[0];
    ASSERT_TRUE(d.checked) << d.error;
    EXPECT_FALSE(d.level());
    struct Expected {
        const char* table;
        std::vector<std::string> missing, extra, different, inTransit;
    };
    const Expected expected[] = {
        {"ARTICULO", {"V-5"}, {"V-9"}, {"V'1"}, {}},
        {"PRECIOS_ARTICULO", {"1 / V'1"}, {}, {"2 / V-0"}, {"1 / V-4"}},
        {"PRECIOS_FUTUROS", {}, {}, {"2"}, {}},
        {"PRECIOS_FUTUROS_ARTICULOS", {}, {"2 / V-4"}, {}, {}},
        {"DESCUENTOS_PRECIOS", {}, {}, {"1"}, {}},
        {"DESCUENTOS_PRECIOS_DET", {"1 / V-3"}, {}, {}, {}},
    };
    for (const Expected& e : expected) {
        const TableDrift& t = table(d, e.table);
        EXPECT_EQ(captions(t.missing), e.missing) << e.table;
        EXPECT_EQ(captions(t.extra), e.extra) << e.table;
        EXPECT_EQ(captions(t.different), e.different) << e.table;
        EXPECT_EQ(captions(t.inTransit), e.inTransit) << e.table;
    }
    // refusedInTransit is keyed by the key's parts joined with the byte 0x1F and holds the pending
    // event's note.
    EXPECT_EQ(table(d, "PRECIOS_ARTICULO").refusedInTransit.at("1\x1fV-4"), "Fila rechazada");
    EXPECT_EQ(table(d, "ARTICULO").originRows, 6);
    EXPECT_EQ(table(d, "ARTICULO").destinationRows, 6);
    // A check writes nothing.
    EXPECT_EQ(destination.scalar("select count(*) from ARTICULO where ARTI_COD = 'V-9'"), "1");
    // The journal already holds levelPair's send lines; none of them may start with "Reparaci",
    // the prefix of repair lines.
    EXPECT_TRUE(install_.auditEntries().size() > 0);
    const auto audit = install_.auditEntries();
    EXPECT_TRUE(std::none_of(audit.begin(), audit.end(),
                             [](const std::string& l) { return l.rfind("Reparaci", 0) == 0; }));
}

// A destination whose server refuses the check's reading (here a column it computes with a division by
// zero) is told with the server's words; the others are checked and repaired all the same.
TEST_F(VerifyTest, ADestinationWhoseServerRefusesTheReadingDoesNotStopTheOthers) {
    makeOrigin();
    origin().run(fullArticle("V-0", "Uno") +
                 ";\nINSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO) "
                 "VALUES (1, 'V-0', 12)");
    TestDatabase& refusing = addDestination("002", "Norte");
    // Replaces PRAR_MARGEN with a computed column that divides by zero, so reading it for the
    // check fails on 002's server.
    refusing.run("ALTER TABLE PRECIOS_ARTICULO DROP PRAR_MARGEN");
    refusing.run("ALTER TABLE PRECIOS_ARTICULO ADD PRAR_MARGEN COMPUTED BY (PRAR_FIJO / 0)");
    refusing.run(fullArticle("V-0", "Uno") +
                 ";\nINSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO) VALUES (1, 'V-0', 1)");
    // 003 is empty, so it can be level only after a repair.
    addDestination("003", "Sur");

    // Check first, then repair. 002 stays unchecked in both passes, and 003 is level only in the
    // repairing pass, hence level() equals repairing.
    for (const bool repairing : {false, true}) {
        VerifyOptions options;
        options.repair = repairing;
        const auto result = check(options);
        ASSERT_EQ(result.size(), 2U);
        EXPECT_FALSE(result[0].checked) << repairing;
        EXPECT_NE(result[0].error.find("divide by zero"), std::string::npos) << result[0].error;
        // driftText prints an unchecked destination as "<code> <name>: sin verificar: <server's
        // error>".
        EXPECT_NE(driftText(result).find("002 Norte: sin verificar: SQL Server Error: arithmetic exception, "
                                         "numeric overflow, or string truncation Integer divide by zero."),
                  std::string::npos)
            << driftText(result);
        EXPECT_TRUE(result[1].checked) << result[1].error;
        EXPECT_EQ(result[1].level(), repairing) << driftText(result);
    }
}

TEST_F(VerifyTest, RepairBringsItLevelJournalsEveryRowAndNeverDeletesAnArticle) {
    TestDatabase& destination = levelPair();
    // The trigger fixture makes this destination refuse the 'RECHAZAR' description given to V-0
    // below.
    destination.runFixture("company_triggers.sql");
    destination.run(
        "DELETE FROM PRECIOS_ARTICULO WHERE ARTI_COD = 'V-5';\n" + fullArticle("V-9", "Solo aqui") +
        ";\nINSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO) VALUES (7, 'V-9', 1);\n"
        "UPDATE PRECIOS_FUTUROS SET PRFU_NOMBRE = 'Otra' WHERE PRFU_ID = 2;\n"
        "INSERT INTO DESCUENTOS_PRECIOS (DCTP_ID, DCTP_NOMBRE, DCTP_PORC) VALUES (1, 'Desc', 5);\n");
    // The origin holds a row the destination refuses: it is told and the others go on.
    origin().run("UPDATE ARTICULO SET ARTI_DES = 'RECHAZAR' WHERE ARTI_COD = 'V-0'");
    // Counts the journal lines already written by levelPair's sends, so that only the repair's
    // lines are sliced off below.
    const std::size_t before = install_.auditEntries().size();

    const auto result = repair(true);
    ASSERT_EQ(result.size(), 1U);
    const DestinationDrift& d = result[0];
    EXPECT_EQ(captions(table(d, "ARTICULO").different), std::vector<std::string>{"V-0"});
    // V-9 remains even with deleteExtra: the article is reported as extra but kept, while its
    // price row 7 / V-9 is deleted.
    EXPECT_EQ(captions(table(d, "ARTICULO").extra), std::vector<std::string>{"V-9"});
    for (const char* level : {"PRECIOS_ARTICULO", "PRECIOS_FUTUROS", "PRECIOS_FUTUROS_ARTICULOS",
                              "DESCUENTOS_PRECIOS", "DESCUENTOS_PRECIOS_DET"})
        EXPECT_TRUE(table(d, level).level()) << level << "\n" << driftText(result);
    EXPECT_EQ(destination.scalar("select count(*) from ARTICULO where ARTI_COD = 'V-9'"), "1");
    EXPECT_EQ(destination.scalar("select count(*) from DESCUENTOS_PRECIOS"), "1");

    // V-0's update is refused once and reported both to the observer and to the error journal, and
    // the repair goes on.
    ASSERT_EQ(observer_.refused.size(), 1U);
    EXPECT_NE(observer_.refused[0].find("ARTICULO V-0: "), std::string::npos);
    EXPECT_NE(observer_.refused[0].find("Fila rechazada por el destino"), std::string::npos);
    const auto errors = install_.errorEntries();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Fila rechazada por el destino"), std::string::npos);

    // Every row written has its line, marked as a repair, in the order of the writes: headers first.
    const auto audit = install_.auditEntries();
    const std::vector<std::string> repairs(audit.begin() + static_cast<std::ptrdiff_t>(before), audit.end());
    // The header's 6 matches the six row lines that follow, the refused V-0 update among them.
    // Deletes come first, then updates, then the replacement, then inserts. V-5's prices for lists
    // 1 and 2 are inserted because they were deleted from the destination above.
    const std::vector<std::string> expected{
        "Reparaci\xF3n,002,6",
        "Reparaci\xF3n,borrar PRECIOS_ARTICULO,7 / V-9",
        "Reparaci\xF3n,actualizar ARTICULO,V-0",
        "Reparaci\xF3n,actualizar PRECIOS_FUTUROS,2",
        "Reparaci\xF3n,reemplazar DESCUENTOS_PRECIOS,1",
        "Reparaci\xF3n,insertar PRECIOS_ARTICULO,1 / V-5",
        "Reparaci\xF3n,insertar PRECIOS_ARTICULO,2 / V-5",
    };
    EXPECT_EQ(repairs, expected);
}

// A load stopped half way and started again ends level, with every row once.
TEST_F(VerifyTest, AnInterruptedLoadIsFinishedByTheNextRepair) {
    makeOrigin();
    // SET TERM switches the statement terminator so the block's inner semicolons stay inside it.
    // The loop writes 3000 articles and 3000 detail rows, 6000 rows in all, with discount ids 0 to
    // 49.
    origin().run("SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
                 "INSERT INTO ARTICULO (ARTI_COD, ARTI_DES, ARTI_TIPO, ARTI_PRECIO) VALUES ('L-' || :I, "
                 "'Articulo ' || :I, 'P', :I * 1.5); INSERT INTO DESCUENTOS_PRECIOS_DET (DCTP_ID, ARTI_COD, "
                 "DCPD_PORC) VALUES (MOD(:I, 50), 'L-' || :I, 2); I = I + 1; END END^\nSET TERM ; ^\n");
    TestDatabase& destination = addDestination("002", "Sucursal nueva");
    // Requests a stop on the first progress report that falls strictly between start and end, so
    // the load ends partway.
    observer_.onProgress = [](const RepairProgress& p) {
        if (p.done > 0 && p.done < p.total)
            stop::requestForTest(SIGTERM);
    };
    const auto first = repair();
    // Cleared so that the second repair runs to the end.
    stop::resetForTest();
    ASSERT_EQ(observer_.repairs.size(), 1U);
    EXPECT_TRUE(observer_.repairs[0].stopped);
    const long long written = observer_.repairs[0].written;
    EXPECT_GT(written, 0);
    // Partway means some rows were written, but not all 6000.
    EXPECT_LT(written, 6000);

    observer_.onProgress = nullptr;
    const auto second = repair();
    ASSERT_EQ(second.size(), 1U);
    EXPECT_TRUE(second[0].level()) << driftText(second);
    ASSERT_EQ(observer_.repairs.size(), 2U);
    // Together the two passes must write each of the 6000 rows exactly once.
    EXPECT_EQ(observer_.repairs[1].written + written, 6000) << "rows written twice or never";
    EXPECT_EQ(destination.scalar("select count(*) from DESCUENTOS_PRECIOS_DET"), "3000");
}

// ENVIO_VERIFY_SEED fixes the seed, and std::stoul throws on text that is not a number. Without
// the variable, random_device draws a fresh seed.
unsigned seedOfThisRun() {
    if (const char* s = std::getenv("ENVIO_VERIFY_SEED"))
        return static_cast<unsigned>(std::stoul(s));
    return std::random_device{}();
}

// Random rows of every table: NULLs, long decimals, codes with quotes, high bytes and trailing blanks.
std::string randomRows(std::mt19937& rng) {
    // chance(p) is true when rng() % 100 falls below p, which is about p percent of the draws.
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    // A fifth of the amounts are NULL. The fraction is printed without padding, so draws of 123
    // and 45 give "123.45" and draws of 123 and 7 give "123.7".
    auto amount = [&] {
        return chance(20) ? std::string("NULL")
                          : std::to_string(rng() % 100000) + "." + std::to_string(rng() % 10000);
    };
    std::string sql;
    std::vector<std::string> codes;
    for (int i = 0; i < 40; ++i) {
        // The index keeps the codes unique. A quote, the byte 0xE9 and a trailing blank are each
        // added with a 10% chance, so drawing the first and last gives "R7' ".
        std::string code = "R" + std::to_string(i) + (chance(10) ? "'" : "") + (chance(10) ? "\xE9" : "") +
                           (chance(10) ? " " : "");
        codes.push_back(code);
        sql += fullArticle(code,
                           chance(20) ? "Descripci\xF3"
                                        "n 'x'"
                                      : "Art " + std::to_string(i),
                           static_cast<int>(rng() % 9)) +
               ";\n";
        if (chance(30))
            sql += "UPDATE ARTICULO SET ARTI_PRECIO = " + amount() +
                   ", ARTI_PESO = " + std::to_string(static_cast<double>(rng() % 1000000) / 7.0) +
                   ", ARTI_OBS = " + (chance(50) ? "NULL" : "'obs'") +
                   ", ARTI_FOTO = " + (chance(50) ? "NULL" : "x'FF00FF'") +
                   " WHERE ARTI_COD = " + sqlTextLiteral(code) + ";\n";
        // Each of lists 1 to 3 gets a price for the code with a 60% chance.
        for (int list = 1; list <= 3; ++list)
            if (chance(60))
                sql += "INSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO, PRAR_MARGEN, "
                       "PRAR_COMIMONTO, "
                       "PRAR_REDON, PRAR_ESCALAS) VALUES (" +
                       std::to_string(list) + ", " + sqlTextLiteral(code) + ", " + amount() + ", " +
                       amount() + ", " + amount() + ", " + (chance(30) ? "NULL" : "50") + ", 'N');\n";
    }
    // The ids stay single-digit, so '2025-02-0' followed by the id always forms a valid date.
    for (int id = 1; id <= 6; ++id) {
        if (chance(80))
            sql += "INSERT INTO PRECIOS_FUTUROS (PRFU_ID, PRFU_NOMBRE, PRFU_FECHA, PRFU_PORC) VALUES (" +
                   std::to_string(id) + ", " + (chance(20) ? "NULL" : "'Lista " + std::to_string(id) + "'") +
                   ", '2025-02-0" + std::to_string(id) + "', " + amount() + ");\n";
        // Each code joins this list with a 10% chance. PRFA_PORC is a whole number followed by
        // ".25".
        for (const std::string& c : codes)
            if (chance(10))
                sql += "INSERT INTO PRECIOS_FUTUROS_ARTICULOS (PRFU_ID, ARTI_COD, PRFA_PRECIO, PRFA_PORC, "
                       "PRFA_REDONDEO) VALUES (" +
                       std::to_string(id) + ", " + sqlTextLiteral(c) + ", " + amount() + ", " +
                       std::to_string(rng() % 100) + ".25, " +
                       std::to_string(static_cast<double>(rng() % 1000) / 3.0) + ");\n";
        // One row per discount: the appliers write a discount of several rows into one row.
        if (chance(80))
            sql += "INSERT INTO DESCUENTOS_PRECIOS (DCTP_ID, DCTP_NOMBRE, DCTP_PORC, DCTP_ACTIVO) VALUES (" +
                   std::to_string(id) + ", 'D" + std::to_string(id) + "', " + amount() + ", 'S');\n";
        for (const std::string& c : codes)
            if (chance(10))
                sql +=
                    "INSERT INTO DESCUENTOS_PRECIOS_DET (DCTP_ID, ARTI_COD, DCPD_PORC, DCPD_OBS) VALUES (" +
                    std::to_string(id) + ", " + sqlTextLiteral(c) + ", " + amount() + ", " +
                    (chance(30) ? "NULL" : "'o'") + ");\n";
    }
    return sql;
}

// A branch loaded by a repair holds exactly what one loaded by the appliers holds, and both are level.
TEST_F(VerifyTest, RepairAndAppliersWriteTheSameRows) {
    // The seed is printed and traced so that a failing set of rows can be repeated.
    const unsigned seed = seedOfThisRun();
    std::cout << "verify seed " << seed << " (ENVIO_VERIFY_SEED=" << seed << " repeats it)\n";
    SCOPED_TRACE("ENVIO_VERIFY_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    makeOrigin();
    origin().run(randomRows(rng));
    // Only 002 gets events; 003 stays empty until the repair loads it.
    TestDatabase& byEvents = addDestination("002", "Por eventos");
    TestDatabase& byRepair = addDestination("003", "Por reparacion");
    eventsForEveryRow("002");
    sendAll();

    const auto result = repair();
    ASSERT_EQ(result.size(), 2U);
    for (const DestinationDrift& d : result)
        EXPECT_TRUE(d.level()) << driftText(result);
    // Each entry of kReplicatedRows is run against both branches, and the row lists must be equal.
    for (const char* t : kReplicatedRows)
        EXPECT_EQ(byEvents.rows(t), byRepair.rows(t)) << t;
    expectDigestsAgree(byEvents);
    // 002 was level after the sends, so destinationRepaired is expected for 003 alone.
    ASSERT_EQ(observer_.repairs.size(), 1U) << "only the empty branch needed a repair";
    // The count must exceed the 40 articles alone.
    EXPECT_GT(observer_.repairs[0].written, 40);
}

} // namespace
