// The metrics text of a run, without databases: what a destination keeps of the file it replaces, and how the
// status check ranks an event without a registration date.

#include "unattended/RunMetrics.h"

#include "unattended/StatusCheck.h"

#include <gtest/gtest.h>

using namespace envio;

namespace {

// The failed count is derived as read minus applied. For example, 2 read and 1 applied gives 1
// failed.
RunSummary::Destination destination(const std::string& code, bool connected, int read, int applied) {
    RunSummary::Destination d;
    d.sent.code = code;
    d.sent.name = "Sucursal " + code;
    d.sent.connected = connected;
    d.sent.read = read;
    d.sent.applied = applied;
    d.sent.failed = read - applied;
    return d;
}

// The start of one metric line: the family, the destination and name labels, then the space before
// the value.
std::string series(const std::string& family, const std::string& code) {
    return family + "{destination=\"" + code + "\",name=\"Sucursal " + code + "\"} ";
}

TEST(RunMetrics, ADestinationThatDidNotSucceedKeepsItsLastSuccessFromTheFileReplaced) {
    RunSummary run;
    run.outcome = "completed";
    run.started = QDateTime::fromSecsSinceEpoch(1800000000);
    run.finished = run.started.addSecs(3);
    // 002 connects and applies everything, 003 never connects, and 004 connects but fails one of
    // its two events.
    run.destinations = {destination("002", true, 2, 2), destination("003", false, 1, 0),
                        destination("004", true, 2, 1)};
    const std::string lastSuccess = "envio_precios_destination_last_success_timestamp_seconds";
    // The previous file holds a last-success value for 003 only.
    const std::string previous = series(lastSuccess, "003") + "1799990000.000\n";

    const std::string text = runMetricsText(run, previous);

    // 002 succeeded, so its last success is the run's end: 1800000000 + 3.
    EXPECT_NE(text.find(series(lastSuccess, "002") + "1800000003.000\n"), std::string::npos) << text;
    EXPECT_NE(text.find(series(lastSuccess, "003") + "1799990000.000\n"), std::string::npos) << text;
    // 004 did not succeed and the previous file had nothing for it, so no series is written.
    EXPECT_EQ(text.find(series(lastSuccess, "004")), std::string::npos) << text;
    EXPECT_NE(text.find("envio_precios_run_duration_seconds 3.000\n"), std::string::npos) << text;
}

TEST(RunMetrics, ARunThatMetNoDestinationKeepsTheirLastKnownSeriesAndSaysWhatItDid) {
    RunSummary completed;
    completed.outcome = "completed";
    completed.started = QDateTime::fromSecsSinceEpoch(1800000000);
    completed.finished = completed.started.addSecs(2);
    completed.destinations = {destination("002", true, 3, 1)};
    completed.destinations[0].figures = PendingFigures{};
    completed.destinations[0].figures->pending.count = 2;
    // The oldest dated pending event is 600 seconds old at the moment the figures are read.
    completed.destinations[0].figures->pending.oldestDated = completed.finished.addSecs(-600);
    completed.destinations[0].figures->ignored.count = 1;
    completed.destinations[0].figures->ignored.undated = 1;
    completed.destinations[0].figuresRead = completed.finished;
    RunSummary busy;
    busy.outcome = "busy";
    busy.exitCode = 2;
    // The busy run starts 60 seconds after the completed one ends. Carried-over ages grow by that
    // much: 600 + 60 = 660.
    busy.started = completed.finished.addSecs(60);
    busy.finished = busy.started;

    // The completed run's text is fed in as the previous file of a busy run that reached no
    // destination.
    const std::string text = runMetricsText(busy, runMetricsText(completed, ""));

    for (const std::string& kept :
         {series("envio_precios_pending_events", "002") + "2\n",
          series("envio_precios_ignored_events", "002") + "1\n",
          // Ten minutes old when read, a minute older now; an undated one is older than anything.
          series("envio_precios_oldest_pending_event_age_seconds", "002") + "660\n",
          series("envio_precios_oldest_ignored_event_age_seconds", "002") + "+Inf\n",
          series("envio_precios_pending_read_timestamp_seconds", "002") + "1800000002.000\n",
          series("envio_precios_run_applied_events", "002") + "1\n",
          series("envio_precios_destination_last_run_timestamp_seconds", "002") + "1800000002.000\n",
          std::string("envio_precios_run_outcome{outcome=\"busy\"} 1\n"),
          std::string("envio_precios_run_served_destinations 0\n"),
          std::string("envio_precios_run_exit_code 2\n")})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
}

TEST(StatusJudge, APendingEventWithoutARegistrationDateIsCritical) {
    DestinationStatus d;
    d.figures = PendingFigures{};
    d.figures->pending.count = 1;
    d.figures->pending.undated = 1;
    d.read = QDateTime::currentDateTime();

    // One pending event with no registration date is expected to be judged critical, even though
    // its figures were read just now.
    EXPECT_EQ(judgeStatus({d}, 15, 60), StatusCritical);
}

} // namespace
