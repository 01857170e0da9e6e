#pragma once

#include "access/Login.h"
#include "base/AnsiCodec.h"
#include "replication/CompanyList.h"
#include "replication/DestinationList.h"
#include "replication/ReplicationSession.h"
#include "unattended/UnattendedSequence.h"

#include <optional>
#include <string>

namespace envio {

// The unattended steps up to "Conectar", without a display: the login, the company list, the origin
// company and its destination list, over a session of its own. What follows them is the deriving class's.
class HeadlessOrigin : public UnattendedSteps {
public:
    HeadlessOrigin()
        : login_(session_.general()), companies_(session_.companies()), destinations_(session_) {}

    void logIn(const std::string& server, const std::string& user, const std::string& password) override {
        login_.run(server, user, password, session_.loginState());
    }
    void showServer() override { companies_.load(); }
    void chooseCompany(const std::string& code) override { destinations_.setCompanyKey(code); }
    void tickNoRetry() override { noRetry_ = true; }
    void connectOrigin() override { destinations_.connectOrigin(); }

    ReplicationSession& session() { return session_; }

protected:
    // Why nothing may run over the session (no origin company, "Conectar" not done); nothing when it may.
    std::optional<std::string> refusal() {
        return runRefusal(session_, fromAnsi(companies_.nameOf(destinations_.companyKey())));
    }
    bool noRetry() const { return noRetry_; }

private:
    ReplicationSession session_;
    Login login_;
    CompanyList companies_;
    DestinationList destinations_;
    bool noRetry_ = false;
};

} // namespace envio
