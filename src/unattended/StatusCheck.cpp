/*
 * Runs the `--status` check. It connects to the origin and reads, per destination company, the
 * pending and ignored figures, the latest error note and the last stamp. From the oldest pending
 * age it judges a monitoring level, then prints a table or JSON. `runStatus` drives the sequence:
 * checks the arguments, resolves the password, connects with the network wait, then calls
 * `readStatus`, `judgeStatus` and a printer. Any failure empties the list and leaves the level
 * unknown, so only the error is shown. `ageRank` orders destinations for both the judgement and
 * the table's first line, ranking an undated oldest event above every dated one.
 */
#include "unattended/StatusCheck.h"

#include "app/FailureTranslation.h"
#include "app/PasswordFile.h"
#include "app/RunSettings.h"
#include "app/StartArguments.h"
#include "base/AnsiCodec.h"
#include "base/OneLine.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/ParameterList.h"
#include "db/Query.h"
#include "db/SqlLiteral.h"
#include "replication/EventTypes.h"
#include "replication/OperatorTexts.h"
#include "unattended/RunSummary.h"
#include "unattended/RunnerCommandLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>
#include <optional>

namespace envio {

namespace {

// The note of the most recent unstamped event that carries one, and the moment of the last stamp.
void readNoteAndStamp(Query& query, DestinationStatus& d) {
    // The query object is shared with `readStatus`, so the previous SQL must be cleared before
    // each new statement.
    query.clear();
    // `first 1` with `order by rpev_id desc` picks the highest id among the unstamped events that
    // carry a note.
    query.add(
        "select first 1 rpev_error from replica_eventos where rpev_error is not null and rpev_fecrep is "
        "null and rpev_compania = " +
        sqlTextLiteral(d.code) + " order by rpev_id desc");
    query.open();
    if (!query.isEmpty())
        d.lastError = query.field(0).AsString();
    query.close();
    query.clear();
    // Ordering by date then time, both descending, puts the latest stamp first.
    query.add(
        "select first 1 rpev_fecrep, rpev_horarep from replica_eventos where rpev_fecrep is not null and "
        "rpev_compania = " +
        sqlTextLiteral(d.code) + " order by rpev_fecrep desc, rpev_horarep desc");
    query.open();
    // `eventMoment` joins the separate date and time columns into one moment.
    if (!query.isEmpty())
        d.lastStamp = eventMoment(query.field(0).AsVariant(), query.field(1).AsVariant());
    query.close();
}

QString levelWord(StatusExit level) {
    switch (level) {
    case StatusOk:
        return QStringLiteral("OK");
    case StatusWarning:
        return QStringLiteral("AVISO");
    case StatusCritical:
        return QStringLiteral("CR\u00cdTICO");
    case StatusUnknown:
        break;
    }
    // StatusUnknown, and any value outside the enumerators, reads DESCONOCIDO.
    return QStringLiteral("DESCONOCIDO");
}

const char* levelKey(StatusExit level) {
    switch (level) {
    case StatusOk:
        return "ok";
    case StatusWarning:
        return "warning";
    case StatusCritical:
        return "critical";
    case StatusUnknown:
        break;
    }
    // Fixed English keys for programs, beside the Spanish words shown to people.
    return "unknown";
}

QString ageText(const EventTally& t, const QDateTime& read) {
    if (t.count == 0)
        return QStringLiteral("-");
    if (t.oldestUndated())
        return QStringLiteral("sin fecha");
    // Whole minutes, truncated: an age of 150 s shows "2 min". An age below zero, from a date
    // after the read, counts as 0.
    return QString::number(std::max(0LL, t.oldestAgeSeconds(read).value_or(0)) / 60) + QStringLiteral(" min");
}

// How a destination's oldest pending event ranks against another's: an undated one is the oldest.
long long ageRank(const DestinationStatus& d) {
    // -1 for unknown figures or none pending, so such a destination never becomes the oldest and
    // never raises the level.
    if (!d.figures || d.figures->pending.count == 0)
        return -1;
    return d.figures->pending.oldestUndated()
               ? std::numeric_limits<long long>::max()
               : std::max(0LL, d.figures->pending.oldestAgeSeconds(d.read).value_or(0));
}

QString stampText(const QDateTime& stamp) {
    // An invalid stamp means never stamped and shows "-".
    return stamp.isValid() ? stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-");
}

// The first line says it all, as monitoring shows it; the table follows.
void printTable(std::ostream& out, const std::vector<DestinationStatus>& destinations, StatusExit level,
                const StatusOptions& options) {
    long long pending = 0;
    long long ignored = 0;
    const DestinationStatus* oldest = nullptr;
    for (const DestinationStatus& d : destinations) {
        // Destinations with unknown figures add nothing to the totals.
        pending += d.figures ? d.figures->pending.count : 0;
        ignored += d.figures ? d.figures->ignored.count : 0;
        // The strict comparison keeps the first destination among equal ages.
        if (ageRank(d) >= 0 && (!oldest || ageRank(d) > ageRank(*oldest)))
            oldest = &d;
    }
    QString head =
        levelWord(level) + QStringLiteral(": ") + QString::number(destinations.size()) +
        (destinations.size() == 1 ? QStringLiteral(" compa\u00f1\u00eda destino, ")
                                  : QStringLiteral(" compa\u00f1\u00edas destino, ")) +
        QString::number(pending) +
        (pending == 1 ? QStringLiteral(" evento pendiente") : QStringLiteral(" eventos pendientes"));
    if (ignored > 0)
        head += (ignored == 1
                     ? QStringLiteral(" y 1 ignorado (ning\u00fan env\u00edo lo manda)")
                     : QStringLiteral(" y %1 ignorados (ning\u00fan env\u00edo los manda)").arg(ignored));
    if (oldest)
        head += QStringLiteral("; el m\u00e1s antiguo, de ") + fromAnsi(oldest->code) +
                QStringLiteral(", tiene ") + ageText(oldest->figures->pending, oldest->read);
    head += QStringLiteral(" (aviso desde %1 min, cr\u00edtico desde %2 min)")
                .arg(options.warnAgeMinutes)
                .arg(options.critAgeMinutes);
    out << head.toStdString() << '\n';

    std::vector<QStringList> rows{{QStringLiteral("DESTINO"), QStringLiteral("NOMBRE"),
                                   QStringLiteral("PENDIENTES"), QStringLiteral("M\u00c1S ANTIGUO"),
                                   QStringLiteral("IGNORADOS"), QStringLiteral("IGNORADO M\u00c1S ANTIGUO"),
                                   QStringLiteral("\u00daLTIMO SELLADO"),
                                   QStringLiteral("\u00daLTIMA NOTA DE ERROR")}};
    for (const DestinationStatus& d : destinations) {
        // "?" marks figures that could not be read, as distinct from 0 or "-".
        const QString unknown = QStringLiteral("?");
        rows.push_back({fromAnsi(d.code), fromAnsi(d.name),
                        d.figures ? QString::number(d.figures->pending.count) : unknown,
                        d.figures ? ageText(d.figures->pending, d.read) : unknown,
                        d.figures ? QString::number(d.figures->ignored.count) : unknown,
                        d.figures ? ageText(d.figures->ignored, d.read) : unknown, stampText(d.lastStamp),
                        fromAnsi(oneLine(d.lastError))});
    }
    // Widths cover the header row too, so a short column still fits its title.
    std::vector<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[static_cast<std::size_t>(i)] =
                std::max(widths[static_cast<std::size_t>(i)], row[i].size());
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line +=
                i + 1 < row.size() ? row[i].leftJustified(widths[static_cast<std::size_t>(i)] + 2) : row[i];
        out << line.trimmed().toStdString() << '\n';
    }
}

void printJson(std::ostream& out, const std::vector<DestinationStatus>& destinations, StatusExit level,
               const std::string& error) {
    QJsonArray list;
    for (const DestinationStatus& d : destinations) {
        QJsonObject o;
        o["code"] = fromAnsi(d.code);
        o["name"] = fromAnsi(d.name);
        putFigures(o, d.figures, d.read);
        // Empty text becomes null, like the summary's lastError.
        o["lastError"] = d.lastError.empty() ? QJsonValue() : QJsonValue(fromAnsi(d.lastError));
        o["lastStamp"] = d.lastStamp.isValid() ? QJsonValue(d.lastStamp.toString(Qt::ISODate)) : QJsonValue();
        list.append(o);
    }
    QJsonObject root;
    root["status"] = QString::fromLatin1(levelKey(level));
    // The exit code is the level's number, so the JSON and the process agree.
    root["exitCode"] = static_cast<int>(level);
    // The error is already UTF-8, having been built from `QString`, unlike the code-page fields
    // decoded with `fromAnsi`.
    root["error"] = error.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(error));
    root["destinations"] = list;
    out << QJsonDocument(root).toJson().toStdString();
}

} // namespace

