// The runner as a service runs it: the password as a systemd credential, its lines ranked for the journal,
// the metrics for the node exporter and the status check of monitoring, under a Spanish locale. Over an
// origin with one event applied, one a destination refuses, an article event no run sends (letter "M") and
// one for a destination that cannot be reached.

#include "base/MachineNumber.h"
#include "faults/RunnerFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <cmath>
#include <ibase.h>
#include <sys/stat.h>

using namespace envio;
using namespace envio::test;

namespace {

class ServiceTest : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        if (IsSkipped())
            return;
        addDestinationEntry("002", "Sucursal Norte", server());
        addDestinationEntry("009", "Sucursal Sur", unreachable_.through(root_.path().toStdString()));
        unreachable_.cut();
        sent_ = addEvent(EventSpec(1125, 1));
        refused_ = addEvent(EventSpec(1125, 2));
        addEvent(EventSpec(1125, 1).to("009"));
        passedOver_ = addEvent(EventSpec(101, std::nullopt, std::string("A-1"), std::string("M")));
    }

    // Where the program runs: a Spanish site, whose decimal separator is a comma.
    static QProcessEnvironment spanish() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("es_CO.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("es_CO.UTF-8"));
        return environment;
    }
    // The runner with this command line, in this environment.
    static Outcome runWith(const QStringList& commandLine,
                           const QProcessEnvironment& environment = spanish()) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ENVIO_RUN_BINARY), commandLine);
        return finished(process);
    }
    // The password in a file of the owner's only, with this mode.
    static void writePassword(const QString& path, int mode) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(adminPassword()) + "\n");
        file.close();
        ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    }
    // The usual arguments with the password "-".
    QStringList argumentsReadingThePassword() const {
        QStringList args = arguments(server(), "001");
        args[2] = QStringLiteral("-");
        return args;
    }
    // The usual arguments with the password read from a file.
    QStringList argumentsWithPasswordFile() {
        const QString path = root_.filePath(QStringLiteral("clave"));
        writePassword(path, 0600);
        return QStringList{QStringLiteral("--password-file"), path} + argumentsReadingThePassword();
    }
    // The destinations of a --status --json answer by company code.
    static std::map<QString, QJsonObject> byCode(const QJsonObject& status) {
        std::map<QString, QJsonObject> destinations;
        for (const QJsonValue& d : status["destinations"].toArray())
            destinations[d.toObject()["code"].toString()] = d.toObject();
        return destinations;
    }
    // Seconds since the event registered at 08:00:00 + `second` on 2025-01-10 (the fixture's clock).
    static long long ageOf(int second) {
        return QDateTime(QDate(2025, 1, 10), QTime(8, 0).addSecs(second))
            .secsTo(QDateTime::currentDateTime());
    }

    // Switches the origin database's read-only mode (it takes an attachment of its own).
    void setOriginReadOnly(bool readOnly) {
        std::string dpb{char(isc_dpb_version1), char(isc_dpb_user_name), 6};
        dpb += "SYSDBA";
        dpb += char(isc_dpb_password);
        dpb += static_cast<char>(adminPassword().size());
        dpb += adminPassword();
        dpb += {char(isc_dpb_set_db_readonly), 1, char(readOnly ? 1 : 0)};
        ISC_STATUS_ARRAY status{};
        isc_db_handle db = 0;
        ASSERT_EQ(isc_attach_database(status, 0, origin().location().c_str(), &db,
                                      static_cast<short>(dpb.size()), dpb.data()),
                  0);
        isc_detach_database(status, &db);
    }

    TcpProxy unreachable_;
    int sent_ = 0;
    int refused_ = 0;
    int passedOver_ = 0;
};

// Also when the environment still names a file the service cannot read, as a run.env kept from an older
// package does (the root-only file the credential is now made from).
TEST_F(ServiceTest, ThePasswordComesFromTheServiceCredentialBeforeTheEnvironmentsFile) {
    QTemporaryDir credentials;
    ASSERT_TRUE(credentials.isValid());
    writePassword(credentials.filePath(QStringLiteral("password")), 0400);
    QProcessEnvironment environment = spanish();
    environment.insert(QStringLiteral("ENVIO_PASSWORD_FILE"),
                       root_.filePath(QStringLiteral("de-root/password")));
    environment.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), credentials.path());

    const Outcome o = runWith(argumentsReadingThePassword(), environment);

    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(state(sent_), "stamped");
}

// The check's own refusal (no password to read) is its own Spanish text, not a server's text taken for the
// code page and prefixed as one.
TEST_F(ServiceTest, StatusWithoutAPasswordToReadSaysSoInItsOwnWords) {
    QProcessEnvironment environment = spanish();
    environment.remove(QStringLiteral("ENVIO_PASSWORD_FILE"));
    environment.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));

    const Outcome o =
        runWith(QStringList{QStringLiteral("--status")} + argumentsReadingThePassword(), environment);

    EXPECT_EQ(o.code, 3) << o.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(o.out).startsWith(
        QStringLiteral("DESCONOCIDO: La clave \"-\" se lee de un archivo: ind\u00edquelo")))
        << o.out.toStdString();
}

