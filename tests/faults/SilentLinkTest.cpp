// Links that do not fail cleanly: a server that accepts the connection and never answers, a link that
// freezes in the middle of an event, an origin that goes silent, a connection reset in the middle of a run.
// The relay stands in front of one destination (or of the origin); every wait is bounded by the network
// wait ("EsperaRed", two seconds here) and the lock wait (one second), so each run ends by itself within
// seconds. The events go two by two: a link that fails while a group is under way leaves that whole group
// pending, and the groups before it stamped.

#include "base/AnsiCodec.h"
#include "faults/FaultFixture.h"

#include <QElapsedTimer>
#include <QSettings>
#include <set>

using namespace envio;
using namespace envio::test;

namespace {

constexpr int kNetworkWait = 2;

class SilentLinkTest : public FaultTest {
protected:
    // The origin, Sucursal Sur (003) reached straight and Sucursal Norte (002) through the relay (or the
    // origin through the relay and both destinations straight), each with `events` future price lists to
    // receive.
    void prepare(bool originBehindRelay, int events = 5) {
        eventsPerGroup_ = 2;
        QSettings settings(install_.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("EsperaBloqueo"), 1);
        settings.setValue(QStringLiteral("EsperaRed"), kNetworkWait);
        settings.sync();
        makeServerOrigin();
        sur_ = &addServerDestination("003", "Sucursal Sur");
        norte_ = &addServerDestination("002", "Sucursal Norte", {}, originBehindRelay ? nullptr : &proxy_);
        std::string script;
        for (int list = 1; list <= events; ++list) {
            script += "INSERT INTO PRECIOS_FUTUROS VALUES (" + std::to_string(list) + ", 'LISTA " +
                      std::to_string(list) + "', '2025-01-20', 5.5, 1, 'N', 'DEMO');";
            norteEvents_.push_back(addEvent(EventSpec(1125, list)));
            addEvent(EventSpec(1125, list).to("003"));
        }
        origin().run(script);
        connectThrough(originBehindRelay ? &proxy_ : nullptr);
    }

    // Makes the relay silent when 002's event number `n` (from 1) is about to be applied.
    void silenceAtNorteEvent(int n, bool reset = false) {
        view_.onEventStarted = [this, n, reset](const DestinationSummary& d) {
            if (d.code == "002" && ++norteStarted_ == n) {
                if (reset)
                    proxy_.reset();
                else
                    proxy_.silence();
            }
        };
    }

    std::vector<std::string> norteStates() {
        std::vector<std::string> out;
        for (int id : norteEvents_)
            out.push_back(state(id));
        return out;
    }

    // Every stamped event has its line in the audit journal.
    void expectStampedEventsAudited() {
        std::set<std::string> audited;
        for (const std::string& line : install_.auditEntries())
            audited.insert(line.substr(0, line.find(',')));
        for (const std::string& id :
             origin().rows("select rpev_id from replica_eventos where rpev_fecrep is not null"))
            EXPECT_TRUE(audited.count(id)) << "event " << id << " is stamped without its audit line";
    }

    // Runs and measures how long the run took, in seconds.
    RunOutcome timedRun(double& seconds) {
        QElapsedTimer clock;
        clock.start();
        const RunOutcome outcome = run();
        seconds = static_cast<double>(clock.elapsed()) / 1000;
        return outcome;
    }

