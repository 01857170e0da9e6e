// Runs an operator can leave to cron or a timer: two runs at once, a stop asked for by a signal, a closed
// output pipe, a journal at the file-size limit or replaced by a pipe, a note column narrower than the
// message, a password kept out of the command line and the summary monitoring reads.

#include "db/Connection.h"
#include "faults/RunnerFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThread>
#include <csignal>
#include <map>
#include <sys/stat.h>

using namespace envio;
using namespace envio::test;

namespace {

class UnattendedTrustTest : public RunnerTest {
protected:
    // `count` events of type 1125 for 002, each copying future price list 1.
    std::vector<int> addEvents(int count) {
        // The ids run from 100 upward, one per event: a count of 3 gives 100, 101 and 102, and the
        // same list is returned so a test can match audit lines against it.
        std::string script;
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(100 + i);
            // Each insert is given the id that was just pushed, so the returned list and the rows
            // in the origin stay in step.
            script += eventInsert(EventSpec(1125, 1), ids.back()) + ";";
        }
        // The inserts go to the origin as one script, joined by semicolons.
        origin().run(script);
        return ids;
    }
    // The audit lines the runner wrote, each without its date and time (in the runner's own formats).
    std::vector<std::string> auditEntries() const {
        std::vector<std::string> entries;
        const QByteArray journal = install_.audit();
        // Split on '\n' alone: a CRLF line keeps its '\r', which is chopped below when the entry
        // is copied out.
        for (const QByteArray& line : journal.split('\n')) {
            // The entry is whatever follows the second comma: for "d,t,105,x\r" it is "105,x".
            const qsizetype date = line.indexOf(',');
            const qsizetype time = line.indexOf(',', date + 1);
            // indexOf gives -1 when there is no comma, so date > 0 skips such lines and lines that
            // begin with a comma; time > date requires a second comma after the first. Blank
            // lines, such as the one after the final newline, drop out here.
            if (date > 0 && time > date)
                entries.push_back(line.mid(time + 1).chopped(line.endsWith('\r') ? 1 : 0).toStdString());
        }
        return entries;
    }
    // How many audit lines name each event.
    std::map<std::string, int> auditedEvents() const {
        std::map<std::string, int> lines;
        // rfind(..., 0) only matches at position 0, so it tests the prefix: "Inicio," lines open a
        // destination and name no event, so they are not counted.
        for (const std::string& entry : auditEntries())
            if (entry.rfind("Inicio,", 0) != 0)
                ++lines[entry.substr(0, entry.find(','))];
        return lines;
    }
    std::string count(const std::string& where) {
        // The condition is pasted into the SQL as written, and the count comes back as text, which
        // is why the tests compare against "0" and use std::stoi.
        return origin().scalar("select count(*) from replica_eventos where " + where);
    }
};

TEST_F(UnattendedTrustTest, TwoRunsAtOnceNeverSendAnEventTwice) {
    addDestinationEntry("002", "Sucursal Norte", server());
    const std::vector<int> events = addEvents(100);

    QProcess first;
    QProcess second;
    // Both processes are started before either is waited on, so they can overlap on the same
    // installation.
    first.start(QStringLiteral(ENVIO_RUN_BINARY), arguments(server(), "001"));
    second.start(QStringLiteral(ENVIO_RUN_BINARY), arguments(server(), "001"));
    const Outcome a = finished(first);
    const Outcome b = finished(second);

    // Either the second found the first at work and was refused, or it came after and found nothing left.
    for (const Outcome* o : {&a, &b}) {
        // Exit code 0 is a completed run and 2 is a run refused because another holds the lock;
        // any other code fails, with the stderr text attached.
        EXPECT_TRUE(o->code == 0 || o->code == 2) << o->code << " " << o->err.toStdString();
        if (o->code == 2) {
            EXPECT_TRUE(o->err.contains("Ya hay un env\xC3\xADo en curso")) << o->err.toStdString();
        }
    }
    // No event may be left unstamped or carry an error note after both runs.
    EXPECT_EQ(count("rpev_fecrep is null"), "0");
    EXPECT_EQ(count("rpev_error is not null"), "0");
    const std::map<std::string, int> audited = auditedEvents();
    // One audit entry per event in the map, and exactly one line each below, is what shows that no
    // event was sent by both processes.
    EXPECT_EQ(audited.size(), events.size());
    for (const auto& [id, lines] : audited)
        EXPECT_EQ(lines, 1) << "event " << id;
}

