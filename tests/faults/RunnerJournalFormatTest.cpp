// One installation's journals in one regional format: whoever runs the runner, under whatever locale, the
// same lines come out.

#include "base/Regional.h"
#include "faults/RunnerFixture.h"

#include <QProcessEnvironment>
#include <QSettings>

using namespace envio;
using namespace envio::test;

namespace {

using RunnerJournalFormatTest = RunnerTest;

TEST_F(RunnerJournalFormatTest, TheInstallationsFormatsWhateverTheCallersLocale) {
    regional::setOverride(std::nullopt);
    addDestinationEntry("002", "Sucursal Norte", server());
    // The date and the time of the line a run under `locale` writes first.
    const auto firstLineStamp = [&](const QString& locale) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides LANG for every locale category, so setting both makes the child's
        // locale exactly `locale`, whatever the calling shell has.
        environment.insert(QStringLiteral("LANG"), locale);
        environment.insert(QStringLiteral("LC_ALL"), locale);
        process.setProcessEnvironment(environment);
        // The journal's size before the run lets mid(before) keep only this run's lines, so
        // pieces[0] and pieces[1] are the date and time of its first line.
        const qsizetype before = install_.audit().size();
        process.start(QStringLiteral(ENVIO_RUN_BINARY), arguments(server(), "001"));
        const Outcome o = finished(process);
        EXPECT_EQ(o.code, 0) << o.err.toStdString();
        const QList<QByteArray> pieces = install_.audit().mid(before).split(',');
        // Fewer than three comma-separated fields yields an empty list, which the size assertions
        // below report.
        return pieces.size() > 2 ? QStringList{QString::fromLatin1(pieces[0]), QString::fromLatin1(pieces[1])}
                                 : QStringList{};
    };

    const QStringList colombia = firstLineStamp(QStringLiteral("es_CO.UTF-8"));
    const QStringList states = firstLineStamp(QStringLiteral("en_US.UTF-8"));
    ASSERT_EQ(colombia.size(), 2);
    ASSERT_EQ(states.size(), 2);
    // Only the dates are compared, because the two runs' times can differ.
    EXPECT_EQ(colombia.front(), states.front()) << "the date";

    // The installation's own choice, beside its directory.
    {
        QSettings settings(install_.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("FormatoRegional"), QStringLiteral("es_CO"));
    }
    const QStringList chosen = firstLineStamp(QStringLiteral("en_US.UTF-8"));
    ASSERT_EQ(chosen.size(), 2);
    const regional::Formats formats = regional::formatsOf(QStringLiteral("es_CO"));
    // The date must match es_CO's short date, and the time must parse with es_CO's long time, even
    // though the caller is en_US.
    EXPECT_EQ(chosen.front(), QLocale::c().toString(QDate::currentDate(), formats.shortDate));
    EXPECT_TRUE(QLocale::c().toTime(chosen.back(), formats.longTime).isValid())
        << chosen.back().toStdString();
}

} // namespace