std::vector<DestinationStatus> readStatus(Connection& origin, bool noRetry) {
    std::vector<DestinationStatus> destinations;
    Query query("QEstado", origin);
    // The destination list may name a company several times; it is kept once, under the name of
    // its first row.
    query.add("select rppr_cod, rppr_nombre from replica_precios");
    query.open();
    for (; !query.eof(); query.next()) {
        const std::string code = query.field(0).AsString();
        if (std::none_of(destinations.begin(), destinations.end(),
                         [&](const DestinationStatus& d) { return d.code == code; }))
            destinations.push_back({code, query.field(1).AsString(), {}, {}, {}, {}});
    }
    // Closed before the same query is reused for each destination's note and stamp.
    query.close();
    for (DestinationStatus& d : destinations) {
        // A failure here is not caught. It propagates to `runStatus`, which makes the whole check
        // UNKNOWN, unlike `RunSummary::readPending`, which leaves one destination unknown.
        d.figures = readPendingFigures(origin, d.code, noRetry);
        d.read = QDateTime::currentDateTime();
        readNoteAndStamp(query, d);
    }
    return destinations;
}

StatusExit judgeStatus(const std::vector<DestinationStatus>& destinations, int warnAgeMinutes,
                       int critAgeMinutes) {
    StatusExit level = StatusOk;
    for (const DestinationStatus& d : destinations) {
        // A single destination with unknown figures makes the whole result UNKNOWN, returned at
        // once. An empty list yields OK.
        if (!d.figures)
            return StatusUnknown;
        if (d.figures->pending.count == 0)
            continue;
        // In seconds; an undated oldest event ranks at the maximum and so is always critical.
        const long long age = ageRank(d);
        // With 15 and 60 minutes, an oldest age of 1200 s reaches 900 s and warns, while 3600 s is
        // critical. The level never falls: a warning replaces only OK.
        if (age >= critAgeMinutes * 60LL)
            level = StatusCritical;
        else if (age >= warnAgeMinutes * 60LL && level == StatusOk)
            level = StatusWarning;
    }
    return level;
}

