/*
 * Builds the JSON summary of an unattended run and fills in each destination's pending and ignored
 * figures read from the origin after the run. `readPending` stores, per destination, the figures
 * and the moment they were read, and `write` turns that moment into ages through `putFigures`. The
 * status check also calls `putFigures`, so both outputs share the same figure members. Code-page
 * texts are converted on the way out, and an empty text becomes null. The document is committed
 * through `QSaveFile`.
 */
#include "unattended/RunSummary.h"

#include "base/AnsiCodec.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <optional>

namespace envio {

namespace {

// An empty byte string becomes JSON null rather than "", so "no error" reads as null, as the
// header describes for lastError and error.
QJsonValue text(const std::string& bytes) {
    return bytes.empty() ? QJsonValue() : QJsonValue(fromAnsi(bytes));
}

const char* linkName(DestinationLink link) {
    switch (link) {
    case DestinationLink::Connected:
        return "connected";
    case DestinationLink::Unreachable:
        return "unreachable";
    case DestinationLink::Silent:
        return "silent";
    case DestinationLink::Lost:
        return "lost";
    }
    // Reached only for a value outside the four enumerators, which is then written as "connected".
    return "connected";
}

QJsonValue number(const std::optional<long long>& n) {
    // `QJsonValue` holds numbers as doubles, hence the cast; an absent count or age becomes null.
    return n ? QJsonValue(static_cast<double>(*n)) : QJsonValue();
}

} // namespace

void putFigures(QJsonObject& o, const std::optional<PendingFigures>& f, const QDateTime& read) {
    o["pending"] = f ? number(f->pending.count) : QJsonValue();
    o["pendingUndated"] = f ? number(f->pending.undated) : QJsonValue();
    // Ages are measured from `read`, the moment the figures were taken, not from when the summary
    // is written.
    o["oldestPendingSeconds"] = f ? number(f->pending.oldestAgeSeconds(read)) : QJsonValue();
    o["ignored"] = f ? number(f->ignored.count) : QJsonValue();
    o["oldestIgnoredSeconds"] = f ? number(f->ignored.oldestAgeSeconds(read)) : QJsonValue();
}

void RunSummary::readPending(Connection& origin, bool noRetry) {
    // With no open origin every destination keeps its figures unknown, and they are written as
    // null.
    if (!origin.isOpen())
        return;
    for (Destination& d : destinations) {
        try {
            d.figures = readPendingFigures(origin, d.sent.code, noRetry);
            // Stamped per destination, right after its own reading, so its ages are counted from
            // that moment.
            d.figuresRead = QDateTime::currentDateTime();
        } catch (const Error&) {
            // The origin could not say: the summary leaves the figures unknown rather than failing the run.
        }
    }
}

bool RunSummary::write(const std::string& path) const {
    QJsonArray list;
    for (const Destination& d : destinations) {
        QJsonObject o;
        o["code"] = fromAnsi(d.sent.code);
        o["name"] = fromAnsi(d.sent.name);
        o["location"] = fromAnsi(d.sent.location);
        o["connected"] = d.sent.connected;
        o["read"] = d.sent.read;
        o["applied"] = d.sent.applied;
        o["failed"] = d.sent.failed;
        o["link"] = QString::fromLatin1(linkName(d.sent.link));
        putFigures(o, d.figures, d.figuresRead);
        o["lastError"] = text(d.lastError);
        list.append(o);
    }
    QJsonObject root;
    root["outcome"] = QString::fromStdString(outcome);
    root["exitCode"] = exitCode;
    root["started"] = started.toString(Qt::ISODate);
    root["finished"] = finished.toString(Qt::ISODate);
    root["error"] = text(error);
    root["destinations"] = list;

    // `QSaveFile` writes to a temporary file and replaces `path` only on `commit`, which returns
    // false if writing failed; the previous file then stays in place.
    QSaveFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson());
    return file.commit();
}

} // namespace envio
