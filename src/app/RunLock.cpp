#include "app/RunLock.h"

#include "app/InstallDirectory.h"
#include "db/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace envio {

RunLock::RunLock() {
    std::optional<QString> directory;
    try {
        directory = storedInstallDirectory();
    } catch (const Error&) {
        // A settings value of the wrong type: the run reports it where it reads the directory for its
        // journals.
    }
    // Without a stored directory the journals go to the root, which is then the directory to guard.
    take(directory && !directory->isEmpty() ? *directory : QStringLiteral("/"));
}

RunLock::RunLock(const QString& directory) {
    take(directory);
}

void RunLock::take(const QString& directory) {
    directory_ = directory;
    // A directory that is not there loses the journal lines, but its runs still stamp events: they are kept
    // apart by the lock of what stands above it (a regular file in the way will do).
    QString path = QDir::cleanPath(directory);
    for (;;) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ >= 0)
            break;
        const int error = errno;
        const QString parent = QFileInfo(path).path();
        if ((error == ENOENT || error == ENOTDIR) && parent != path) {
            path = parent;
            continue;
        }
        state_ = State::Failed;
        reason_ = QString::fromLocal8Bit(std::strerror(error));
        return;
    }
    int result;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    if (errno == EWOULDBLOCK) {
        state_ = State::Busy;
    } else {
        state_ = State::Failed;
        reason_ = QString::fromLocal8Bit(std::strerror(errno));
    }
}

QString RunLock::failureText() const {
    return QStringLiteral(
               "No se pudo asegurar que este sea el \u00fanico env\u00edo del directorio de "
               "instalaci\u00f3n %1 (%2); este env\u00edo no se hace, para no sellar dos veces los "
               "mismos eventos.")
        .arg(directory_, reason_);
}

RunLock::~RunLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

QString runInProgressText() {
    return QStringLiteral(
        "Ya hay un envío en curso para este directorio de instalación; este envío no se hace.");
}

} // namespace envio