TEST_F(ServiceTest, UnderTheJournalEveryLineCarriesItsPriority) {
    const QString journal = root_.filePath(QStringLiteral("journal"));
    QFile(journal).open(QIODevice::WriteOnly);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &st), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JOURNAL_STREAM"),
                       QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(journal);
    process.start(QStringLiteral(ENVIO_RUN_BINARY), arguments(server(), "001"));
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);

    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::map<QByteArray, int> priorities;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.size() > 3 && line[0] == '<' && line[2] == '>') << line.toStdString();
        ++priorities[line.left(3)];
    }
    const QByteArray all = lines.join('\n');
    EXPECT_TRUE(all.contains("<4>Lista rechazada")) << all.toStdString();
    EXPECT_TRUE(all.contains("<4>No se pudo entablar conexi")) << all.toStdString();
    EXPECT_TRUE(all.contains("<6>Transmitiendo")) << all.toStdString();
    EXPECT_EQ(priorities.count("<3>"), 0u) << all.toStdString();
}

TEST_F(ServiceTest, MetricsTellWhatTheRunDidForEachDestination) {
    const QString path = root_.filePath(QStringLiteral("envio-precios.prom"));
    const QString summary = root_.filePath(QStringLiteral("resumen.json"));

    const Outcome o =
        runWith(QStringList{QStringLiteral("--metrics"), path, QStringLiteral("--summary-json"), summary} +
                arguments(server(), "001"));

    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<QString, double> samples;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Written for the collector, not in the site's regional format.
        const std::optional<double> value = machine::parse(line.mid(line.lastIndexOf(' ') + 1).toStdString());
        ASSERT_TRUE(value) << line.toStdString();
        samples[QString::fromUtf8(line.left(line.lastIndexOf(' ')))] = *value;
    }
    const QString norte = QStringLiteral("{destination=\"002\",name=\"Sucursal Norte\"}");
    const QString sur = QStringLiteral("{destination=\"009\",name=\"Sucursal Sur\"}");
    // The article event no run sends is not pending: it is counted apart.
    EXPECT_EQ(samples["envio_precios_pending_events" + norte], 1);
    EXPECT_EQ(samples["envio_precios_ignored_events" + norte], 1);
    EXPECT_NEAR(samples["envio_precios_oldest_ignored_event_age_seconds" + norte], ageOf(3), 60);
    EXPECT_EQ(samples["envio_precios_pending_events" + sur], 1);
    EXPECT_NEAR(samples["envio_precios_oldest_pending_event_age_seconds" + norte], ageOf(1), 60);
    EXPECT_NEAR(samples["envio_precios_oldest_pending_event_age_seconds" + sur], ageOf(2), 60);
    EXPECT_EQ(samples["envio_precios_run_applied_events" + norte], 1);
    EXPECT_EQ(samples["envio_precios_run_refused_events" + norte], 1);
    EXPECT_EQ(samples["envio_precios_run_applied_events" + sur], 0);
    EXPECT_EQ(samples["envio_precios_destination_reachable" + norte], 1);
    EXPECT_EQ(samples["envio_precios_destination_reachable" + sur], 0);
    // Neither had a run that applied all it read.
    EXPECT_EQ(samples.count("envio_precios_destination_last_success_timestamp_seconds" + norte), 0u);
    EXPECT_EQ(samples.count("envio_precios_destination_last_success_timestamp_seconds" + sur), 0u);
    EXPECT_EQ(samples["envio_precios_run_outcome{outcome=\"completed\"}"], 1);
    EXPECT_EQ(samples["envio_precios_run_outcome{outcome=\"failed\"}"], 0);
    EXPECT_NEAR(samples["envio_precios_run_end_timestamp_seconds"],
                static_cast<double>(QDateTime::currentSecsSinceEpoch()), 60);
    EXPECT_GT(samples["envio_precios_run_duration_seconds"], 0);
    EXPECT_NE(samples["envio_precios_run_end_timestamp_seconds"],
              std::floor(samples["envio_precios_run_end_timestamp_seconds"]) + 0.5); // read whole, not cut

    // The summary counts the same way.
    QFile json(summary);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject first = QJsonDocument::fromJson(json.readAll()).object()["destinations"][0].toObject();
    EXPECT_EQ(first["pending"].toInt(), 1);
    EXPECT_EQ(first["ignored"].toInt(), 1);
}

