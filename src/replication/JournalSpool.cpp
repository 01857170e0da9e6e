#include "replication/JournalSpool.h"

#include "app/InstallDirectory.h"
#include "app/StopRequest.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace envio {

namespace {

constexpr const char* kSpoolPrefix = ".envio-diario-";

// A record of a spool: "J <path length> <line length>\n", the journal's path, then the line. Before a
// journal's block is appended, "M <path length> <journal size> <block length>\n" and the path say where it
// goes, so that a merge cut short (a killed process) is finished, not repeated. A record cut short by a crash
// is dropped with what follows it.
std::string record(const JournalLine& line) {
    return "J " + std::to_string(line.path.size()) + " " + std::to_string(line.bytes.size()) + "\n" +
           line.path + line.bytes;
}

struct Spool {
    std::vector<std::pair<std::string, std::string>> lines;
    // Journals whose block a merge began to append: where it went and how long it is.
    std::map<std::string, std::pair<long long, std::size_t>> begun;
};

// The numbers of a record's header, between its kind and its line end, separated by single blanks; nothing
// when it does not hold exactly `count` of them. Only the header is read: a scan of the whole rest of the
// spool for each record would make a merge of many lines take the square of their number.
std::optional<std::vector<long long>> headerNumbers(const char* from, const char* to, std::size_t count) {
    std::vector<long long> numbers(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto [after, failure] = std::from_chars(from, to, numbers[i]);
        if (failure != std::errc() || numbers[i] < 0 || (i + 1 < count && (after == to || *after != ' ')) ||
            (i + 1 == count && after != to))
            return std::nullopt;
        from = after + 1;
    }
    return numbers;
}

Spool parse(const std::string& spool) {
    Spool parsed;
    std::size_t at = 0;
    while (at + 2 < spool.size()) {
        const std::size_t end = spool.find('\n', at);
        if (end == std::string::npos || spool[at + 1] != ' ')
            break;
        const char kind = spool[at];
        const char* const header = spool.data() + at + 2;
        const char* const headerEnd = spool.data() + end;
        if (kind == 'J') {
            const auto n = headerNumbers(header, headerEnd, 2);
            if (!n || end + 1 + static_cast<std::size_t>((*n)[0] + (*n)[1]) > spool.size())
                break;
            const auto pathLength = static_cast<std::size_t>((*n)[0]);
            const auto lineLength = static_cast<std::size_t>((*n)[1]);
            parsed.lines.emplace_back(spool.substr(end + 1, pathLength),
                                      spool.substr(end + 1 + pathLength, lineLength));
            at = end + 1 + pathLength + lineLength;
        } else if (kind == 'M') {
            const auto n = headerNumbers(header, headerEnd, 3);
            if (!n || end + 1 + static_cast<std::size_t>((*n)[0]) > spool.size())
                break;
            const auto pathLength = static_cast<std::size_t>((*n)[0]);
            parsed.begun[spool.substr(end + 1, pathLength)] = {(*n)[1], static_cast<std::size_t>((*n)[2])};
            at = end + 1 + pathLength;
        } else {
            break;
        }
    }
    return parsed;
}

bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// How much of `block` the journal already holds from `offset` on: all of it, or a start that runs to the
// journal's end (the append was cut), or nothing usable.
std::size_t alreadyThere(const std::string& path, long long offset, const std::string& block) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    std::string there(block.size(), '\0');
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && offset >= 0 && offset <= st.st_size)
        got = ::pread(fd, there.data(), there.size(), offset);
    ::close(fd);
    if (got < 0)
        return 0;
    there.resize(static_cast<std::size_t>(got));
    const std::size_t same = static_cast<std::size_t>(
        std::mismatch(there.begin(), there.end(), block.begin()).first - there.begin());
    const bool endsThere = offset + static_cast<long long>(same) == static_cast<long long>(st.st_size);
    return same == block.size() || (same == there.size() && endsThere) ? same : 0;
}

// Appends the spool's lines to their journals, journal by journal in the order each was first written to,
// each journal's lines in one write that is on disk before the spool is emptied. Where a merge of this spool
// began before, only what it did not append goes. `spool` (open for writing at its end) gets where each
// block goes before it is appended; without it the blocks go unrecorded.
void mergeLines(const Spool& spool, int record) {
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const auto& [path, line] : spool.lines) {
        auto block = blocks.begin();
        while (block != blocks.end() && block->first != path)
            ++block;
        if (block == blocks.end())
            blocks.emplace_back(path, line);
        else
            block->second += line;
    }
    for (const auto& [path, bytes] : blocks) {
        if (const auto begun = spool.begun.find(path); begun != spool.begun.end()) {
            if (begun->second.second == bytes.size()) {
                const std::size_t there = alreadyThere(path, begun->second.first, bytes);
                if (there < bytes.size())
                    appendToJournal(path, bytes.substr(there), true);
                continue;
            }
        }
        struct stat st {};
        const long long size = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
        if (record >= 0) {
            const std::string intent = "M " + std::to_string(path.size()) + " " + std::to_string(size) + " " +
                                       std::to_string(bytes.size()) + "\n" + path;
            if (!writeAll(record, intent) || ::fdatasync(record) != 0)
                record = -1; // the block still goes; a merge cut short may then repeat it
        }
        appendToJournal(path, bytes, true);
    }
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
    const off_t before = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_END) : 0;
    bool kept = fd_ >= 0 && writeAll(fd_, bytes);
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
    const stop::Finishing merging("diario");
    mergeLines(parse(readAll(fd_)), fd_);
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
    if (spools.isEmpty())
        return;
    const stop::Finishing merging("diario");
    for (const QString& name : spools) {
        const std::string path = QFile::encodeName(dir.filePath(name)).toStdString();
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        const bool recording = fd >= 0;
        if (!recording)
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        const std::string content = readAll(fd); // leaves it at its end, where a merge records
        mergeLines(parse(content), recording ? fd : -1);
        ::close(fd);
        ::unlink(path.c_str());
    }
}

} // namespace envio
