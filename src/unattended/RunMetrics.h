#pragma once

#include "unattended/RunSummary.h"

#include <string>

namespace envio {

// The run's figures in the Prometheus text format, for the node exporter's textfile collector. Per
// destination company (the entries of one company counted together): the events pending after the run and
// the age of the oldest, the events applied and refused in the run, whether it could be reached, and the time
// of its last successful run (reached, and every event read applied or passed over). Then the run's
// duration, outcome, exit code and end. `previous` is the text of the file being replaced: a destination that
// did not succeed this time keeps the time of last success written there.
std::string runMetricsText(const RunSummary& summary, const std::string& previous);

// Writes the metrics to `path` through a temporary file renamed over it, so that the collector never reads
// half of them. Returns false when they could not be written.
bool writeRunMetrics(const RunSummary& summary, const std::string& path);

} // namespace envio
