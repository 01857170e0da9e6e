// The run lock of an installation directory: taken, held by another run, or refused when it cannot be
// taken at all, never given as taken without guarding anything.

#include "app/RunLock.h"

#include <QDir>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace envio;

namespace {

TEST(RunLock, ASecondRunOfTheSameDirectoryFindsItBusyEvenWhenTheDirectoryIsMissing) {
    QTemporaryDir root;
    for (const QString& directory : {root.path(), root.filePath(QStringLiteral("no/such/directory"))}) {
        SCOPED_TRACE(directory.toStdString());
        const RunLock first(directory);
        const RunLock second(directory);
        EXPECT_EQ(first.state(), RunLock::State::Taken);
        EXPECT_EQ(second.state(), RunLock::State::Busy);
    }
}

TEST(RunLock, ADirectoryThatCannotBeLockedRefusesTheRun) {
    QTemporaryDir root;
    const QString closed = root.filePath(QStringLiteral("cerrado"));
    ASSERT_TRUE(QDir().mkdir(closed));
    ::chmod(QFile::encodeName(closed).constData(), 0);
    // Taken as a user the directory is closed to; root is made one for the thread that tries (the file
    // system identity is the thread's own).
    const auto [state, text] = std::async(std::launch::async, [&] {
                                   if (::geteuid() == 0)
                                       ::setfsuid(65534);
                                   const RunLock lock(closed);
                                   return std::make_pair(lock.state(), lock.failureText());
                               }).get();

    EXPECT_EQ(state, RunLock::State::Failed);
    EXPECT_TRUE(text.contains(closed)) << text.toStdString();
}

} // namespace
