// A server that goes away in the middle of a send run: the destination's or the origin's, reached through a
// relay that the test cuts at a chosen moment. A destination whose link is lost is given up for the run and
// the others are served; an origin that goes away abandons the run. Every event stamped before the cut has
// its rows in the destination, the group of events being applied leaves nothing half-written, and the next
// run once the server is back finishes the rest. The workload goes in four groups: the two articles; their
// prices and the future price lists; the lines of list 1 and the discount; the discount lines. Company 003,
// reached straight and sent first, receives the same events and is the measure of what 002 must end up
// holding.

#include "base/AnsiCodec.h"
#include "faults/FaultFixture.h"

#include <algorithm>

using namespace envio;
using namespace envio::test;

namespace {

// One event of the workload and the destination rows that belong to it.
struct Work {
    EventSpec event;
    std::string rowsQuery;
};

std::vector<Work> workload() {
    return {
        {EventSpec(101, std::nullopt, "A-0001", "I"), "select * from articulo where arti_cod = 'A-0001'"},
        {EventSpec(101, std::nullopt, "A-0002", "I"), "select * from articulo where arti_cod = 'A-0002'"},
        {EventSpec(126, 1, "A-0001"),
         "select * from precios_articulo where lipr_cod = 1 and arti_cod = 'A-0001'"},
        {EventSpec(126, 2, "A-0001"),
         "select * from precios_articulo where lipr_cod = 2 and arti_cod = 'A-0001'"},
        {EventSpec(126, 3, "A-0002", "D"),
         "select * from precios_articulo where lipr_cod = 3 and arti_cod = 'A-0002'"},
        {EventSpec(1125, 1), "select * from precios_futuros where prfu_id = 1"},
        {EventSpec(1125, 2, std::nullopt, "I"), "select * from precios_futuros where prfu_id = 2"},
        {EventSpec(1126, 1, "A-0001"),
         "select * from precios_futuros_articulos where prfu_id = 1 and arti_cod = 'A-0001'"},
        {EventSpec(1126, 1, "A-0002"),
         "select * from precios_futuros_articulos where prfu_id = 1 and arti_cod = 'A-0002'"},
        {EventSpec(229, 1), "select * from descuentos_precios where dctp_id = 1 order by lipr_cod"},
        {EventSpec(2291, 1, "A-0001"),
         "select * from descuentos_precios_det where dctp_id = 1 and arti_cod = 'A-0001'"},
        {EventSpec(2291, 2, "A-0002", "A"),
         "select * from descuentos_precios_det where dctp_id = 2 and arti_cod = 'A-0002'"},
    };
}

const std::string kOriginData =
    fullArticle("A-0001", "CUADERNO COSIDO 100 HOJAS", 1) + ";" + fullArticle("A-0002", "LAPICERO NEGRO", 2) +
    ";INSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO, PRAR_MARGEN, PRAR_AUTO) VALUES (1, "
    "'A-0001', "
    "1250.5, 12.25, 'S');"
    "INSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO, PRAR_MARGEN, PRAR_AUTO) VALUES (2, "
    "'A-0001', "
    "1300, 10, 'N');"
    "INSERT INTO PRECIOS_FUTUROS VALUES (1, 'LISTA ESCOLAR 2025', '2025-01-20', 5.5, 1, 'N', 'DEMO');"
    "INSERT INTO PRECIOS_FUTUROS VALUES (2, 'AJUSTE PAPEL FEBRERO', '2025-02-01', 3.25, 2, 'N', 'DEMO');"
    "INSERT INTO PRECIOS_FUTUROS_ARTICULOS VALUES (1, 'A-0001', 3700.1235, NULL, 5.71, 100.5);"
    "INSERT INTO PRECIOS_FUTUROS_ARTICULOS VALUES (1, 'A-0002', 1400, 1350, 3.7, 50);"
    "INSERT INTO DESCUENTOS_PRECIOS VALUES (1, 'TEMPORADA ESCOLAR', 10, '2025-01-15', '2025-02-28', 1, 'S');"
    "INSERT INTO DESCUENTOS_PRECIOS VALUES (1, 'TEMPORADA ESCOLAR', 12, '2025-01-15', '2025-02-28', 2, 'S');"
    "INSERT INTO DESCUENTOS_PRECIOS_DET VALUES (1, 'A-0001', 15, 2, 'Cuadernos')";

// What every destination holds before the first run: rows that two events delete.
const std::string kDestinationData =
    "INSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO) VALUES (3, 'A-0002', 500);"
    "INSERT INTO DESCUENTOS_PRECIOS_DET VALUES (2, 'A-0002', 5, 1, 'Lapiceros')";

class ServerGoesAwayTest : public FaultTest {
protected:
    // Origin, then the measure 003 (straight) and 002 (through the relay when destinationCut), each given the
    // whole workload. Connects through the relay when the origin is the one to go away.
    void prepare(bool destinationCut) {
        makeServerOrigin().run(kOriginData);
        control_ = &addServerDestination("003", "Sucursal Sur");
        target_ = &addServerDestination("002", "Sucursal Norte", {}, destinationCut ? &proxy_ : nullptr);
        control_->run(kDestinationData);
        target_->run(kDestinationData);
        work_ = workload();
        std::string script;
        int id = 0;
        for (const Work& w : work_) {
            script += eventInsert(EventSpec(w.event).to("003"), ++id) + ";";
            script += eventInsert(w.event, ++id) + ";";
            events_.push_back(id);
            before_.push_back(target_->rows(w.rowsQuery));
        }
        origin().run(script);
        connectThrough(destinationCut ? nullptr : &proxy_);
    }

