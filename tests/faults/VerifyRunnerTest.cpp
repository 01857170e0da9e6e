// Checking and repairing destinations over the network: what a check of a level branch costs in messages
// whatever its size, and the runner's --verify and --repair as programs (report, exit codes, metrics, run
// lock).

#include "app/RunLock.h"
#include "faults/RunnerFixture.h"
#include "replication/VerifyRun.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSettings>

using namespace envio;
using namespace envio::test;

namespace {

using VerifyNetworkTest = FaultTest;

// Articles FROM .. TO-1 with four prices each, a future price line and a discount line each.
std::string rows(int from, int to) {
    return "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = " + std::to_string(from) +
           "; DECLARE L INTEGER; BEGIN WHILE (I < " + std::to_string(to) +
           ") DO BEGIN INSERT INTO ARTICULO (ARTI_COD, ARTI_DES, ARTI_TIPO, ARTI_PRECIO, ARTI_OBS) VALUES "
           "('N-' "
           "|| :I, 'Articulo ' || :I, 'P', :I * 1.25, 'obs'); L = 1; WHILE (L <= 4) DO BEGIN INSERT INTO "
           "PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO) VALUES (:L, 'N-' || :I, :I + :L * 0.5); L = L + "
           "1; "
           "END INSERT INTO PRECIOS_FUTUROS (PRFU_ID, PRFU_NOMBRE) VALUES (:I, 'Lista'); INSERT INTO "
           "PRECIOS_FUTUROS_ARTICULOS (PRFU_ID, ARTI_COD, PRFA_PRECIO) VALUES (:I, 'N-' || :I, 3); INSERT "
           "INTO DESCUENTOS_PRECIOS (DCTP_ID, DCTP_NOMBRE) VALUES (:I, 'D'); INSERT INTO "
           "DESCUENTOS_PRECIOS_DET (DCTP_ID, ARTI_COD, DCPD_PORC) VALUES (:I, 'N-' || :I, 2); I = I + 1; "
           "END END^\nSET TERM ; ^\n";
}

TEST_F(VerifyNetworkTest, ACheckOfALevelBranchSendsAsManyMessagesWhateverItsSize) {
    TcpProxy relay;
    makeServerOrigin();
    origin().run(rows(0, 300));
    // Only this destination is reached through the relay, so its client message count belongs to
    // the check alone.
    addServerDestination("002", "Sucursal", {}, &relay);
    connectThrough(nullptr);
    VerifyObserver quiet;
    VerifyOptions repair;
    repair.repair = true;
    auto messagesOfACheck = [&] {
        // A repair first makes the destination level, so the check counted below has no drift to
        // report.
        EXPECT_TRUE(verifyDestinations(planRun(session_, false, 1), repair, quiet).at(0).level());
        // clientMessages counts reads that returned data on the client side of the relay; the
        // difference covers one plain check.
        const long long before = relay.traffic().clientMessages;
        const auto result = verifyDestinations(planRun(session_, false, 1), {}, quiet);
        EXPECT_TRUE(result.at(0).level()) << driftText(result);
        return relay.traffic().clientMessages - before;
    };
    // Measured with articles 0 to 299, then again after articles 300 to 1499 are added, five times
    // as many.
    const long long small = messagesOfACheck();
    origin().run(rows(300, 1500));
    const long long large = messagesOfACheck();
    std::cout << "messages of a check: " << small << " (2 100 rows), " << large << " (10 500 rows)\n";
    // A fetch may be split or joined by the client library: a message or two either way.
    EXPECT_LE(large, small + 2);
    // An upper bound on the smaller check keeps the test from passing with a count that is already
    // large.
    EXPECT_LT(small, 40);
}

// A branch whose link freezes in the middle of a load is given up within the network wait (and the wait for
// a locked row a write may make), in words that say so, and the other branch is loaded all the same.
TEST_F(VerifyNetworkTest, ALoadWhoseLinkFreezesEndsWithinTheNetworkWaitAndTheOthersAreLoaded) {
    {
        // The QSettings object is scoped so that it is destroyed, and the value written, before
        // the run reads it.
        QSettings settings(install_.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("EsperaBloqueo"), 1);
    }
    TcpProxy relay;
    makeServerOrigin();
    origin().run(rows(0, 300));
    // Norte goes through the relay, Sur goes straight to the server.
    addServerDestination("002", "Norte", {}, &relay);
    addServerDestination("003", "Sur");
    connectThrough(nullptr);
    // The first repair progress report for 002 silences the relay: the connection stays open but
    // nothing passes either way, so the client can only end it by waiting out the network wait.
    struct FreezeAtFirstBlock : VerifyObserver {
        TcpProxy* relay = nullptr;
        void repairProgress(const DestinationSummary& d, const RepairProgress&) override {
            if (d.code == "002")
                relay->silence();
        }
    } observer;
    observer.relay = &relay;
    VerifyOptions repair;
    repair.repair = true;
    QElapsedTimer clock;
    clock.start();

    const auto result = verifyDestinations(planRun(session_, false, 1, 2), repair, observer);

    // The run must end within 20 seconds even though Norte's link stays frozen.
    EXPECT_LT(clock.elapsed(), 20000);
    ASSERT_EQ(result.size(), 2U);
    EXPECT_FALSE(result[0].checked);
    // The error gives the wait in seconds, here "2 segundos".
    EXPECT_NE(result[0].error.find("2 segundos"), std::string::npos) << result[0].error;
    // Sur is loaded and checked level although Norte was given up.
    EXPECT_TRUE(result[1].level()) << driftText(result);
    // Traffic flows again before the relay is destroyed at the end of the test.
    relay.speak();
}

class VerifyRunnerTest : public RunnerTest {
protected:
    // The program runs under the Spanish Colombian locale by default, whose decimal separator is a
    // comma, so any number that followed the locale would show in the outputs checked below.
    Outcome runProgram(const QStringList& options, const QString& locale = QStringLiteral("es_CO.UTF-8")) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides every other LC_ variable, and LANG is set too for anything that reads
        // it alone.
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ENVIO_RUN_BINARY), options + arguments(server(), "001"));
        return finished(process);
    }
};

