#pragma once

#include "replication/RunObserver.h"

#include <QString>
#include <vector>

namespace envio {

// What the operator reads of a finished run, destination by destination: "002 Sucursal Norte: 12
// aplicados, 1 rechazado"; one that could not be reached says "sin conexión", one whose server went silent
// "sin respuesta", one whose link was lost in the middle "conexión perdida".
QString destinationReport(const DestinationSummary& destination);
// What follows the name of a destination entry the list's editor has not saved.
inline QString unsavedMark() {
    return QStringLiteral(" (sin grabar)");
}
// Its two halves: "002 Sucursal Norte" and "12 aplicados, 1 rechazado". An entry of the list that was not
// saved says so after its name: "009 Sucursal Sur (sin grabar)".
QString destinationTitle(const DestinationSummary& destination);
QString destinationOutcome(const DestinationSummary& destination);
// The destinations in the order of the list.
std::vector<DestinationSummary> inListOrder(std::vector<DestinationSummary> destinations);
// Every destination's report in the order of the list, on one line.
QString runReportLine(const std::vector<DestinationSummary>& destinations);
// The same, one destination a line, with why a destination was given up.
QString runReportText(const std::vector<DestinationSummary>& destinations);

} // namespace envio