    // "stamped" or "pending" for every event of 002, in workload order.
    std::vector<std::string> states() {
        return origin().rows("select case when rpev_fecrep is null then 'pending' else 'stamped' end from "
                             "replica_eventos where rpev_compania = '002' order by rpev_id");
    }

    // Cuts the relay when 002's event number `n` (from 1) is about to be applied.
    void cutAtTargetEvent(int n) {
        view_.onEventStarted = [this, n](const DestinationSummary& d) {
            if (d.code == "002" && ++targetEvents_ == n)
                proxy_.cut();
        };
    }
    // Cuts the relay when a statement of 002's attachment that `matches` is executed.
    void cutAtTargetStatement(std::function<bool(const std::string&, const std::vector<Value>&)> matches) {
        trace_ = [this, matches](const Connection& c, const std::string& sql,
                                 const std::vector<Value>& params) {
            if (c.name() == "DBCia" &&
                c.parameters().value("Database").find("/datos/002/") != std::string::npos &&
                matches(sql, params))
                proxy_.cut();
        };
    }
    // 002 was given up for the run with its link lost, the line that says so is the last of the error
    // journal, and nothing was noted on its events or shown.
    void expectTargetGivenUp() {
        ASSERT_EQ(view_.givenUp.size(), 1u);
        EXPECT_EQ(view_.givenUp.front().code, "002");
        EXPECT_EQ(view_.givenUp.front().link, DestinationLink::Lost);
        ASSERT_FALSE(install_.errorEntries().empty());
        const std::string line = install_.errorEntries().back();
        EXPECT_EQ(
            line.rfind(ansi("Se perdió la conexión con la BD ") + proxy_.through(target_->directory()), 0),
            0u)
            << line;
        EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_error is not null"), "0");
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_TRUE(view_.timerOn()) << "the run completed";
    }

    // After an abandoned run: the first `stamped` events of 002 are stamped with their rows as the measure
    // holds them; the others are pending with their rows untouched, except those from `stamped` up to
    // `committed`, whose rows arrived before their stamp was lost.
    void expectCutAfter(std::size_t stamped, std::size_t committed = 0) {
        const std::vector<std::string> now = states();
        ASSERT_EQ(now.size(), work_.size());
        for (std::size_t i = 0; i < work_.size(); ++i) {
            const std::string what =
                "event " + std::to_string(i + 1) + " (" + std::to_string(work_[i].event.type) + ")";
            if (i < stamped || i < committed) {
                EXPECT_EQ(now[i], i < stamped ? "stamped" : "pending") << what;
                EXPECT_EQ(target_->rows(work_[i].rowsQuery), control_->rows(work_[i].rowsQuery)) << what;
            } else {
                EXPECT_EQ(now[i], "pending") << what;
                EXPECT_EQ(target_->rows(work_[i].rowsQuery), before_[i]) << what << ": nothing half-written";
            }
        }
    }