TEST_F(ServiceTest, StatusGivesEachDestinationsFiguresAndExitsByTheAgeOfTheOldest) {
    ASSERT_EQ(runProgram(server(), "001").code, 0);

    const Outcome critical = runWith(QStringList{QStringLiteral("--status"), QStringLiteral("--json")} +
                                     argumentsWithPasswordFile());
    const Outcome warning =
        runWith(QStringList{QStringLiteral("--status"), QStringLiteral("--warn-age"), QStringLiteral("60"),
                            QStringLiteral("--crit-age"), QStringLiteral("5000000")} +
                argumentsWithPasswordFile());

    EXPECT_EQ(critical.code, 2) << critical.out.toStdString() << critical.err.toStdString();
    const QJsonObject status = QJsonDocument::fromJson(critical.out).object();
    EXPECT_EQ(status["status"].toString(), QStringLiteral("critical"));
    std::map<QString, QJsonObject> destinations = byCode(status);
    ASSERT_EQ(destinations.size(), 2u) << critical.out.toStdString();
    const QJsonObject norte = destinations[QStringLiteral("002")];
    EXPECT_EQ(norte["pending"].toInt(), 1);
    EXPECT_EQ(norte["ignored"].toInt(), 1);
    EXPECT_NEAR(norte["oldestPendingSeconds"].toDouble(), ageOf(1), 60);
    EXPECT_TRUE(norte["lastError"].toString().contains(QStringLiteral("Lista rechazada")));
    EXPECT_EQ(QDateTime::fromString(norte["lastStamp"].toString(), Qt::ISODate).date(), QDate::currentDate());
    const QJsonObject sur = destinations[QStringLiteral("009")];
    EXPECT_EQ(sur["pending"].toInt(), 1);
    EXPECT_NEAR(sur["oldestPendingSeconds"].toDouble(), ageOf(2), 60);
    EXPECT_TRUE(sur["lastError"].isNull());
    EXPECT_TRUE(sur["lastStamp"].isNull());

    EXPECT_EQ(warning.code, 1) << warning.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(warning.out)
                    .startsWith(QStringLiteral(
                        "AVISO: 2 compa\u00f1\u00edas destino, 2 eventos pendientes y 1 ignorado (")))
        << warning.out.toStdString();
    EXPECT_TRUE(warning.out.contains("Lista rechazada")) << warning.out.toStdString();
}

TEST_F(ServiceTest, StatusReadsAnOriginThatCannotBeWritten) {
    // The database itself read-only: any write, even the start of a writing transaction, fails.
    setOriginReadOnly(true);
    const QDateTime before = QFileInfo(QString::fromStdString(origin().filePath())).lastModified();

    const Outcome o = runWith(QStringList{QStringLiteral("--status"), QStringLiteral("--json")} +
                              arguments(server(), "001"));

    EXPECT_EQ(o.code, 2) << o.out.toStdString();
    std::map<QString, QJsonObject> destinations = byCode(QJsonDocument::fromJson(o.out).object());
    EXPECT_EQ(destinations[QStringLiteral("002")]["pending"].toInt(), 2);
    EXPECT_EQ(QFileInfo(QString::fromStdString(origin().filePath())).lastModified(), before);
    setOriginReadOnly(false);
}

TEST_F(ServiceTest, StatusOfAnOriginWhoseServerIsSilentEndsUnknownInTime) {
    TcpProxy silent;
    silent.silence();
    QStringList args = arguments(silent.through(root_.path().toStdString()), "001");
    const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();

    const Outcome o = runWith(
        QStringList{QStringLiteral("--status"), QStringLiteral("--network-wait"), QStringLiteral("2")} +
        args);

    EXPECT_EQ(o.code, 3) << o.out.toStdString() << o.err.toStdString();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(o.out.startsWith("DESCONOCIDO: no se pudieron leer los eventos pendientes"))
        << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("2 segundos")) << o.out.toStdString();
}

// A send run and a check whose origin's server stays silent from the start (the login included) give it up
// within the command line's network wait, and say it was silent, not that it could not be found.
TEST_F(ServiceTest, RunsWhoseOriginServerIsSilentEndInTimeAndSaySo) {
    TcpProxy silent;
    silent.silence();
    const QStringList args = arguments(silent.through(root_.path().toStdString()), "001");
    for (const QStringList& mode : {QStringList{}, QStringList{QStringLiteral("--verify")}}) {
        QElapsedTimer clock;
        clock.start();

        const Outcome o =
            runWith(mode + QStringList{QStringLiteral("--network-wait"), QStringLiteral("2")} + args);

        EXPECT_EQ(o.code, 1) << mode.join(' ').toStdString();
        EXPECT_LT(clock.elapsed(), 20000) << mode.join(' ').toStdString();
        EXPECT_TRUE(
            QString::fromUtf8(o.out + o.err).contains(QStringLiteral("no respondi\u00f3 en 2 segundos")))
            << o.out.toStdString() << o.err.toStdString();
    }
}

TEST_F(ServiceTest, StatusCallsAnUndatedPendingEventCriticalWhateverTheThresholds) {
    origin().run("UPDATE REPLICA_EVENTOS SET RPEV_FECREG = NULL WHERE RPEV_ID = " + std::to_string(refused_));

    const Outcome o = runWith(QStringList{QStringLiteral("--status"), QStringLiteral("--json"),
                                          QStringLiteral("--warn-age"), QStringLiteral("5000000"),
                                          QStringLiteral("--crit-age"), QStringLiteral("5000000")} +
                              arguments(server(), "001"));

    EXPECT_EQ(o.code, 2) << o.out.toStdString();
    const QJsonObject norte = byCode(QJsonDocument::fromJson(o.out).object())[QStringLiteral("002")];
    EXPECT_EQ(norte["pendingUndated"].toInt(), 1);
    EXPECT_TRUE(norte["oldestPendingSeconds"].isNull());
}

} // namespace
