#include "app/Dialogs.h"

#include "app/LogPriority.h"

#include <atomic>

namespace envio {

namespace {

ConsoleDialogs& consoleDialogs() {
    static ConsoleDialogs instance;
    return instance;
}

std::atomic<Dialogs*>& installed() {
    static std::atomic<Dialogs*> slot{nullptr};
    return slot;
}

void writeLine(LogPriority priority, const QString& text) {
    const QByteArray line = text.toUtf8();
    logLine(priority, std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

} // namespace

// A plain box tells of a failure that ended what was being done; the error box, of a row a database refused
// while the run went on.
void ConsoleDialogs::message(const QString& text) {
    writeLine(LogPriority::Failure, text);
}

void ConsoleDialogs::error(const QString& text) {
    writeLine(LogPriority::Warning, text);
}

bool ConsoleDialogs::confirm(const QString&, const QString&) {
    return false;
}

void ConsoleDialogs::beep() {}

std::optional<SaveChoice> ConsoleDialogs::saveFile(const QString&, const QStringList&) {
    return std::nullopt;
}

void ConsoleDialogs::setClipboard(const std::vector<ClipboardItem>&) {}

Dialogs& dialogs() {
    Dialogs* current = installed().load();
    return current ? *current : consoleDialogs();
}

void setDialogs(Dialogs* implementation) {
    installed().store(implementation);
}

} // namespace envio
