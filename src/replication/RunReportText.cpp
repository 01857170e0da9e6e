/*
 * Turns destination summaries into the text the operator reads. inListOrder sorts them by
 * position, destinationTitle and destinationOutcome make the two halves, and destinationReport
 * joins them. runReportLine puts every destination on one line, while runReportText puts one per
 * line with the reason a destination was given up.
 */
#include "replication/RunReportText.h"

#include "base/AnsiCodec.h"

#include <QStringList>
#include <algorithm>

namespace envio {

namespace {

// Example: counted(1, ...) gives "1 aplicado", while counted(0, ...) and counted(12, ...) take the
// plural.
QString counted(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

std::vector<DestinationSummary> inListOrder(std::vector<DestinationSummary> destinations) {
    // The sort is stable, so entries with the same position keep the order they came in.
    std::stable_sort(
        destinations.begin(), destinations.end(),
        [](const DestinationSummary& a, const DestinationSummary& b) { return a.position < b.position; });
    return destinations;
}

QString destinationTitle(const DestinationSummary& d) {
    QString text = fromAnsi(d.code);
    if (!d.name.empty())
        text += QLatin1Char(' ') + fromAnsi(d.name);
    return d.unsaved ? text + unsavedMark() : text;
}

QString destinationOutcome(const DestinationSummary& d) {
    QString text;
    switch (d.link) {
    case DestinationLink::Unreachable:
        // An unreachable destination never shows counts.
        return QStringLiteral("sin conexión");
    case DestinationLink::Silent:
        text = QStringLiteral("sin respuesta");
        break;
    case DestinationLink::Lost:
        text = QStringLiteral("conexión perdida");
        break;
    case DestinationLink::Connected:
        break;
    }
    // Silent or lost with nothing applied or refused shows only "sin respuesta" or "conexión
    // perdida"; otherwise, for example, "conexión perdida, 3 aplicados". A connected destination
    // always shows its applied count, "0 aplicados" included.
    if (d.link != DestinationLink::Connected && d.applied == 0 && d.failed == 0)
        return text;
    if (d.link != DestinationLink::Connected)
        text += QStringLiteral(", ");
    text += counted(d.applied, "aplicado", "aplicados");
    if (d.failed > 0)
        text += QStringLiteral(", ") + counted(d.failed, "rechazado", "rechazados");
    return text;
}

QString destinationReport(const DestinationSummary& d) {
    return destinationTitle(d) + QStringLiteral(": ") + destinationOutcome(d);
}

QString runReportLine(const std::vector<DestinationSummary>& destinations) {
    QStringList parts;
    for (const DestinationSummary& d : inListOrder(destinations))
        parts << destinationReport(d);
    return parts.join(QStringLiteral(" · "));
}

QString runReportText(const std::vector<DestinationSummary>& destinations) {
    QStringList lines;
    for (const DestinationSummary& d : inListOrder(destinations)) {
        QString line = destinationReport(d);
        // The failure text is added only for destinations given up, and only when there is one.
        if (d.link != DestinationLink::Connected && !d.lastError.empty())
            line += QStringLiteral(" (") + fromAnsi(d.lastError) + QLatin1Char(')');
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace envio
