#include "app/LogPriority.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace envio {

bool isJournalStream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream || !*stream)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    return std::string(stream) == std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                                      std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::string withPriority(LogPriority priority, std::string_view text) {
    const std::string prefix = "<" + std::to_string(static_cast<int>(priority)) + ">";
    std::string out;
    out.reserve(text.size() + prefix.size());
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Texts of the databases end their lines with CR LF; the journal wants LF alone.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (lineStart)
            out += prefix;
        out += text[i];
        lineStart = text[i] == '\n';
    }
    if (lineStart && text.empty())
        out += prefix;
    return out;
}

void logLine(LogPriority priority, std::string_view text) {
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    std::string line = isJournalStream(fileno(stderr)) ? withPriority(priority, text) : std::string(text);
    line += '\n';
    // One write per line: stdio locks the stream for the call, so lines of several threads never mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace envio
