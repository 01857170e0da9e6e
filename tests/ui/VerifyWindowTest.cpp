// The window of a check's findings: what it shows of each destination, and "Reparar" asking first.

#include "ui/VerifyWindow.h"

#include "support/ScriptedDialogs.h"
#include "ui/EventGrid.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace envio {
namespace {

// Two tables drift in different ways. ARTICULO has one row missing at the destination (3 rows
// against 2) and one row that differs. PRECIOS_ARTICULO has equal counts but one row in transit,
// and that row was refused.
DestinationDrift drifted() {
    DestinationDrift d;
    d.code = "002";
    d.name = "Sucursal Norte";
    d.checked = true;
    d.checkedAt = QDateTime::currentDateTime();
    TableDrift articles;
    articles.table = "ARTICULO";
    articles.originRows = 3;
    articles.destinationRows = 2;
    articles.missing = {{"A-1"}};
    articles.different = {{"A'2"}};
    TableDrift prices;
    prices.table = "PRECIOS_ARTICULO";
    prices.originRows = 4;
    prices.destinationRows = 4;
    prices.inTransit = {{"1", "A-3"}};
    // The refusal is stored under the key's text form, not the key itself. The window shows that
    // text form as "1 / A-3" and the reason beside it in column 4.
    prices.refusedInTransit[keyText({"1", "A-3"})] = "Fila rechazada";
    d.tables = {articles, prices};
    return d;
}

TEST(VerifyWindow, ShowsTheFindingsAndRepairsOnlyAfterTheOperatorSaysSo) {
    ScriptedDialogs desktop;
    ScopedDialogs scoped{desktop};
    std::vector<std::vector<std::string>> repaired;
    // The repair callback records which codes it was asked for. It returns fresh findings in which
    // ARTICULO is level but the in-transit price row remains, so the test can see what the window
    // keeps.
    VerifyWindow window({drifted()}, [&](const std::vector<std::string>& codes, bool deleteExtra) {
        repaired.push_back(codes);
        EXPECT_FALSE(deleteExtra);
        DestinationDrift level = drifted();
        level.tables[0].missing.clear();
        level.tables[0].different.clear();
        return std::vector<DestinationDrift>{level};
    });
    window.show();
    auto* captions = window.findChild<QLabel*>(QStringLiteral("destinos"));
    auto* tables = window.findChild<EventGrid*>(QStringLiteral("GridTablas"));
    auto* keys = window.findChild<EventGrid*>(QStringLiteral("GridClaves"));
    auto* repair = window.findChild<QPushButton*>(QStringLiteral("BotonReparar"));
    // The widgets are looked up by object name, so renaming any of them fails here instead of
    // crashing below.
    ASSERT_TRUE(captions && tables && keys && repair);
    EXPECT_TRUE(captions->text().startsWith(QStringLiteral("002 Sucursal Norte: diferente del origen")))
        << captions->text().toStdString();
    EXPECT_EQ(tables->model()->rowCount(), 2);
    // Three key rows, in order: the missing A-1, the different A'2, then the in-transit price key.
    ASSERT_EQ(keys->model()->rowCount(), 3);
    EXPECT_EQ(keys->model()->index(1, 3).data().toString(), QStringLiteral("A'2"));
    EXPECT_EQ(keys->model()->index(2, 3).data().toString(), QStringLiteral("1 / A-3"));
    EXPECT_EQ(keys->model()->index(2, 4).data().toString(), QStringLiteral("Fila rechazada"));

    // The scripted desktop answers the next confirmation with no, so the click must stop at the
    // question.
    desktop.setNextConfirm(false);
    QTest::mouseClick(repair, Qt::LeftButton);
    EXPECT_TRUE(repaired.empty()) << "repaired without the operator's yes";
    ASSERT_EQ(desktop.texts(ScriptedDialogs::Kind::Confirm).size(), 1);
    // The question counts the rows a repair would touch: one missing plus one different makes 2.
    EXPECT_TRUE(desktop.texts(ScriptedDialogs::Kind::Confirm)[0].contains(QStringLiteral("2 filas")));

    desktop.setNextConfirm(true);
    QTest::mouseClick(repair, Qt::LeftButton);
    ASSERT_EQ(repaired.size(), 1U);
    EXPECT_EQ(repaired[0], std::vector<std::string>{"002"});
    // After the yes, the window shows the callback's findings in place of the old ones.
    EXPECT_TRUE(captions->text().startsWith(QStringLiteral("002 Sucursal Norte: igual al origen")));
    EXPECT_EQ(keys->model()->rowCount(), 1) << "what is in transit stays listed";
    // The returned findings leave nothing to repair, so the button is off.
    EXPECT_FALSE(repair->isEnabled());
}

} // namespace
} // namespace envio