    TcpProxy proxy_;
    TestDatabase* sur_ = nullptr;
    TestDatabase* norte_ = nullptr;
    std::vector<int> norteEvents_;
    int norteStarted_ = 0;
};

TEST_F(SilentLinkTest, AServerThatNeverAnswersIsGivenUpAndTheOthersAreServed) {
    prepare(false);
    proxy_.silence();
    double seconds = 0;
    ASSERT_EQ(timedRun(seconds), RunOutcome::Completed);
    EXPECT_LT(seconds, 30) << "given up after the network wait, not after the system's own time-outs";

    EXPECT_EQ(sur_->scalar("select count(*) from precios_futuros"), "5");
    EXPECT_EQ(norteStates(), std::vector<std::string>(5, "pending"));
    ASSERT_EQ(view_.givenUp.size(), 1u);
    EXPECT_EQ(view_.givenUp.front().link, DestinationLink::Silent);
    const std::string line = install_.errorEntries().back();
    EXPECT_EQ(line, ansi("No se pudo entablar conexión con la BD ") + proxy_.through(norte_->directory()) +
                        ansi("/datos/002/vertano.fdb: el servidor 127.0.0.1 no respondió en 2 segundos"));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_error is not null"), "0");

    // The run freed its lock: the next one runs, and over a healed link delivers the rest.
    proxy_.speak();
    ASSERT_EQ(run(), RunOutcome::Completed);
    EXPECT_EQ(norteStates(), std::vector<std::string>(5, "stamped"));
    EXPECT_EQ(priceData(*norte_), priceData(*sur_));
}

TEST_F(SilentLinkTest, ALinkThatFreezesMidEventLeavesThatEventWhollyPending) {
    prepare(false);
    silenceAtNorteEvent(3);
    double seconds = 0;
    ASSERT_EQ(timedRun(seconds), RunOutcome::Completed);
    EXPECT_LT(seconds, 30) << "given up after the network wait and the lock wait";

    EXPECT_EQ(norteStates(),
              (std::vector<std::string>{"stamped", "stamped", "pending", "pending", "pending"}));
    EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_error is not null"), "0");
    ASSERT_EQ(view_.givenUp.size(), 1u);
    EXPECT_EQ(view_.givenUp.front().link, DestinationLink::Silent);
    EXPECT_EQ(
        install_.errorEntries().back(),
        ansi("Se perdió la conexión con la BD ") + proxy_.through(norte_->directory()) +
            ansi(
                "/datos/002/vertano.fdb durante el envío: el servidor 127.0.0.1 no respondió en 2 segundos"));
    expectStampedEventsAudited();

    view_.onEventStarted = nullptr;
    proxy_.speak();
    ASSERT_EQ(run(), RunOutcome::Completed);
    EXPECT_EQ(norteStates(), std::vector<std::string>(5, "stamped"));
    EXPECT_EQ(priceData(*norte_), priceData(*sur_));
    expectStampedEventsAudited();
}

TEST_F(SilentLinkTest, AnOriginThatGoesSilentAbandonsTheRun) {
    prepare(true);
    silenceAtNorteEvent(3);
    QElapsedTimer clock;
    clock.start();
    const std::string message = failingRun();
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(message, ansi("El servidor de la base de datos origen (127.0.0.1) no respondió en ") +
                           std::to_string(kNetworkWait) + ansi(" segundos; el envío se abandonó."));
    proxy_.speak();
    EXPECT_EQ(norteStates(),
              (std::vector<std::string>{"stamped", "stamped", "pending", "pending", "pending"}));
    EXPECT_EQ(norte_->scalar("select count(*) from precios_futuros"), "2") << "nothing half-done";
    expectStampedEventsAudited();
}

TEST_F(SilentLinkTest, AResetInTheMiddleGivesUpOnlyThatDestination) {
    prepare(false);
    silenceAtNorteEvent(3, true);
    ASSERT_EQ(run(), RunOutcome::Completed);
    EXPECT_EQ(norteStates(),
              (std::vector<std::string>{"stamped", "stamped", "pending", "pending", "pending"}));
    EXPECT_EQ(sur_->scalar("select count(*) from precios_futuros"), "5");
    ASSERT_EQ(view_.givenUp.size(), 1u);
    EXPECT_EQ(view_.givenUp.front().link, DestinationLink::Lost);
    EXPECT_EQ(install_.errorEntries().back().rfind(ansi("Se perdió la conexión con la BD "), 0), 0u);
    EXPECT_TRUE(boxes().isEmpty());
}

} // namespace
