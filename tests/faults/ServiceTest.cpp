// The runner as a service runs it: the password as a systemd credential, its lines ranked for the journal,
// the metrics for the node exporter and the status check of monitoring. Over an origin with one event
// applied, one a destination refuses and one for a destination that cannot be reached.

#include "faults/RunnerFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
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
    }

    // The runner with this command line, in this environment.
    static Outcome
    runWith(const QStringList& commandLine,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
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
};

TEST_F(ServiceTest, ThePasswordComesFromTheServiceCredentialWhenNoFileIsNamed) {
    QTemporaryDir credentials;
    ASSERT_TRUE(credentials.isValid());
    writePassword(credentials.filePath(QStringLiteral("password")), 0400);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ENVIO_PASSWORD_FILE"));
    environment.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), credentials.path());

    const Outcome o = runWith(argumentsReadingThePassword(), environment);

    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(state(sent_), "stamped");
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

    const Outcome o = runWith(QStringList{QStringLiteral("--metrics"), path} + arguments(server(), "001"));

    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<QString, double> samples;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            samples[QString::fromUtf8(line.left(line.lastIndexOf(' ')))] =
                line.mid(line.lastIndexOf(' ') + 1).toDouble();
    const QString norte = QStringLiteral("{destination=\"002\",name=\"Sucursal Norte\"}");
    const QString sur = QStringLiteral("{destination=\"009\",name=\"Sucursal Sur\"}");
    EXPECT_EQ(samples["envio_precios_pending_events" + norte], 1);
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
    EXPECT_NEAR(norte["oldestPendingSeconds"].toDouble(), ageOf(1), 60);
    EXPECT_TRUE(norte["lastError"].toString().contains(QStringLiteral("Lista rechazada")));
    EXPECT_EQ(QDateTime::fromString(norte["lastStamp"].toString(), Qt::ISODate).date(), QDate::currentDate());
    const QJsonObject sur = destinations[QStringLiteral("009")];
    EXPECT_EQ(sur["pending"].toInt(), 1);
    EXPECT_NEAR(sur["oldestPendingSeconds"].toDouble(), ageOf(2), 60);
    EXPECT_TRUE(sur["lastError"].isNull());
    EXPECT_TRUE(sur["lastStamp"].isNull());

    EXPECT_EQ(warning.code, 1) << warning.out.toStdString();
    EXPECT_TRUE(warning.out.startsWith("AVISO: 2 compa")) << warning.out.toStdString();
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

} // namespace
