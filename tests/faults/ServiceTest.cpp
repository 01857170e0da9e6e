// The runner as a service runs it: the password as a systemd credential and its lines ranked for the
// journal. Over an origin with one event applied, one a destination refuses and one for a destination that
// cannot be reached.

#include "faults/RunnerFixture.h"

#include <QFile>
#include <QProcessEnvironment>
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
    TcpProxy unreachable_;
    int sent_ = 0;
    int refused_ = 0;
};

TEST_F(ServiceTest, ThePasswordComesFromTheServiceCredentialWhenNoFileIsNamed) {
    QTemporaryDir credentials;
    ASSERT_TRUE(credentials.isValid());
    const QString path = credentials.filePath(QStringLiteral("password"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(adminPassword()) + "\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0400);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ENVIO_PASSWORD_FILE"));
    environment.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), credentials.path());
    QStringList args = arguments(server(), "001");
    args[2] = QStringLiteral("-");

    const Outcome o = runWith(args, environment);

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
    EXPECT_TRUE(all.contains("<4>009: sin conexi")) << all.toStdString();
    EXPECT_TRUE(all.contains("<6>Transmitiendo")) << all.toStdString();
    EXPECT_EQ(priorities.count("<3>"), 0u) << all.toStdString();
}

} // namespace
