// A large picture over a slow link: the network wait bounds silence, not size. Through a relay that carries
// 256 KB a second, a picture of 1.5 MB takes about six seconds each way, three times the network wait of two
// seconds; it still arrives whole, read from the origin and written to the destination, while a link that
// freezes in the middle of it is still cut within the wait. A freshly disconnected server that went silent
// does not hang the disconnect either.

#include "faults/FaultFixture.h"

#include <QElapsedTimer>
#include <QSettings>
#include <future>
#include <thread>

using namespace envio;
using namespace envio::test;

namespace {

constexpr int kNetworkWait = 2;

class SlowLinkTest : public FaultTest {
protected:
    // The origin and Sucursal Norte (002), both through the relay, and an article whose picture is
    // 1.5 MB of varied bytes.
    void prepare() {
        QSettings settings(install_.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("EsperaRed"), kNetworkWait);
        settings.sync();
        makeServerOrigin();
        norte_ = &addServerDestination("002", "Sucursal Norte", {}, &relay_);
        origin().run(fullArticle("A-1", "Cuaderno"));
        // Doubled eleven times from 768 bytes: 1.5 MB, every kilobyte different from its neighbours.
        origin().run("SET TERM ^ ;"
                     "EXECUTE BLOCK AS DECLARE picture BLOB SUB_TYPE 0; DECLARE i INTEGER = 0; BEGIN"
                     "  picture = CAST(RPAD('', 768, 'PNG-0123456789') AS BLOB SUB_TYPE 0);"
                     "  WHILE (i < 11) DO BEGIN picture = picture || i || picture; i = i + 1; END"
                     "  UPDATE ARTICULO SET ARTI_FOTO = :picture WHERE ARTI_COD = 'A-1';"
                     "END^"
                     "SET TERM ; ^");
        addEvent(EventSpec(101, std::nullopt, std::string("A-1"), std::string("I")));
        connectThrough(&relay_);
    }
    std::string picture(const TestDatabase& db) {
        return db.scalar("select octet_length(arti_foto) || ':' || hash(arti_foto) from articulo where "
                         "arti_cod = 'A-1'");
    }

    TcpProxy relay_;
    TestDatabase* norte_ = nullptr;
};

TEST_F(SlowLinkTest, ALargePictureArrivesOverALinkSlowerThanTheWaitAllowsForItsSize) {
    prepare();
    ASSERT_GT(std::stoll(picture(origin())), 1500000);
    relay_.throttle(256 * 1024);
    QElapsedTimer clock;
    clock.start();

    EXPECT_EQ(run(1, kNetworkWait), RunOutcome::Completed);

    EXPECT_GT(clock.elapsed(), 3 * kNetworkWait * 1000); // the picture took longer than the wait
    EXPECT_TRUE(view_.givenUp.empty());
    EXPECT_EQ(picture(*norte_), picture(origin()));
    EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_fecrep is null"), "0");
}

TEST_F(SlowLinkTest, ALinkThatFreezesInTheMiddleOfAPictureIsStillCut) {
    prepare();
    relay_.throttle(256 * 1024);
    std::thread freeze;
    view_.onEventStarted = [&](const DestinationSummary&) {
        freeze = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            relay_.silence();
        });
    };
    QElapsedTimer clock;
    clock.start();

    const std::string failure = failingRun();

    freeze.join();
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_NE(failure.find("no respondi"), std::string::npos) << failure;
    EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_fecrep is null"), "1");
}

TEST_F(SlowLinkTest, DisconnectingFromAServerThatJustWentSilentIsBounded) {
    prepare();
    Connection& origin = session_.origin();
    origin.setParameter("NetworkWait", std::to_string(kNetworkWait));
    origin.disconnect();
    origin.connect();
    // A statement prepared and kept by the attachment, released when it goes.
    origin.execute("update replica_eventos set rpev_error = null where rpev_id = ?", {Value::integer(0)});
    relay_.silence();

    auto done = std::async(std::launch::async, [&] { origin.disconnect(); });

    const bool ended = done.wait_for(std::chrono::seconds(4 * kNetworkWait + 5)) == std::future_status::ready;
    relay_.speak(); // lets a hung disconnect end, so that the test can
    done.wait();
    EXPECT_TRUE(ended) << "the disconnect waited on the silent server without a bound";
}

} // namespace
