#pragma once

#include "unattended/RunSummary.h"

#include <string>

namespace envio {

// The run's figures in the Prometheus text format, for the node exporter's textfile collector, every number
// written the same whatever the locale. Per destination company (the entries of one company counted
// together): the events pending and the events ignored (passed over by every run) with the age of the oldest
// of each and when they were read; what the last run that served it applied and had refused, whether it
// reached it and when; and the time of its last successful run (reached, every event read applied). Then what
// this run did: its duration, outcome, the destinations it served, exit code and end.
//
// `previous` is the text of the file being replaced. What this run could not learn stays as last known
// there (ages grown by the time since they were read): a destination keeps its time of last success, and a
// run that did not complete (busy, refused, failed, stopped) keeps the series of the destinations it did
// not serve, so that alerts on them do not go quiet. A completed run drops the destinations it did not meet.
std::string runMetricsText(const RunSummary& summary, const std::string& previous);

// Writes the metrics to `path` through a temporary file renamed over it, so that the collector never reads
// half of them. Returns false when they could not be written.
bool writeRunMetrics(const RunSummary& summary, const std::string& path);

} // namespace envio
