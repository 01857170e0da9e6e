// A stop (SIGTERM) asked for at every phase of a run, the phase then taking longer than a stop waits for an
// idle process: the event in progress, the merge of the journal lines, the summary and the metrics are each
// finished whole before the process ends, and the next run appends none of the stopped run's lines again.

#include "faults/RunnerFixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

using namespace envio;
using namespace envio::test;

namespace {

class StopPhaseTest : public RunnerTest {
protected:
    // How many audit lines each event has, and whether every line ends as a line must.
    std::map<std::string, int> auditedEvents() const {
        std::map<std::string, int> events;
        const QByteArray audit = install_.audit();
        EXPECT_TRUE(audit.isEmpty() || audit.endsWith("\r\n")) << audit.toStdString();
        for (const QByteArray& line : audit.split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(',');
            if (fields.size() == 5 && fields[2] != "Inicio")
                ++events[fields[2].toStdString()];
        }
        return events;
    }
};

TEST_F(StopPhaseTest, AStopAtAnyPhaseLeavesEveryFileWholeAndNoLineTwice) {
    addDestinationEntry("002", "Sucursal Norte", server());
    const int sent = addEvent(EventSpec(1125, 1));
    addEvent(EventSpec(1125, 2)); // refused by 002
    const QString summary = root_.filePath(QStringLiteral("resumen.json"));
    const QString metrics = root_.filePath(QStringLiteral("envio-precios.prom"));

    for (const char* phase : {"evento", "diario", "resumen", "metricas"}) {
        SCOPED_TRACE(phase);
        QFile::remove(install_.auditPath());
        QFile::remove(summary);
        QFile::remove(metrics);
        origin().run("UPDATE REPLICA_EVENTOS SET RPEV_FECREP = NULL, RPEV_HORAREP = NULL, RPEV_ERROR = NULL");

        QProcess stopped;
        stopped.start(QStringLiteral(ENVIO_STOP_TRIAL_BINARY),
                      QStringList{QString::fromLatin1(phase), QStringLiteral("--summary-json"), summary,
                                  QStringLiteral("--metrics"), metrics} +
                          arguments(server(), "001"));
        const Outcome o = finished(stopped);

        EXPECT_TRUE(o.code == 143 || o.code == 0) << o.code << o.err.toStdString();
        EXPECT_EQ(state(sent), "stamped");
        EXPECT_EQ(auditedEvents()[std::to_string(sent)], 1) << install_.audit().toStdString();
        EXPECT_TRUE(QDir(install_.directory())
                        .entryList({QStringLiteral(".envio-diario-*")}, QDir::Files | QDir::Hidden)
                        .isEmpty())
            << "lines left unmerged";
        QFile json(summary);
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        EXPECT_FALSE(QJsonDocument::fromJson(json.readAll()).object()["outcome"].toString().isEmpty());
        QFile prom(metrics);
        ASSERT_TRUE(prom.open(QIODevice::ReadOnly));
        EXPECT_TRUE(prom.readAll().endsWith("\n"));

        // The next run takes up what is left and writes none of the stopped run's lines again.
        ASSERT_EQ(runProgram(server(), "001").code, 0);
        EXPECT_EQ(auditedEvents()[std::to_string(sent)], 1) << install_.audit().toStdString();
    }
}

} // namespace
