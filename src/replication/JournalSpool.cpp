#include "replication/JournalSpool.h"

#include "app/InstallDirectory.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace envio {

namespace {

constexpr const char* kSpoolPrefix = ".envio-diario-";

// A record of a spool: "J <path length> <line length>\n", the journal's path, then the line. A record cut
// short by a crash is dropped with what follows it.
std::string record(const JournalLine& line) {
    return "J " + std::to_string(line.path.size()) + " " + std::to_string(line.bytes.size()) + "\n" +
           line.path + line.bytes;
}

std::vector<std::pair<std::string, std::string>> parse(const std::string& spool) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t at = 0;
    while (at < spool.size()) {
        const std::size_t end = spool.find('\n', at);
        if (end == std::string::npos || spool.compare(at, 2, "J ") != 0)
            break;
        // The header alone is read: a scan of the whole rest of the spool for each record would make a
        // merge of many lines take the square of their number.
        std::size_t pathLength = 0;
        std::size_t lineLength = 0;
        const char* const header = spool.data() + at + 2;
        const char* const headerEnd = spool.data() + end;
        const auto [afterPath, pathFailure] = std::from_chars(header, headerEnd, pathLength);
        if (pathFailure != std::errc() || afterPath == headerEnd || *afterPath != ' ')
            break;
        const auto [afterLine, lineFailure] = std::from_chars(afterPath + 1, headerEnd, lineLength);
        if (lineFailure != std::errc() || afterLine != headerEnd ||
            end + 1 + pathLength + lineLength > spool.size())
            break;
        lines.emplace_back(spool.substr(end + 1, pathLength), spool.substr(end + 1 + pathLength, lineLength));
        at = end + 1 + pathLength + lineLength;
    }
    return lines;
}

// Appends the spool's lines to their journals, journal by journal in the order each was first written to,
// each journal's lines in one write that is on disk before the spool is emptied.
void mergeLines(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const auto& [path, line] : lines) {
        auto block = blocks.begin();
        while (block != blocks.end() && block->first != path)
            ++block;
        if (block == blocks.end())
            blocks.emplace_back(path, line);
        else
            block->second += line;
    }
    for (const auto& [path, bytes] : blocks)
        appendToJournal(path, bytes, true);
}

std::string readAll(int fd) {
    std::string content;
    char buffer[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

std::atomic<int> spoolCount{0};

} // namespace

JournalSpool::JournalSpool(std::function<void()> directoryMissing)
    : directoryMissing_(std::move(directoryMissing)) {}

JournalSpool::~JournalSpool() {
    merge();
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(spoolPath_.c_str());
    }
}

void JournalSpool::audit(const std::string& first, const std::string& second, const std::string& third) {
    hold({auditLine(first, second, third)});
}

void JournalSpool::error(const std::string& text) {
    hold({errorLine(text)});
}

void JournalSpool::auditAll(const std::vector<std::array<std::string, 3>>& lines) {
    if (!lines.empty())
        hold(auditLines(lines));
}

void JournalSpool::hold(const std::vector<JournalLine>& lines) {
    const JournalLine& line = lines.front();
    if (line.directoryMissing && directoryMissing_)
        directoryMissing_();
    if (fd_ < 0) {
        // Beside the journal, where the next run looks for what a killed one left.
        const std::string directory = line.path.substr(0, line.path.find_last_of('/') + 1);
        spoolPath_ =
            directory + kSpoolPrefix + std::to_string(::getpid()) + "-" + std::to_string(++spoolCount);
        fd_ = ::open(spoolPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0640);
    }
    std::string bytes;
    for (const JournalLine& l : lines)
        bytes += record(l);
    bool kept = fd_ >= 0;
    const off_t before = kept ? ::lseek(fd_, 0, SEEK_END) : 0;
    for (std::size_t written = 0; kept && written < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        kept = n > 0;
        if (kept)
            written += static_cast<std::size_t>(n);
    }
    kept = kept && ::fdatasync(fd_) == 0;
    if (kept) {
        holding_ = true;
        return;
    }
    // The spool failed: the lines it holds go to their journals (a record it holds only part of is dropped),
    // then these.
    if (fd_ >= 0) {
        // What this call wrote of its lines goes with them below, not twice.
        while (::ftruncate(fd_, before) != 0 && errno == EINTR) {
        }
        holding_ = true;
        merge();
    }
    std::string direct;
    for (const JournalLine& l : lines)
        direct += l.bytes;
    appendToJournal(line.path, direct, true);
}

void JournalSpool::merge() {
    if (fd_ < 0 || !holding_)
        return;
    mergeLines(parse(readAll(fd_)));
    while (::ftruncate(fd_, 0) != 0 && errno == EINTR) {
    }
    ::lseek(fd_, 0, SEEK_SET);
    holding_ = false;
}

void JournalSpool::recover() {
    const std::optional<QString> directory = storedInstallDirectory();
    if (!directory)
        return;
    const QDir dir(directory->isEmpty() ? QDir::rootPath() : *directory);
    const QStringList spools =
        dir.entryList({QString::fromLatin1(kSpoolPrefix) + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : spools) {
        const std::string path = QFile::encodeName(dir.filePath(name)).toStdString();
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        mergeLines(parse(readAll(fd)));
        ::close(fd);
        ::unlink(path.c_str());
    }
}

} // namespace envio