TEST_F(VerifyRunnerTest, VerifyReportsRepairLevelsAndTheExitCodesSayWhichAsRunsDo) {
    addDestinationEntry("002", "Sucursal Norte", server());
    // Articles 10 to 29: 20 articles the destination lacks.
    origin().run(rows(10, 30));
    // One article only on Norte, the extra row the report must list.
    norte_->run("INSERT INTO ARTICULO (ARTI_COD, ARTI_DES, ARTI_TIPO) VALUES ('SOBRA', 'x', 'P')");
    const QString metrics = root_.filePath(QStringLiteral("drift.prom"));

    const Outcome found = runProgram(
        {QStringLiteral("--verify"), QStringLiteral("--json"), QStringLiteral("--metrics"), metrics});
    // Exit code 1 means a destination differs from the origin.
    EXPECT_EQ(found.code, 1) << found.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(found.out).object();
    const QJsonObject norte = report[QStringLiteral("destinations")].toArray().at(0).toObject();
    EXPECT_EQ(norte[QStringLiteral("code")].toString(), QStringLiteral("002"));
    EXPECT_TRUE(norte[QStringLiteral("checked")].toBool());
    EXPECT_FALSE(norte[QStringLiteral("level")].toBool());
    const QJsonObject articles = norte[QStringLiteral("tables")].toArray().at(0).toObject();
    EXPECT_EQ(articles[QStringLiteral("table")].toString(), QStringLiteral("ARTICULO"));
    EXPECT_EQ(articles[QStringLiteral("originRows")].toInt(), 20);
    EXPECT_EQ(articles[QStringLiteral("missing")].toArray().size(), 20);
    // Each extra row is listed by its key values, here the single value SOBRA.
    EXPECT_EQ(articles[QStringLiteral("extra")].toArray(), QJsonArray{QJsonArray{QStringLiteral("SOBRA")}});
    // Numbers for machines do not follow the Spanish locale.
    const QByteArray prom = Installation::contents(metrics);
    EXPECT_TRUE(prom.contains("envio_precios_destination_drift_rows{destination=\"002\",name=\"Sucursal "
                              "Norte\",table=\"ARTICULO\",kind=\"missing\"} 20\n"))
        << prom.toStdString();
    // The timestamp is seconds with a dot and three decimals, whatever the locale.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\nenvio_precios_verify_timestamp_seconds \\d+\\.\\d{3}\n"))
                    .match(QString::fromUtf8(prom))
                    .hasMatch())
        << prom.toStdString();

    {
        // A repair never runs beside a send run.
        const RunLock held(install_.directory());
        // With the run lock held by this process, --repair is refused with 2, the same code a send
        // run gets.
        EXPECT_EQ(runProgram({QStringLiteral("--repair")}).code, 2);
    }
    // The repair adds the 20 missing articles but does not delete the extra one, so the
    // destination is still not level and the exit code stays 1.
    const Outcome repaired = runProgram({QStringLiteral("--repair")});
    EXPECT_EQ(repaired.code, 1) << "the extra article stays: " << repaired.out.toStdString();
    EXPECT_TRUE(repaired.out.contains("sobran en el destino (1): SOBRA")) << repaired.out.toStdString();
    // 20 copied articles plus SOBRA.
    EXPECT_EQ(norte_->scalar("select count(*) from ARTICULO"), "21");
    // The list the destination refuses is told with its words, and left.
    EXPECT_TRUE(repaired.err.contains("002 PRECIOS_FUTUROS 2: ")) << repaired.err.toStdString();
    EXPECT_TRUE(repaired.err.contains("Lista rechazada")) << repaired.err.toStdString();
    // The refusal also reaches the error journal.
    EXPECT_TRUE(install_.errors().contains("Lista rechazada"));

    // Both the extra article and list 2 are removed, so nothing is left to differ.
    norte_->run("DELETE FROM ARTICULO WHERE ARTI_COD = 'SOBRA'");
    origin().run("DELETE FROM PRECIOS_FUTUROS WHERE PRFU_ID = 2");
    const Outcome level =
        runProgram({QStringLiteral("--verify"), QStringLiteral("--destination"), QStringLiteral("002")});
    // Exit code 0 is a destination found level.
    EXPECT_EQ(level.code, 0) << level.out.toStdString() << level.err.toStdString();
    EXPECT_TRUE(level.out.contains("002 Sucursal Norte: igual al origen")) << level.out.toStdString();
    // An unreachable branch is not level, and the metrics tell it from one found different.
    EXPECT_EQ(runProgram({QStringLiteral("--verify"), QStringLiteral("--metrics"), metrics,
                          QStringLiteral("--destination"), QStringLiteral("009"),
                          QStringLiteral("--destination"), QStringLiteral("002")})
                  .code,
              1);
    // 009 could not be reached: its series show both level and checked as 0, with an empty name,
    // while 002, checked and level, reports checked 1; the unreachable one alone is enough for
    // exit code 1.
    const QByteArray unreachable = Installation::contents(metrics);
    for (const char* series : {"envio_precios_destination_level{destination=\"009\",name=\"\"} 0\n",
                               "envio_precios_destination_checked{destination=\"009\",name=\"\"} 0\n",
                               "envio_precios_destination_checked{destination=\"002\",name=\"Sucursal "
                               "Norte\"} 1\n"})
        EXPECT_TRUE(unreachable.contains(series)) << series << unreachable.toStdString();
    const Outcome unknown =
        runProgram({QStringLiteral("--verify"), QStringLiteral("--destination"), QStringLiteral("999")});
    EXPECT_EQ(unknown.code, 1);
    // A code that names no destination is reported as not verified and still gives exit code 1.
    EXPECT_TRUE(unknown.out.startsWith("999: sin verificar: ")) << unknown.out.toStdString();
    // --delete-extra given on its own is a usage error.
    EXPECT_EQ(runProgram({QStringLiteral("--delete-extra")}).code, 64);
}

} // namespace
