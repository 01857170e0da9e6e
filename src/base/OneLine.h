#pragma once

#include <string>

namespace envio {

// A text (a server's message, say) on one line, as a report's line or a table's cell needs it: its line ends
// become blanks, runs of blanks one blank, and blanks at either end are dropped. Bytes are kept as they are.
std::string oneLine(std::string text);

} // namespace envio
