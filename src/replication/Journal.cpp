#include "replication/Journal.h"

#include "app/InstallDirectory.h"
#include "app/InstallationLocale.h"
#include "base/AnsiCodec.h"
#include "base/Regional.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace envio {

namespace {

// Lines of the threads of one process never run into each other.
std::mutex& journalLock() {
    static std::mutex lock;
    return lock;
}

// Where a journal's lines go and what begins them now: the installation directory looked up afresh and one
// clock reading, so that date and time agree across midnight.
JournalLine lineStart(const char* literal) {
    JournalLine line;
    const std::optional<QString> directory = storedInstallDirectory();
    line.directoryMissing = !directory;
    QString name = QString::fromLatin1(literal);
    name[0] = QDir::separator();
    line.path = QFile::encodeName(directory.value_or(QString()) + name).toStdString();
    // In the installation's formats, so that every program writing its journals, run by anybody, writes the
    // same lines.
    const regional::Formats formats = regional::formatsOf(installationLocaleName());
    const QDateTime now = QDateTime::currentDateTime();
    line.bytes = toAnsi(regional::formatDate(now.date(), formats));
    line.bytes += ',';
    line.bytes += toAnsi(regional::formatTime(now.time(), formats));
    return line;
}

JournalLine withFields(JournalLine line, std::initializer_list<const std::string*> fields) {
    for (const std::string* field : fields) {
        line.bytes += ',';
        line.bytes += *field;
    }
    line.bytes += "\r\n";
    return line;
}

JournalLine makeLine(const char* literal, std::initializer_list<const std::string*> fields) {
    return withFields(lineStart(literal), fields);
}

void appendNow(const JournalLine& line) {
    if (line.directoryMissing)
        diraplicacion(); // tells the operator, as every use of the missing directory does
    appendToJournal(line.path, line.bytes);
}

} // namespace

JournalLine auditLine(const std::string& first, const std::string& second, const std::string& third) {
    return makeLine("\\TARNELO.TXT", {&first, &second, &third});
}

std::vector<JournalLine> auditLines(const std::vector<std::array<std::string, 3>>& lines) {
    std::vector<JournalLine> out;
    if (lines.empty())
        return out;
    const JournalLine start = lineStart("\\TARNELO.TXT");
    out.reserve(lines.size());
    for (const auto& [first, second, third] : lines)
        out.push_back(withFields(start, {&first, &second, &third}));
    return out;
}

JournalLine errorLine(const std::string& text) {
    return makeLine("\\errortarnelo.txt", {&text});
}

// Appends the bytes whole or not at all. Only a regular file is written: a pipe or a device named like a
// journal would block the run or swallow its lines, and counts as unwritable. Append mode creates a missing
// journal and never truncates an existing one. Bytes that do not fit (a full disk, the file-size limit) are
// cut back off, since a fragment would run into the next line.
void appendToJournal(const std::string& path, const std::string& bytes, bool durable) {
    const std::lock_guard guard(journalLock());
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    const off_t before = st.st_size;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    if (written != bytes.size() && written > 0) {
        while (::ftruncate(fd, before) != 0 && errno == EINTR) {
        }
    }
    if (durable && written == bytes.size())
        ::fdatasync(fd);
    ::close(fd);
}

void archivo_auditoria(const std::string& first, const std::string& second, const std::string& third) {
    appendNow(auditLine(first, second, third));
}

void archivo_errores(const std::string& text) {
    appendNow(errorLine(text));
}

} // namespace envio