int runStatus(const std::vector<std::string>& args, std::ostream& out, const StatusOptions& options) {
    std::vector<DestinationStatus> destinations;
    // Stays UNKNOWN unless `judgeStatus` runs, so any failure below exits with 3.
    StatusExit level = StatusUnknown;
    std::string error;
    if (args.size() < 4 || args.size() > 5 || args[3].empty()) {
        error = "--status necesita SERVIDOR USUARIO CLAVE COMPA\u00d1\u00cdA_ORIGEN [1]";
    } else {
        std::optional<StartArguments> arguments;
        try {
            // `runnerArguments` raises `Error` when the password file cannot supply the password.
            arguments = runnerArguments(args, options.passwordFile);
        } catch (const Error& e) {
            // The check's own words (a password file it cannot read), not the server's: shown as they are.
            error = e.what();
        }
        if (arguments) {
            try {
                Connection origin("DBEnvio", storedOriginParameters());
                origin.setParameter("Database", companyLocation(arguments->server, arguments->company));
                origin.setParameter("User_Name", arguments->user);
                origin.setParameter("password", arguments->password);
                // A silent server is given up as a run gives it up, and the check says so in time.
                origin.setParameter(
                    "NetworkWait",
                    std::to_string(options.networkWait > 0 ? options.networkWait : networkWaitSeconds()));
                origin.connect();
                destinations = readStatus(origin, arguments->noRetry);
                level = judgeStatus(destinations, options.warnAgeMinutes, options.critAgeMinutes);
            } catch (const LinkSilent& e) {
                // Drops destinations already read, so the output carries only the error.
                destinations.clear();
                error = "no se pudieron leer los eventos pendientes: " +
                        fromAnsi(silenceText(e.host(), e.seconds())).toStdString();
            } catch (const std::exception& e) {
                destinations.clear();
                error = translateFailure(e.what()).toStdString();
            }
        }
    }
    // JSON is always printed, error or not. Text shows either the error after the level word or
    // the table.
    if (options.json)
        printJson(out, destinations, level, error);
    else if (!error.empty())
        out << levelWord(level).toStdString() << ": " << error << '\n';
    else
        printTable(out, destinations, level, options);
    // The level is the process exit code.
    return level;
}

} // namespace envio
