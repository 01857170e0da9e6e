#include "unattended/RunMetrics.h"

#include "base/AnsiCodec.h"
#include "base/MachineNumber.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

namespace envio {

namespace {

// The families of one destination company's series, in the order they are written. The first five say what
// its events were when last read, the next four what the last run that served it did, the last when a run
// last succeeded for it.
enum Family {
    Pending,
    OldestPendingAge,
    Ignored,
    OldestIgnoredAge,
    PendingRead,
    Applied,
    Refused,
    Reachable,
    LastRun,
    LastSuccess,
    FamilyCount
};

struct FamilyText {
    const char* name;
    const char* help;
};

constexpr FamilyText kFamilies[FamilyCount] = {
    {"envio_precios_pending_events",
     "Events a send run would send to the destination, as last read (see the read timestamp)."},
    {"envio_precios_oldest_pending_event_age_seconds",
     "Age of the oldest of them (0 when none; +Inf when it has no registration date)."},
    {"envio_precios_ignored_events", "Events every send run passes over for the destination, as last read."},
    {"envio_precios_oldest_ignored_event_age_seconds",
     "Age of the oldest of them (0 when none; +Inf when it has no registration date)."},
    {"envio_precios_pending_read_timestamp_seconds",
     "When the pending and ignored events were read (Unix time); older than the run when it could not read "
     "them."},
    {"envio_precios_run_applied_events", "Events applied to the destination by the last run that served it."},
    {"envio_precios_run_refused_events", "Events the destination refused in the last run that served it."},
    {"envio_precios_destination_reachable",
     "1 when the last run that served the destination could reach it."},
    {"envio_precios_destination_last_run_timestamp_seconds",
     "End of the last run that served the destination (Unix time)."},
    {"envio_precios_destination_last_success_timestamp_seconds",
     "End of the last run that reached the destination and applied every event it read (Unix time)."},
};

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

// One destination company's series: label set and the value of each family it has a value for.
struct Company {
    std::string labels; // {destination="...",name="..."}
    std::optional<std::string> values[FamilyCount];
};

// series name and label set -> value, as the file being replaced holds them.
using Samples = std::map<std::string, std::map<std::string, std::string>>;

Samples parseSamples(const std::string& text) {
    Samples samples;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t space = line.rfind(' ');
        const std::size_t brace = line.find('{');
        if (space == std::string::npos || brace == std::string::npos || brace > space)
            continue;
        samples[line.substr(0, brace)][line.substr(brace, space - brace)] = line.substr(space + 1);
    }
    return samples;
}

std::string age(const EventTally& t, const QDateTime& read) {
    if (t.count == 0)
        return "0";
    if (t.oldestUndated())
        return "+Inf";
    return machine::number(std::max(0LL, t.oldestAgeSeconds(read).value_or(0)));
}

// This run's values of every destination company it served (its entries taken together).
std::vector<Company> companiesOf(const RunSummary& summary) {
    struct Served {
        const RunSummary::Destination* first;
        long long applied = 0;
        long long refused = 0;
        bool reached = true;
        bool succeeded = true;
    };
    std::vector<Served> served;
    for (const RunSummary::Destination& d : summary.destinations) {
        auto s = std::find_if(served.begin(), served.end(),
                              [&](const Served& e) { return e.first->sent.code == d.sent.code; });
        if (s == served.end())
            s = served.insert(served.end(), Served{&d});
        s->applied += d.sent.applied;
        s->refused += d.sent.failed;
        // A destination whose link was lost or went silent during the run counts as not reached.
        const bool reached = d.sent.connected && d.sent.link == DestinationLink::Connected;
        s->reached = s->reached && reached;
        s->succeeded = s->succeeded && reached && d.sent.failed == 0 && d.sent.applied == d.sent.read;
    }
    const std::string end = machine::seconds(summary.finished.toMSecsSinceEpoch());
    std::vector<Company> companies;
    for (const Served& s : served) {
        const RunSummary::Destination& d = *s.first;
        Company c;
        c.labels = "{destination=\"" + labelValue(fromAnsi(d.sent.code).toStdString()) + "\",name=\"" +
                   labelValue(fromAnsi(d.sent.name).toStdString()) + "\"}";
        if (d.figures) {
            c.values[Pending] = machine::number(d.figures->pending.count);
            c.values[OldestPendingAge] = age(d.figures->pending, d.figuresRead);
            c.values[Ignored] = machine::number(d.figures->ignored.count);
            c.values[OldestIgnoredAge] = age(d.figures->ignored, d.figuresRead);
            c.values[PendingRead] = machine::seconds(d.figuresRead.toMSecsSinceEpoch());
        }
        c.values[Applied] = machine::number(s.applied);
        c.values[Refused] = machine::number(s.refused);
        c.values[Reachable] = s.reached ? "1" : "0";
        c.values[LastRun] = end;
        if (s.succeeded)
            c.values[LastSuccess] = end;
        companies.push_back(std::move(c));
    }
    return companies;
}

// A value the file being replaced holds. An age read earlier has grown since: it is given as of this run's
// end, so that an alert on it does not go quiet while runs cannot read the origin.
std::optional<std::string> kept(const Samples& previous, Family family, const std::string& labels,
                                const QDateTime& end) {
    const auto series = previous.find(kFamilies[family].name);
    if (series == previous.end())
        return std::nullopt;
    const auto value = series->second.find(labels);
    if (value == series->second.end())
        return std::nullopt;
    if (family != OldestPendingAge && family != OldestIgnoredAge)
        return value->second;
    const std::optional<std::string> read = kept(previous, PendingRead, labels, end);
    const std::optional<double> seconds = machine::parse(value->second);
    const std::optional<double> readAt = read ? machine::parse(*read) : std::nullopt;
    if (!seconds || !readAt || !std::isfinite(*seconds) || *seconds == 0)
        return value->second; // none pending, or older than any date ("+Inf")
    return machine::number(static_cast<long long>(*seconds) +
                           std::max(0LL, end.toSecsSinceEpoch() - static_cast<long long>(*readAt)));
}

void family(std::ostringstream& out, const char* name, const char* help) {
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n";
}

} // namespace