    // The server is back: the next run sends the rest, and 002 ends up as the measure.
    void expectNextRunFinishes() {
        proxy_.restore();
        dialogs_.clearCalls();
        ASSERT_EQ(run(), RunOutcome::Completed);
        EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_fecrep is null"), "0");
        EXPECT_EQ(priceData(*target_), priceData(*control_));
        EXPECT_EQ(target_->scalar("select count(*) from descuentos_precios"), "1")
            << "both origin rows of the discount land on one destination row, once";
    }

    TcpProxy proxy_;
    TestDatabase* control_ = nullptr;
    TestDatabase* target_ = nullptr;
    std::vector<Work> work_;
    std::vector<int> events_;
    std::vector<std::vector<std::string>> before_;
    int targetEvents_ = 0;
};

// The link goes while the second group (events 3 to 7) is taken up: that group stays wholly pending.
TEST_F(ServerGoesAwayTest, DestinationGoesAwayBetweenEvents) {
    prepare(true);
    cutAtTargetEvent(5);
    ASSERT_EQ(run(), RunOutcome::Completed);
    expectCutAfter(2);
    expectTargetGivenUp();

    view_.onEventStarted = nullptr;
    expectNextRunFinishes();
}

// The destination goes away while the writes of the future price list 2 and the rest of its group are sent:
// they are rolled back with their transaction and the events stay pending, with nothing noted on them: the
// link, not the rows, failed.
TEST_F(ServerGoesAwayTest, DestinationGoesAwayWhileARowIsWritten) {
    prepare(true);
    cutAtTargetStatement([](const std::string& sql, const std::vector<Value>&) {
        return sql.find("insert into PRECIOS_FUTUROS\r\n") != std::string::npos;
    });
    ASSERT_EQ(run(), RunOutcome::Completed);
    expectCutAfter(2);
    expectTargetGivenUp();

    trace_ = nullptr;
    expectNextRunFinishes();
}

// The rows of an event are written in one transaction of the destination: cut after the first of two
// discount rows, the event stays pending with none of them kept, and the next run writes it whole.
TEST_F(ServerGoesAwayTest, DiscountCutBetweenItsRowsIsCompletedByTheNextRun) {
    prepare(true);
    cutAtTargetStatement([](const std::string& sql, const std::vector<Value>&) {
        return sql.rfind("update DESCUENTOS_PRECIOS ", 0) == 0;
    });
    ASSERT_EQ(run(), RunOutcome::Completed);
    const std::vector<std::string> now = states();
    EXPECT_EQ(std::count(now.begin(), now.end(), "stamped"), 9);
    EXPECT_EQ(now[9], "pending");
    EXPECT_EQ(target_->scalar("select count(*) from descuentos_precios"), "0");
    expectTargetGivenUp();

    trace_ = nullptr;
    expectNextRunFinishes();
}

TEST_F(ServerGoesAwayTest, OriginGoesAwayBetweenEvents) {
    prepare(false);
    cutAtTargetEvent(8);
    const std::string message = failingRun();
    EXPECT_EQ(
        message.rfind(ansi("Se perdió la conexión con la base de datos origen; el envío se abandonó."), 0),
        0u)
        << message;
    expectCutAfter(7);
    EXPECT_TRUE(view_.panelShown());
    EXPECT_FALSE(view_.timerOn());

    // The same window sends again once the server is back, without connecting anew.
    view_.onEventStarted = nullptr;
    expectNextRunFinishes();
}

// The origin goes away when the second group (the article prices and the future price lists) has reached
// the destination and its stamps are being written: the events stay pending with their rows sent, and the
// next run sends them again, to the same effect.
TEST_F(ServerGoesAwayTest, OriginGoesAwayBeforeAStamp) {
    prepare(false);
    trace_ = [&](const Connection& c, const std::string& sql, const std::vector<Value>&) {
        if (c.name() == "DBEnvio" && sql.rfind("UPDATE REPLICA_EVENTOS SET RPEV_FECREP", 0) == 0 &&
            sql.find(" " + std::to_string(events_[3]) + ",") != std::string::npos)
            proxy_.cut();
    };
    const std::string message = failingRun();
    EXPECT_EQ(message.rfind(ansi("Se perdió la conexión con la base de datos origen"), 0), 0u) << message;
    expectCutAfter(2, 7);

    trace_ = nullptr;
    expectNextRunFinishes();
}

} // namespace
