// The metrics text of a run, without databases: what a destination that did not succeed keeps of the file
// it replaces.

#include "unattended/RunMetrics.h"

#include <gtest/gtest.h>

using namespace envio;

namespace {

RunSummary::Destination destination(const std::string& code, bool connected, int read, int applied) {
    RunSummary::Destination d;
    d.sent.code = code;
    d.sent.name = "Sucursal " + code;
    d.sent.connected = connected;
    d.sent.read = read;
    d.sent.applied = applied;
    d.sent.failed = read - applied;
    d.pending = read - applied;
    return d;
}

TEST(RunMetrics, ADestinationThatDidNotSucceedKeepsItsLastSuccessFromTheFileReplaced) {
    RunSummary run;
    run.outcome = "completed";
    run.started = QDateTime::fromSecsSinceEpoch(1800000000);
    run.finished = run.started.addSecs(3);
    run.destinations = {destination("002", true, 2, 2), destination("003", false, 1, 0),
                        destination("004", true, 2, 1)};
    const std::string previous =
        "envio_precios_destination_last_success_timestamp_seconds{destination=\"003\",name=\"Sucursal "
        "003\"} 1799990000.000\n";

    const std::string text = runMetricsText(run, previous);

    EXPECT_NE(text.find("envio_precios_destination_last_success_timestamp_seconds{destination=\"002\",name="
                        "\"Sucursal 002\"} 1800000003.000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("envio_precios_destination_last_success_timestamp_seconds{destination=\"003\",name="
                        "\"Sucursal 003\"} 1799990000.000\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("envio_precios_destination_last_success_timestamp_seconds{destination=\"004\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("envio_precios_run_duration_seconds 3.000\n"), std::string::npos) << text;
}

} // namespace
