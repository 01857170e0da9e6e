#include "unattended/RunMetrics.h"

#include "base/AnsiCodec.h"

#include <QFile>
#include <QSaveFile>
#include <array>
#include <cstdio>
#include <optional>
#include <sstream>

namespace envio {

namespace {

const char* const LastSuccess = "envio_precios_destination_last_success_timestamp_seconds";

// A label value: backslash, double quote and line end escaped.
std::string labelValue(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

std::string seconds(long long milliseconds) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.3f", static_cast<double>(milliseconds) / 1000.0);
    return text.data();
}

// One destination company, its entries taken together.
struct Company {
    std::string labels; // {destination="...",name="..."}
    std::string code;
    std::optional<long long> pending;
    std::optional<long long> oldestPendingSeconds;
    long long applied = 0;
    long long refused = 0;
    bool reachable = true;
    bool succeeded = true;
};

std::vector<Company> companiesOf(const RunSummary& summary) {
    std::vector<Company> companies;
    for (const RunSummary::Destination& d : summary.destinations) {
        Company* company = nullptr;
        for (Company& c : companies)
            if (c.code == d.sent.code)
                company = &c;
        if (!company) {
            Company c;
            c.code = d.sent.code;
            c.labels = "{destination=\"" + labelValue(fromAnsi(d.sent.code).toStdString()) + "\",name=\"" +
                       labelValue(fromAnsi(d.sent.name).toStdString()) + "\"}";
            c.pending = d.pending;
            c.oldestPendingSeconds = d.oldestPendingSeconds;
            companies.push_back(std::move(c));
            company = &companies.back();
        }
        company->applied += d.sent.applied;
        company->refused += d.sent.failed;
        // A destination whose link was lost or went silent during the run counts as not reached.
        const bool reached = d.sent.connected && d.sent.link == DestinationLink::Connected;
        company->reachable = company->reachable && reached;
        company->succeeded =
            company->succeeded && reached && d.sent.failed == 0 && d.sent.applied == d.sent.read;
    }
    return companies;
}

// The time of last success the previous file gave the series with these labels.
std::optional<std::string> previousSuccess(const std::string& previous, const std::string& labels) {
    const std::string start = std::string(LastSuccess) + labels + " ";
    std::istringstream lines(previous);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0 && line.size() > start.size())
            return line.substr(start.size());
    return std::nullopt;
}

void family(std::ostringstream& out, const char* name, const char* help) {
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n";
}

} // namespace

std::string runMetricsText(const RunSummary& summary, const std::string& previous) {
    const std::vector<Company> companies = companiesOf(summary);
    std::ostringstream out;
    family(out, "envio_precios_pending_events", "Events still pending for the destination after the run.");
    for (const Company& c : companies)
        if (c.pending)
            out << "envio_precios_pending_events" << c.labels << ' ' << *c.pending << '\n';
    family(out, "envio_precios_oldest_pending_event_age_seconds",
           "Age of the destination's oldest pending event after the run (0 when none is pending).");
    for (const Company& c : companies)
        if (c.pending)
            out << "envio_precios_oldest_pending_event_age_seconds" << c.labels << ' '
                << (*c.pending > 0 && c.oldestPendingSeconds ? *c.oldestPendingSeconds : 0) << '\n';
    family(out, "envio_precios_run_applied_events", "Events applied to the destination in the run.");
    for (const Company& c : companies)
        out << "envio_precios_run_applied_events" << c.labels << ' ' << c.applied << '\n';
    family(out, "envio_precios_run_refused_events", "Events the destination refused in the run.");
    for (const Company& c : companies)
        out << "envio_precios_run_refused_events" << c.labels << ' ' << c.refused << '\n';
    family(out, "envio_precios_destination_reachable", "1 when the run could connect to the destination.");
    for (const Company& c : companies)
        out << "envio_precios_destination_reachable" << c.labels << ' ' << (c.reachable ? 1 : 0) << '\n';
    family(out, LastSuccess,
           "End of the last run that reached the destination and applied every event it read (Unix time).");
    for (const Company& c : companies) {
        const std::optional<std::string> last =
            c.succeeded ? std::optional(seconds(summary.finished.toMSecsSinceEpoch()))
                        : previousSuccess(previous, c.labels);
        if (last)
            out << LastSuccess << c.labels << ' ' << *last << '\n';
    }
    family(out, "envio_precios_run_duration_seconds", "How long the run took.");
    out << "envio_precios_run_duration_seconds " << seconds(summary.started.msecsTo(summary.finished))
        << '\n';
    family(out, "envio_precios_run_outcome", "1 for the way the run ended.");
    for (const char* outcome : {"completed", "refused", "busy", "stopped", "failed"})
        out << "envio_precios_run_outcome{outcome=\"" << outcome << "\"} "
            << (summary.outcome == outcome ? 1 : 0) << '\n';
    family(out, "envio_precios_run_exit_code", "The runner's exit code.");
    out << "envio_precios_run_exit_code " << summary.exitCode << '\n';
    family(out, "envio_precios_run_end_timestamp_seconds", "When the run ended (Unix time).");
    out << "envio_precios_run_end_timestamp_seconds " << seconds(summary.finished.toMSecsSinceEpoch())
        << '\n';
    return out.str();
}

bool writeRunMetrics(const RunSummary& summary, const std::string& path) {
    const QString name = QFile::decodeName(path.c_str());
    std::string previous;
    if (QFile old(name); old.open(QIODevice::ReadOnly))
        previous = old.readAll().toStdString();
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = runMetricsText(summary, previous);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

} // namespace envio
