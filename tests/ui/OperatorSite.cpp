/*
 * Sets up the shared scenes for the main-window tests. OperatorSite builds an installation in
 * which company 001 replicates to 002, with one future price list (id 7) on the origin and two
 * pending events for it, one of them already carrying an error. It also reads state back: whether
 * an event got its replication date, and how many start lines the journal holds. SilentServer
 * opens a loopback listener that never answers, so connection attempts can hang. The free
 * functions write run settings, show the main window until its first activation ends, and log in
 * the way an operator would without showing the modal login window.
 */
#include "OperatorSite.h"

#include "app/InstallDirectory.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace envio::test {

OperatorSite::OperatorSite() {
    install.listCompany("001", "Casa matriz");
    install.listCompany("002", "Sucursal Norte");
    install.company("002");
    install.setReplicationCredentials("001");
    install.addDestination("001", 1, "Sucursal Norte", "002");
    install.company("001").run("INSERT INTO PRECIOS_FUTUROS (PRFU_ID, PRFU_NOMBRE, PRFU_FECHA, PRFU_PORC) "
                               "VALUES (7, 'Lista de junio', '2024-06-01', 5)");
    // Both events carry type 1125, operation "I", an empty code and key 7; only the second has a
    // previous error text, so the two are a fresh event and a failed retry of the same list.
    listEvent = install.addEvent("001", "002", 1125, "I", "", 7);
    failedEvent = install.addEvent("001", "002", 1125, "I", "", 7, "Fallo anterior");
}

// An event counts as replicated once RPEV_FECREP holds a value; the scalar helper's text "<null>"
// is taken as the empty column.
bool OperatorSite::stamped(int event) {
    return install.company("001").scalar("SELECT RPEV_FECREP FROM REPLICA_EVENTOS WHERE RPEV_ID = " +
                                         std::to_string(event)) != "<null>";
}

// Each journal line holding ",Inicio," is counted as one start of the program.
int OperatorSite::startLines() const {
    const auto lines = install.journal("TARNELO.TXT");
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(",Inicio,") != std::string::npos;
    }));
}

// The order is program name, server, user, password taken from ISC_PASSWORD, then company; the
// no-retry argument is added last, and only when one is given.
QStringList OperatorSite::arguments(const QString& company, const std::optional<QString>& noRetry) const {
    QStringList a{QStringLiteral("envio-precios"), QString::fromStdString(install.server()),
                  QStringLiteral("SYSDBA"), qEnvironmentVariable("ISC_PASSWORD"), company};
    if (noRetry)
        a << *noRetry;
    return a;
}

SilentServer::SilentServer() {
    // The zeroed address leaves sin_port at 0, so bind picks a free port, and getsockname reads
    // that port back into address.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Connections wait in the backlog: accepted by the system, never answered.
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ADD_FAILURE() << "no silent server";
    // On any failed step the test is marked failed but construction goes on, and port_ takes
    // whatever address holds (0 if bind never ran).
    port_ = ntohs(address.sin_port);
}

// Only a socket that was actually opened is closed.
SilentServer::~SilentServer() {
    if (socket_ >= 0)
        ::close(socket_);
}

std::string SilentServer::server() const {
    // Host/port:database form: the connection reaches the port and then waits, since nothing is
    // ever read from the backlog.
    return "127.0.0.1/" + std::to_string(port_) + ":/nada";
}

void setRunSetting(const QString& name, int value) {
    // A fresh QSettings on the INI file each call; its destructor writes the value out before the
    // function returns.
    QSettings settings(SettingsFileSource::settingsFilePath(), QSettings::IniFormat);
    settings.setValue(name, value);
}

void startWindow(MainWindow& window) {
    window.show();
    // ASSERT_TRUE here returns from startWindow only, so a caller's following steps still run
    // after a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.firstActivationPending(); }));
    QCoreApplication::processEvents();
}

void connectByHand(MainWindow& window, const OperatorSite& site, const std::string& company) {
    // The login window is built over the session's own general settings and login state and never
    // shown; logIn records the server in loginState, which showServer then displays.
    LoginWindow login(window.session().general(), window.session().loginState());
    login.controls().serverBox->setEditText(QString::fromStdString(site.install.server()));
    login.controls().userBox->setText(QStringLiteral("SYSDBA"));
    login.controls().passwordBox->setText(qEnvironmentVariable("ISC_PASSWORD"));
    login.logIn();
    window.showServer(QString::fromStdString(window.session().loginState().server));
    // The company key must be in place before connectOrigin, which connects to that origin.
    window.setCompanyKey(company);
    window.connectOrigin();
}

} // namespace envio::test