std::string runMetricsText(const RunSummary& summary, const std::string& previousText) {
    const Samples previous = parseSamples(previousText);
    std::vector<Company> companies = companiesOf(summary);
    const auto served = static_cast<long long>(companies.size());
    // A run that did not complete may not have met every destination: those it did not meet keep their
    // series, and what it did not learn of the others stays as last known.
    if (summary.outcome != "completed") {
        for (int f = 0; f < FamilyCount; ++f) {
            const auto series = previous.find(kFamilies[f].name);
            if (series == previous.end())
                continue;
            for (const auto& sample : series->second) {
                const std::string& labels = sample.first;
                const bool known = std::any_of(companies.begin(), companies.end(),
                                               [&](const Company& c) { return c.labels == labels; });
                if (!known)
                    companies.push_back(Company{labels, {}});
            }
        }
    }
    for (Company& c : companies)
        for (int f = 0; f < FamilyCount; ++f)
            if (!c.values[f])
                c.values[f] = kept(previous, static_cast<Family>(f), c.labels, summary.finished);

    std::ostringstream out;
    for (int f = 0; f < FamilyCount; ++f) {
        family(out, kFamilies[f].name, kFamilies[f].help);
        for (const Company& c : companies)
            if (c.values[f])
                out << kFamilies[f].name << c.labels << ' ' << *c.values[f] << '\n';
    }
    family(out, "envio_precios_run_duration_seconds", "How long the run took.");
    out << "envio_precios_run_duration_seconds "
        << machine::seconds(summary.started.msecsTo(summary.finished)) << '\n';
    family(out, "envio_precios_run_outcome", "1 for the way the run ended.");
    for (const char* outcome : {"completed", "refused", "busy", "stopped", "failed"})
        out << "envio_precios_run_outcome{outcome=\"" << outcome << "\"} "
            << (summary.outcome == outcome ? 1 : 0) << '\n';
    family(out, "envio_precios_run_served_destinations",
           "Destination companies the run served (0 when it ended before the first).");
    out << "envio_precios_run_served_destinations " << machine::number(served) << '\n';
    family(out, "envio_precios_run_exit_code", "The runner's exit code.");
    out << "envio_precios_run_exit_code " << machine::number(static_cast<long long>(summary.exitCode))
        << '\n';
    family(out, "envio_precios_run_end_timestamp_seconds", "When the run ended (Unix time).");
    out << "envio_precios_run_end_timestamp_seconds "
        << machine::seconds(summary.finished.toMSecsSinceEpoch()) << '\n';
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
