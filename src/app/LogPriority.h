#pragma once

#include <string>
#include <string_view>

namespace envio {

// How much a line the runner writes matters, as the systemd journal ranks it: a failure, a problem that the
// run went on past (a refused event, a destination that could not be reached), or progress.
enum class LogPriority { Failure = 3, Warning = 4, Progress = 6 };

// Whether the descriptor is the stream systemd connected to the journal: JOURNAL_STREAM names that stream's
// device and inode ("DEVICE:INODE"), and the descriptor must still be that very stream (a program started
// from the service may have redirected it).
bool isJournalStream(int fd);

// The text with the journal's priority prefix ("<3>", "<4>", "<6>") before every line of it.
std::string withPriority(LogPriority priority, std::string_view text);

// Writes the text to standard error in one go, ending with a line end, every line of it prefixed with its
// priority when standard error is the journal. Lines stay whole however many threads log.
void logLine(LogPriority priority, std::string_view text);

} // namespace envio
