#include "OperatorSite.h"

#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace envio::test {

OperatorSite::OperatorSite() {
    install.listCompany("001", "Casa matriz");
    install.listCompany("002", "Sucursal Norte");
    install.company("002");
    install.setReplicationCredentials("001");
    install.addDestination("001", 1, "Sucursal Norte", "002");
    install.company("001").run("INSERT INTO PRECIOS_FUTUROS (PRFU_ID, PRFU_NOMBRE, PRFU_FECHA, PRFU_PORC) "
                               "VALUES (7, 'Lista de junio', '2024-06-01', 5)");
    listEvent = install.addEvent("001", "002", 1125, "I", "", 7);
    failedEvent = install.addEvent("001", "002", 1125, "I", "", 7, "Fallo anterior");
}

bool OperatorSite::stamped(int event) {
    return install.company("001").scalar("SELECT RPEV_FECREP FROM REPLICA_EVENTOS WHERE RPEV_ID = " +
                                         std::to_string(event)) != "<null>";
}

int OperatorSite::startLines() const {
    const auto lines = install.journal("TARNELO.TXT");
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(",Inicio,") != std::string::npos;
    }));
}

QStringList OperatorSite::arguments(const QString& company, const std::optional<QString>& noRetry) const {
    QStringList a{QStringLiteral("envio-precios"), QString::fromStdString(install.server()),
                  QStringLiteral("SYSDBA"), qEnvironmentVariable("ISC_PASSWORD"), company};
    if (noRetry)
        a << *noRetry;
    return a;
}

void startWindow(MainWindow& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.firstActivationPending(); }));
    QCoreApplication::processEvents();
}

void connectByHand(MainWindow& window, const OperatorSite& site, const std::string& company) {
    LoginWindow login(window.session().general(), window.session().loginState());
    login.controls().serverBox->setEditText(QString::fromStdString(site.install.server()));
    login.controls().userBox->setText(QStringLiteral("SYSDBA"));
    login.controls().passwordBox->setText(qEnvironmentVariable("ISC_PASSWORD"));
    login.logIn();
    window.showServer(QString::fromStdString(window.session().loginState().server));
    window.setCompanyKey(company);
    window.connectOrigin();
}

} // namespace envio::test