// A backlog larger than one reading is drained in one invocation, under one lock, with one summary.
TEST_F(UnattendedTrustTest, DrainSendsTheWholeBacklogInOneInvocation) {
    addDestinationEntry("002", "Sucursal Norte", server());
    addEvents(250);
    // The summary file goes in the test's temporary root, so each test reads its own.
    const QString summaryPath = root_.filePath(QStringLiteral("summary.json"));
    QProcess drain;
    // The options come before the positional arguments that arguments() builds.
    drain.start(QStringLiteral(ENVIO_RUN_BINARY),
                QStringList{QStringLiteral("--drain"), QStringLiteral("--summary-json"), summaryPath} +
                    arguments(server(), "001"));
    const Outcome o = finished(drain);
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(count("rpev_fecrep is null"), "0");
    QFile file(summaryPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first entry of "destinations" is the single destination of this test.
    const QJsonObject norte = QJsonDocument::fromJson(file.readAll())
                                  .object()[QStringLiteral("destinations")]
                                  .toArray()
                                  .first()
                                  .toObject();
    // read equals all 250 events, so a single summary covered the whole backlog.
    EXPECT_EQ(norte[QStringLiteral("read")].toInt(), 250);
    EXPECT_EQ(norte[QStringLiteral("applied")].toInt(), 250);
    EXPECT_EQ(norte[QStringLiteral("pending")].toInt(), 0);
}

TEST_F(UnattendedTrustTest, SigtermEndsTheRunAfterTheEventInProgress) {
    // A slow link, so that the signal comes in the middle of the run.
    TcpProxy slow(3050, std::chrono::milliseconds(10));
    // Only the destination location goes through the delayed relay; the runner reaches the origin
    // directly through server(), so only the sending is slowed.
    addDestinationEntry("002", "Sucursal Norte", slow.through(root_.path().toStdString()));
    addEvents(100);

    QProcess run;
    run.start(QStringLiteral(ENVIO_RUN_BINARY), arguments(server(), "001"));
    // The audit lines reach the journal when the destination is done: the stamps tell how far it got.
    for (int waited = 0; std::stoi(count("rpev_fecrep is not null")) < 3 && waited < 600; ++waited)
        QThread::msleep(100);
    // The wait above gives up after 600 rounds of 100 ms, about 60 seconds; this makes sure at
    // least three events were stamped before the signal is sent.
    ASSERT_GE(std::stoi(count("rpev_fecrep is not null")), 3);
    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
    const Outcome o = finished(run);

    // NormalExit means the runner caught SIGTERM and left by itself rather than being killed by
    // it.
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    // 128 plus the signal number is the shell convention for a run ended by a signal: 143 for
    // SIGTERM on Linux.
    EXPECT_EQ(o.code, 128 + SIGTERM) << o.err.toStdString();
    // Every event it began is applied and stamped; the rest are wholly pending, with no note.
    const std::map<std::string, int> audited = auditedEvents();
    // Every event that has audit lines is stamped and no other event is, so the run finished the
    // event it was on and began no further one.
    EXPECT_EQ(count("rpev_fecrep is not null"), std::to_string(audited.size()));
    // Some events still pending shows the signal really arrived before the backlog was done.
    EXPECT_NE(count("rpev_fecrep is null"), "0") << "the signal came after the run";
    for (const auto& [id, lines] : audited)
        EXPECT_EQ(
            origin().scalar(
                "select count(*) from replica_eventos where rpev_fecrep is not null and rpev_id = " + id),
            "1")
            << "event " << id;
    // The events the stop left behind carry no note, so a later run sees them as plain pending
    // events.
    EXPECT_EQ(count("rpev_error is not null"), "0");
}

TEST_F(UnattendedTrustTest, AClosedOutputPipeStopsNoDestinationAndTheSummaryTellsEach) {
    // The relay points at port 3050 with no delay; it serves only as a server that can be taken
    // away.
    TcpProxy proxy;
    addDestinationEntry("002", "Sucursal Norte", server());
    addDestinationEntry("009", "Sucursal Sur", proxy.through(root_.path().toStdString()));
    // Cut before the run: until restore() the relay refuses new connections, so Sucursal Sur
    // cannot be reached.
    proxy.cut();
    // A second entry for company 002, reached directly; the summary below lists it as a
    // destination of its own.
    addDestinationEntry("002", "Sucursal Norte (otra vez)", server());
    const int sent = addEvent(EventSpec(1125, 1));
    // Event for list 2, which the summary below expects Norte to refuse, with "Lista rechazada" in
    // lastError.
    const int refused = addEvent(EventSpec(1125, 2));
    addEvent(EventSpec(1125, 1).to("009"));
    const QString summaryPath = root_.filePath(QStringLiteral("resumen.json"));

    // --parallel 0 is out of range and must end with 64, the usage error code of sysexits.
    QProcess outOfRange;
    outOfRange.start(QStringLiteral(ENVIO_RUN_BINARY),
                     QStringList{QStringLiteral("--parallel"), QStringLiteral("0")} +
                         arguments(server(), "001"));
    EXPECT_EQ(finished(outOfRange).code, 64);

    // Two lanes: the two entries of company 002 share one of them, one after the other.
    QProcess run;
    run.start(QStringLiteral(ENVIO_RUN_BINARY),
              QStringList{QStringLiteral("--summary-json"), summaryPath, QStringLiteral("--parallel"),
                          QStringLiteral("2")} +
                  arguments(server(), "001"));
    // The process must have started before its read channel can be closed.
    ASSERT_TRUE(run.waitForStarted());
    // From here the runner writes its standard output into a pipe that nobody reads, and the run
    // must still complete.
    run.closeReadChannel(QProcess::StandardOutput);
    const Outcome o = finished(run);

    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(state(sent), "stamped");
    EXPECT_EQ(auditEntries().size(), 6u) << "three destinations, three events read";
    QFile file(summaryPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject summary = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(summary["outcome"].toString(), QStringLiteral("completed"));
    const QJsonArray destinations = summary["destinations"].toArray();
    // Three entries, one per destination entry, even though two of them share company 002.
    ASSERT_EQ(destinations.size(), 3);
    const QJsonObject norte = destinations[0].toObject();
    // Both events for 002 are read: the one for list 1 is applied and the one for list 2 fails and
    // stays pending.
    EXPECT_EQ(norte["read"].toInt(), 2);
    EXPECT_EQ(norte["applied"].toInt(), 1);
    EXPECT_EQ(norte["failed"].toInt(), 1);
    EXPECT_EQ(norte["pending"].toInt(), 1);
    EXPECT_GE(norte["oldestPendingSeconds"].toDouble(), 0.0);
    EXPECT_TRUE(norte["lastError"].toString().contains(QStringLiteral("Lista rechazada")));
    const QJsonObject sur = destinations[1].toObject();
    // Sucursal Sur never connected because the relay was cut, and its lastError says so.
    EXPECT_FALSE(sur["connected"].toBool());
    EXPECT_TRUE(sur["lastError"].toString().startsWith(QStringLiteral("No se pudo entablar conexi")));
    EXPECT_EQ(state(refused), "pending");
}

TEST_F(UnattendedTrustTest, AJournalAtTheFileSizeLimitLosesWholeLinesAndTheRunGoesOn) {
    addDestinationEntry("002", "Sucursal Norte", server());
    const int event = addEvent(EventSpec(1125, 1));
    // The journal is filled first with 1000 bytes plus CRLF, 1002 bytes in all, so the next line
    // would cross the limit.
    QFile audit(install_.auditPath());
    ASSERT_TRUE(audit.open(QIODevice::WriteOnly));
    audit.write(QByteArray(1000, 'x') + "\r\n");
    audit.close();

    QProcess run;
    // bash -c puts the word after the script into $0 and the rest into $@, so the runner starts
    // with its own arguments; ulimit -f 1 allows files of one 1024-byte block.
    QStringList shell{QStringLiteral("-c"), QStringLiteral("ulimit -f 1; exec \"$0\" \"$@\""),
                      QStringLiteral(ENVIO_RUN_BINARY)};
    run.start(QStringLiteral("/bin/bash"), shell + arguments(server(), "001"));
    const Outcome o = finished(run);

    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(state(event), "stamped");
    const QByteArray journal = install_.audit();
    // The journal may grow only up to the 1024-byte limit, at most 22 bytes past the prefill.
    EXPECT_LE(journal.size(), 1024);
    // Ending on CRLF means any line that did not fit was left out whole rather than written in
    // part.
    EXPECT_TRUE(journal.endsWith("\r\n"));
}

TEST_F(UnattendedTrustTest, APasswordFileOthersCanReadIsRefused) {
    addDestinationEntry("002", "Sucursal Norte", server());
    const int event = addEvent(EventSpec(1125, 1));
    const QString passwordFile = root_.filePath(QStringLiteral("clave"));
    QFile file(passwordFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds the admin password and a newline.
    file.write(QByteArray::fromStdString(adminPassword()) + "\n");
    file.close();
    QStringList args = arguments(server(), "001");
    // The argument at index 2 becomes "-", so the command line carries no password and the runner
    // must take it from the file.
    args[2] = QStringLiteral("-");

    ::chmod(QFile::encodeName(passwordFile).constData(), 0644);
    // With mode 0644, group and others can read the file.
    QProcess refused;
    refused.start(QStringLiteral(ENVIO_RUN_BINARY),
                  QStringList{QStringLiteral("--password-file"), passwordFile} + args);
    const Outcome r = finished(refused);
    // Refused with the usage code 64 and a hint to chmod 600.
    EXPECT_EQ(r.code, 64);
    EXPECT_TRUE(r.err.contains("chmod 600")) << r.err.toStdString();
    // The refusal message never repeats the password that was read.
    EXPECT_FALSE(r.err.contains(QByteArray::fromStdString(adminPassword())));
    // Nothing was sent, so the event is still pending.
    EXPECT_EQ(state(event), "pending");

    ::chmod(QFile::encodeName(passwordFile).constData(), 0600);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With mode 0600 the file is accepted; this time it is named through ENVIO_PASSWORD_FILE in
    // the environment instead of --password-file.
    environment.insert(QStringLiteral("ENVIO_PASSWORD_FILE"), passwordFile);
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(ENVIO_RUN_BINARY), args);
    const Outcome o = finished(run);
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(state(event), "stamped");
}

// In the program's own process, over the embedded engine.
class JournalAndNoteTest : public ReplicationTest {};

TEST_F(JournalAndNoteTest, APipeNamedLikeAJournalIsPassedOver) {
    makeOrigin();
    addDestination("002", "Sucursal Norte");
    // FIFOs are created where the audit and error journals would be; a blocking open of a FIFO for
    // writing waits for a reader, and the run must still complete and stamp the event.
    ASSERT_EQ(::mkfifo(QFile::encodeName(install_.auditPath()).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(install_.errorsPath()).constData(), 0600), 0);
    const int event = addEvent(EventSpec(1125, 1));
    connect();

    EXPECT_EQ(run(), RunOutcome::Completed);
    EXPECT_EQ(state(event), "stamped");
}

TEST_F(JournalAndNoteTest, ANoteIsCutToTheColumnTheDatabaseDeclares) {
    makeOrigin();
    // RPEV_ERROR is recreated as VARCHAR(40), shorter than the exception text below.
    origin().run("ALTER TABLE REPLICA_EVENTOS DROP RPEV_ERROR;ALTER TABLE REPLICA_EVENTOS ADD RPEV_ERROR "
                 "VARCHAR(40)");
    TestDatabase& norte = addDestination("002", "Sucursal Norte");
    // The trigger on Norte refuses any list named RECHAZAR, with a message longer than 40
    // characters.
    norte.run("CREATE EXCEPTION REFUSED 'Lista rechazada por una regla de la sucursal que explica mucho';"
              "SET TERM ^ ;"
              "CREATE TRIGGER RECHAZO FOR PRECIOS_FUTUROS ACTIVE BEFORE INSERT AS BEGIN"
              "  IF (NEW.PRFU_NOMBRE = 'RECHAZAR') THEN EXCEPTION REFUSED;"
              "END^"
              "SET TERM ; ^");
    // List 2 in the origin carries the name the trigger refuses.
    origin().run("INSERT INTO PRECIOS_FUTUROS VALUES (2, 'RECHAZAR', '2025-01-20', 5.5, 1, 'N', 'DEMO')");
    const int refused = addEvent(EventSpec(1125, 2));
    // A delete of list 2, which must still be applied after the refusal.
    const int next = addEvent(EventSpec(1125, 2, std::nullopt, "D"));
    connect();

    EXPECT_EQ(run(), RunOutcome::Completed);
    EXPECT_EQ(state(refused), "pending");
    // The note is cut to exactly the 40 characters the column declares rather than being refused
    // by the database.
    EXPECT_EQ(note(refused).size(), 40u) << note(refused);
    EXPECT_EQ(state(next), "stamped");
}

TEST_F(JournalAndNoteTest, ARowHeldByAnotherTransactionFailsItsEventWhenTheWaitRunsOut) {
    makeOrigin();
    TestDatabase& norte = addDestination("002", "Sucursal Norte");
    origin().run("INSERT INTO PRECIOS_FUTUROS VALUES (1, 'LISTA 1', '2025-01-20', 5.5, 1, 'N', 'DEMO')");
    // Row 1 already exists on Norte, so applying the event must write over a row another
    // transaction will hold.
    norte.run("INSERT INTO PRECIOS_FUTUROS VALUES (1, 'LISTA VIEJA', '2025-01-20', 5.5, 1, 'N', 'DEMO')");
    // EsperaBloqueo is the lock wait the runner reads from its settings file, set to 1 here.
    QSettings(install_.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("EsperaBloqueo"), 1);
    const int held = addEvent(EventSpec(1125, 1));
    const int next = addEvent(EventSpec(1125, 2, std::nullopt, "D"));
    // A second connection, apart from the runner's, that opens a transaction on Norte, updates row
    // 1 and leaves it uncommitted, holding the row until the rollback at the end.
    Connection holder("Ocupado", ParameterList({"user_name=SYSDBA", "password=" + adminPassword()}));
    holder.setParameter("Database", norte.location());
    holder.connect();
    holder.startTransaction();
    holder.execute("UPDATE PRECIOS_FUTUROS SET PRFU_NOMBRE = 'OCUPADA' WHERE PRFU_ID = 1");
    connect();
    // The destination's own count of waits for a held row.
    auto waits = [&] {
        return std::stoll(
            norte.scalar("select r.MON$RECORD_WAITS from MON$RECORD_STATS r join MON$DATABASE d on "
                         "r.MON$STAT_ID = d.MON$STAT_ID"));
    };
    const long long before = waits();

    EXPECT_EQ(run(), RunOutcome::Completed);
    EXPECT_EQ(state(held), "pending");
    // The note carries the server's own conflict message.
    EXPECT_NE(note(held).find("update conflicts with concurrent update"), std::string::npos) << note(held);
    // It waited once, in its group; applied again on its own for the server's words, it did not wait again.
    EXPECT_EQ(waits() - before, 1);
    // It waited once, in its group; applied again on its own for the server's words, it did not wait again.

    EXPECT_EQ(state(next), "stamped");
    // Releases the held row only after every check, so the lock stays in place during the whole
    // run.
    holder.rollback();
}

} // namespace
