// A runner killed (SIGKILL) at a random moment while four destinations are served at once, then a run that
// ends normally: every event the killed run stamped has its line in the audit journal, every refusal it noted
// has its lines in the error journal, each destination's lines stand together, and every destination ends up
// equal to the origin. ENVIO_KILL_TRIALS sets how many times (3 by default; scripts/kill-trials runs 40).

#include "faults/RunnerFixture.h"

#include <QProcess>
#include <QThread>
#include <csignal>
#include <map>
#include <random>

using namespace envio;
using namespace envio::test;

namespace {

class KilledRunTest : public RunnerTest {
protected:
    // The fields of every audit line, in order.
    std::vector<std::string> auditFields() const {
        std::vector<std::string> entries;
        for (const QByteArray& line : install_.audit().split('\n')) {
            const qsizetype date = line.indexOf(',');
            const qsizetype time = line.indexOf(',', date + 1);
            if (date > 0 && time > date)
                entries.push_back(line.mid(time + 1).chopped(line.endsWith('\r') ? 1 : 0).toStdString());
        }
        return entries;
    }
};

TEST_F(KilledRunTest, NoJournalLineOfAKilledRunIsLost) {
    const int trials = qEnvironmentVariableIsSet("ENVIO_KILL_TRIALS")
                           ? qEnvironmentVariableIntValue("ENVIO_KILL_TRIALS")
                           : 3;
    // A little delay on every destination's link, so that a kill finds the lanes in the middle of their work.
    TcpProxy link(3050, std::chrono::milliseconds(2));
    const std::string root = root_.path().toStdString();
    std::vector<std::unique_ptr<TestDatabase>> more;
    addDestinationEntry("002", "Sucursal Norte", link.through(root));
    for (const char* code : {"003", "004", "005"}) {
        more.push_back(std::make_unique<TestDatabase>(std::vector<std::string>{"company.sql"},
                                                      TestDatabase::Route::Server,
                                                      std::string("datos/") + code + "/vertano.fdb", root));
        addDestinationEntry(code, std::string("Sucursal ") + code, link.through(root));
    }
    std::map<std::string, std::string> companyOf;
    std::string script;
    int id = 1000;
    for (int i = 0; i < 40; ++i)
        for (const char* code : {"002", "003", "004", "005"}) {
            // Every tenth event of 002 carries the list its trigger refuses.
            const int list = std::string(code) == "002" && i % 10 == 5 ? 2 : 1;
            script += eventInsert(EventSpec(1125, list).to(code), ++id) + ";";
            companyOf[std::to_string(id)] = code;
        }
    origin().run(script);

    std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        QFile::remove(install_.auditPath());
        QFile::remove(install_.errorsPath());
        origin().run("UPDATE REPLICA_EVENTOS SET RPEV_FECREP = NULL, RPEV_HORAREP = NULL, RPEV_ERROR = NULL");

        QProcess killed;
        QStringList args{QStringLiteral("--parallel"), QStringLiteral("4")};
        args += arguments(server(), "001");
        killed.start(QStringLiteral(ENVIO_RUN_BINARY), args);
        ASSERT_TRUE(killed.waitForStarted());
        QThread::msleep(std::uniform_int_distribution<int>(300, 2500)(random));
        ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
        killed.waitForFinished();
        const std::vector<std::string> stamped =
            origin().rows("select rpev_id from replica_eventos where rpev_fecrep is not null");
        const std::vector<std::string> noted =
            origin().rows("select rpev_error from replica_eventos where rpev_error is not null");

        // The next run leaves noted events aside, so that only the killed run can have journaled them.
        QStringList again = arguments(server(), "001");
        again << QStringLiteral("1");
        QProcess next;
        next.start(QStringLiteral(ENVIO_RUN_BINARY), again);
        const Outcome o = finished(next);
        ASSERT_EQ(o.code, 0) << o.err.toStdString();

        std::map<std::string, int> audited;
        std::string block;
        for (const std::string& fields : auditFields()) {
            if (fields.rfind("Inicio,", 0) == 0) {
                block = fields.substr(7, 3);
                continue;
            }
            const std::string event = fields.substr(0, fields.find(','));
            ++audited[event];
            EXPECT_EQ(companyOf[event], block) << "event " << event << " outside its destination's block";
        }
        for (const std::string& event : stamped)
            EXPECT_GE(audited[event], 1) << "event " << event << " was stamped without its audit line";
        const QByteArray errors = install_.errors();
        for (const std::string& note : noted)
            EXPECT_TRUE(errors.contains(QByteArray::fromStdString(note)))
                << "noted without its error line: " << note;
        EXPECT_EQ(origin().scalar(
                      "select count(*) from replica_eventos where rpev_fecrep is null and rpev_error is "
                      "null"),
                  "0");
        for (const auto& destination : more)
            EXPECT_EQ(destination->scalar("select count(*) from precios_futuros"), "1");
    }
}

} // namespace
