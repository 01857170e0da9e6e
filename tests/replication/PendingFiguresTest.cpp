// "Pending" as counted for monitoring and the window is what a send run reads: over random queues, the count
// equals the events a run takes up, and what is left unstamped after it are the events counted as ignored.

#include "replication/PendingFigures.h"

#include "replication/ReplicationFixture.h"

#include <random>

using namespace envio;
using namespace envio::test;

namespace {

class PendingFiguresTest : public ReplicationTest {};

TEST_F(PendingFiguresTest, ARunSendsWhatIsCountedPendingAndLeavesWhatIsCountedIgnored) {
    makeOrigin();
    addDestination("002", "Sucursal Norte");
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int types[] = {101, 126, 1125, 1126, 229, 2291, 7};
    const std::optional<std::string> letters[] = {"I", "M", "D", "A", std::nullopt};
    std::string script;
    for (int id = 1; id <= 60; ++id) {
        // No origin rows: every copy and delete the run makes is applied at once and stamped.
        EventSpec e(types[random() % 7], 1, "A-" + std::to_string(id), letters[random() % 5]);
        if (random() % 4 == 0)
            e.failed("fallo anterior");
        if (random() % 5 == 0)
            e.to("003"); // not in the destination list
        script += eventInsert(e, id) + ";";
        if (random() % 6 == 0) // registered without a date: a run takes it up first
            script +=
                "UPDATE REPLICA_EVENTOS SET RPEV_FECREG = NULL WHERE RPEV_ID = " + std::to_string(id) + ";";
    }
    origin().run(script);
    connect();

    for (const bool noRetry : {true, false}) {
        SCOPED_TRACE(noRetry ? "no retry" : "retry");
        origin().run("UPDATE REPLICA_EVENTOS SET RPEV_FECREP = NULL, RPEV_HORAREP = NULL");
        const PendingFigures before = readPendingFigures(session_.origin(), "002", noRetry);
        view_.noRetry = noRetry;
        view_.done.clear();

        ASSERT_EQ(run(), RunOutcome::Completed);

        ASSERT_EQ(view_.done.size(), 1u);
        EXPECT_EQ(view_.done[0].read, before.pending.count);
        EXPECT_EQ(view_.done[0].applied, before.pending.count);
        const PendingFigures after = readPendingFigures(session_.origin(), "002", noRetry);
        EXPECT_EQ(after.pending.count, 0);
        EXPECT_EQ(after.ignored.count, before.ignored.count);
        EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_fecrep is null and "
                                  "rpev_compania = '002' and rpev_tipo <> 7"),
                  std::to_string(before.ignored.count));
    }
}

TEST_F(PendingFiguresTest, AnEventWithoutARegistrationDateIsTheOldest) {
    makeOrigin();
    addEvent(EventSpec(126, 3, "A-1"));
    const int undated = addEvent(EventSpec(126, 3, "A-2"));
    origin().run("UPDATE REPLICA_EVENTOS SET RPEV_FECREG = NULL WHERE RPEV_ID = " + std::to_string(undated));
    connect();

    const PendingFigures figures = readPendingFigures(session_.origin(), "002", false);

    EXPECT_EQ(figures.pending.count, 2);
    EXPECT_TRUE(figures.pending.oldestUndated());
    EXPECT_FALSE(figures.pending.oldestAgeSeconds(QDateTime::currentDateTime()));
}

} // namespace
