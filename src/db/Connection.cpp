/*
 * Owns one database attachment (an FbSession), built from stored parameters, along with a count of
 * nested explicit transactions and the Queries using it. startTransaction, commit and rollback
 * count the depth, and only the outermost call ends the server's transaction; a nested rollback
 * marks it rollback-only instead. execute and executeRowWrite run a statement in the explicit
 * transaction or in a short one of their own, or queue it while held_ is set. raiseStatus picks
 * the exception class from a server status vector's codes. It marks the attachment lost when the
 * link is gone, and ensureOpen then attaches again, but only between transactions.
 */
#include "db/Connection.h"

#include "db/Error.h"
#include "db/FbSession.h"
#include "db/FbStatement.h"
#include "db/NumberText.h"
#include "db/Query.h"

#include <QScopeGuard>
#include <algorithm>
#include <initializer_list>

namespace envio {

Connection::Connection(std::string name, ParameterList stored, ErrorStyle style)
    : name_(std::move(name)), params_(std::move(stored)), style_(style) {}

Connection::~Connection() {
    // The list is copied because a closing query may detach itself, erasing from queries_ during
    // the loop.
    for (Query* q : std::vector<Query*>(queries_))
        q->connectionClosing();
    session_.reset();
}

int Connection::dialect() const {
    // A missing or unknown SQLDialect gives 3.
    const std::string d = params_.value("SQLDialect");
    if (d == "1")
        return 1;
    if (d == "2")
        return 2;
    return 3;
}

std::string Connection::wordServerText(const std::string& serverText) const {
    if (style_ == ErrorStyle::Company)
        return "SQL Server Error: " + serverText;
    // In the other style, one trailing dot is dropped: "lock conflict." becomes "lock conflict".
    std::string text = serverText;
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

void Connection::raise(const std::string& serverText) const {
    throw DatabaseError(wordServerText(serverText));
}

int Connection::seconds(std::string_view parameter, int most) const {
    const auto text = params_.get(parameter);
    if (!text)
        return 0;
    NumberSyntax integer;
    integer.blanks = NumberSyntax::Blanks::AtEnds;
    integer.reading = NumberSyntax::Reading::IntegerOnly;
    const std::optional<Value> value = parseNumberText(*text, integer);
    // Only integers from 1 to `most` count, with blanks allowed at either end: " 30 " gives 30. A
    // missing value, 0, a negative, a fraction or 40000 for LockTimeout all give 0.
    return value && value->asInteger() > 0 && value->asInteger() <= most
               ? static_cast<int>(value->asInteger())
               : 0;
}

void Connection::connect() {
    // A lost attachment is replaced only between transactions: inside one, its owner has to end it first.
    if (isOpen() && !(lost_ && depth_ == 0))
        return;
    // The old session is dropped first, which also closes the cursors of the attached queries.
    if (session_)
        dropAttachment();
    state_ = State::Connecting;
    std::string database = params_.value("Database");
    const auto first = database.find_first_not_of(" \t");
    const auto last = database.find_last_not_of(" \t");
    // Only blanks and tabs are trimmed; a value of nothing but those becomes empty.
    database = first == std::string::npos ? std::string() : database.substr(first, last - first + 1);

    TransactionOptions options;
    // Any other isolation keeps the default of TransactionOptions.
    const std::string isolation = toLowerAscii(params_.value("Interbase TransIsolation"));
    if (isolation == "repeatableread")
        options.isolation = TransactionOptions::Isolation::RepeatableRead;
    else if (isolation == "dirtyread")
        options.isolation = TransactionOptions::Isolation::DirtyRead;
    const auto wait = params_.get("WaitOnLocks");
    // Locks are waited on unless the parameter is "False", in any case; a missing value or any
    // other text waits.
    options.waitOnLocks = !wait || !equalsIgnoreCase(*wait, "False");
    options.lockTimeoutSeconds = seconds("LockTimeout", 32767);
    options.networkWaitSeconds = seconds("NetworkWait", 3600);

    attachedTo_ = database;
    try {
        session_ = std::make_unique<FbSession>(*this, database, params_.value("User_Name"),
                                               params_.value("Password"), params_.value("RoleName"),
                                               dialect(), options);
    } catch (...) {
        // After a failed attach, the connection is closed and holds no session, since the old one
        // was dropped above.
        session_.reset();
        state_ = State::Closed;
        throw;
    }
    // A fresh attachment starts with no transaction and no rollback mark.
    depth_ = 0;
    rollbackOnly_ = false;
    state_ = State::Open;
}

void Connection::disconnect() {
    if (!session_ && state_ == State::Closed)
        return;
    state_ = State::Disconnecting;
    dropAttachment();
    state_ = State::Closed;
}

void Connection::dropAttachment() {
    // The list is copied for the same reason as in the destructor.
    for (Query* q : std::vector<Query*>(queries_)) {
        try {
            q->connectionClosing();
        } catch (...) {
            // The attachment is going away; a cursor that cannot be closed cleanly dies with it.
        }
    }
    session_.reset();
    depth_ = 0;
    rollbackOnly_ = false;
    lost_ = false;
}

namespace {

// The error codes of a status vector, in order.
std::vector<long> statusCodes(const ISC_STATUS* status) {
    std::vector<long> codes;
    // Each entry is a kind followed by its arguments. A cstring argument takes a length and a
    // pointer (three slots), every other kind one value (two slots); only gds codes are collected.
    for (const ISC_STATUS* p = status; p[0] != isc_arg_end;) {
        const ISC_STATUS kind = p[0];
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(p[1]));
        p += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

bool hasAny(const std::vector<long>& codes, std::initializer_list<ISC_STATUS> wanted) {
    return std::any_of(codes.begin(), codes.end(), [&](long c) {
        return std::find(wanted.begin(), wanted.end(), static_cast<ISC_STATUS>(c)) != wanted.end();
    });
}

const std::initializer_list<ISC_STATUS> kLinkGone{isc_network_error,      isc_net_read_err, isc_net_write_err,
                                                  isc_lost_db_connection, isc_conn_lost,    isc_att_shutdown,
                                                  isc_connect_reject};
const std::initializer_list<ISC_STATUS> kLockWait{isc_lock_timeout, isc_lock_conflict, isc_deadlock,
                                                  isc_update_conflict};
// What a server says when the row, not the statement, is at fault.
const std::initializer_list<ISC_STATUS> kRowRefused{
    isc_except,       isc_except2,        isc_unique_key_violation,
    isc_no_dup,       isc_foreign_key,    isc_check_constraint,
    isc_not_valid,    isc_integ_fail,     isc_primary_key_ref,
    isc_no_delete,    isc_no_update,      isc_string_truncation,
    isc_arith_except, isc_read_only_field};

} // namespace

bool DatabaseError::has(long code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

// Always throws. The class is chosen in this order: a cut watch, a gone link, a lock wait, a
// refused row, then anything else. So a status carrying both a lock code and a row code gives
// LockWaitExpired.
void Connection::raiseStatus(const ISC_STATUS* status, LinkWatch::Slot* attaching) {
    std::vector<std::string> lines = statusLines(status);
    const std::vector<long> codes = statusCodes(status);
    const long sqlCode = isc_sqlcode(status);
    const bool linkGone = hasAny(codes, kLinkGone);
    if (linkGone && session_)
        lost_ = true;
    // The lambda reads `lines` by reference, so the lines replaced or inserted below change the
    // message it builds.
    auto text = [&] {
        std::string joined;
        for (const std::string& l : lines) {
            if (!joined.empty())
                joined += "\r\n";
            joined += l;
        }
        return wordServerText(joined);
    };
    const std::string host = hostOf(attachedTo_);
    // While attaching, the slot passed in is watched; after that, the session's own slot is
    // watched.
    LinkWatch::Slot* link = attaching ? attaching : session_ ? session_->link() : nullptr;
    // A watch that cut the call wins over the codes, and the message names the host and the bound
    // in seconds.
    if (link && link->cut()) {
        if (session_)
            lost_ = true;
        const int seconds = static_cast<int>(link->bound().count());
        lines = {"Unable to complete network request to host \"" + host + "\".",
                 "The server did not answer within " + std::to_string(seconds) + " seconds."};
        throw LinkSilent(text(), host, seconds, sqlCode, codes);
    }
    if (linkGone) {
        // The network-request line is added only when isc_network_error is not among the codes.
        if (hasAny(codes, {isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost}) &&
            !hasAny(codes, {isc_network_error}))
            lines.insert(lines.begin(), "Unable to complete network request to host \"" + host + "\".");
        throw LinkLost(text(), sqlCode, codes);
    }
    if (hasAny(codes, kLockWait))
        throw LockWaitExpired(text(), sqlCode, codes);
    if (hasAny(codes, kRowRefused))
        throw RowRefused(text(), sqlCode, codes);
    throw DatabaseError(text(), sqlCode, codes);
}

FbSession& Connection::session() {
    // Cursors of the current attachment come here for it: a lost one is not replaced under them.
    if (!isOpen() || !session_)
        connect();
    return *session_;
}

void Connection::ensureOpen() {
    // Unlike session(), a lost attachment is also replaced here, though connect still keeps it
    // inside a transaction.
    if (!isOpen() || !session_ || lost_)
        connect();
}

void Connection::attachQuery(Query* query) {
    queries_.push_back(query);
}

void Connection::detachQuery(Query* query) {
    std::erase(queries_, query);
}

void Connection::startTransaction(bool noWait) {
    ensureOpen();
    // Only the outermost call begins a server transaction: start, start, commit, commit commits on
    // the second commit.
    if (depth_ == 0) {
        session_->explicitTransaction() = session_->begin(false, noWait);
        rollbackOnly_ = false;
    }
    ++depth_;
}

void Connection::commit() {
    if (depth_ == 0)
        return;
    if (--depth_ == 0 && session_) {
        // A nested rollback earlier makes the outermost commit roll back instead.
        if (rollbackOnly_)
            session_->explicitTransaction().rollback();
        else
            session_->explicitTransaction().commit();
    }
}

void Connection::commitRetaining() {
    if (depth_ == 0 || !session_)
        return;
    if (rollbackOnly_)
        session_->explicitTransaction().rollbackRetaining();
    else
        session_->explicitTransaction().commitRetaining();
    // The retained transaction starts clean, so the mark is cleared after either path.
    rollbackOnly_ = false;
}

void Connection::rollback() {
    if (depth_ == 0)
        return;
    // Start, start, rollback, commit: the rollback only marks, and the final commit rolls back.
    if (--depth_ == 0 && session_)
        session_->explicitTransaction().rollback();
    else
        rollbackOnly_ = true;
}

void Connection::preloadColumnDescriptions(const std::vector<std::string>& tables) {
    ensureOpen();
    FbSession& s = *session_;
    // Inside an explicit transaction that one is used; otherwise a short transaction of its own is
    // begun and committed.
    if (depth_ > 0) {
        s.loadRelationMeta(tables, s.explicitTransaction().handle());
        return;
    }
    FbTransaction tr = s.begin(true);
    s.loadRelationMeta(tables, tr.handle());
    tr.commit();
}

std::vector<Value> Connection::executeReturning(const std::string& sql, const std::vector<Value>& params,
                                                bool keepPrepared) {
    ensureOpen();
    // Unlike execute, this needs an explicit transaction.
    if (depth_ == 0)
        throw Error("No transaction is active");
    if (observer_)
        observer_(sql, params);
    state_ = State::Executing;
    // The state returns to Open only if nothing changed it while the statement ran.
    const auto restore = qScopeGuard([this] {
        if (state_ == State::Executing)
            state_ = State::Open;
    });
    isc_tr_handle* tr = session_->explicitTransaction().handle();
    std::shared_ptr<FbStatement> statement;
    if (keepPrepared) {
        statement = session_->preparedStatement(tr, sql);
    } else {
        statement = std::make_shared<FbStatement>(*session_);
        statement->prepare(tr, sql, false);
    }
    statement->bind(tr, params);
    std::vector<Value> row;
    statement->executeForRow(tr, row);
    return row;
}

std::int64_t Connection::executeRowWrite(const std::string& table, const std::vector<std::string>& columns,
                                         const std::vector<bool>& blobs, const std::string& sql,
                                         const std::vector<Value>& params) {
    if (held_) {
        // The write is queued with its table and columns, and one row is reported so that
        // ChangeWriter's count check passes.
        held_->push_back(DeferredWrite{sql, params, table, columns, blobs, true});
        return 1;
    }
    return execute(sql, params);
}

std::int64_t Connection::execute(const std::string& sql, const std::vector<Value>& params) {
    if (held_) {
        held_->push_back(DeferredWrite{sql, params, {}, {}, {}, false});
        return 1;
    }
    ensureOpen();
    if (observer_)
        observer_(sql, params);
    FbSession& s = *session_;
    state_ = State::Executing;
    const auto restore = qScopeGuard([this] {
        if (state_ == State::Executing)
            state_ = State::Open;
    });
    // A statement with parameters is kept prepared; one without is prepared, run and freed.
    auto run = [&](isc_tr_handle* tr) {
        std::shared_ptr<FbStatement> statement;
        if (params.empty()) {
            statement = std::make_shared<FbStatement>(s);
            statement->prepare(tr, sql, false);
        } else {
            statement = s.preparedStatement(tr, sql);
        }
        statement->bind(tr, params);
        statement->execute(tr);
        return statement->rowsAffected();
    };
    // Outside an explicit transaction, the statement runs in one of its own that is committed at
    // once.
    if (depth_ > 0)
        return run(s.explicitTransaction().handle());
    FbTransaction tr = s.begin(false);
    const std::int64_t affected = run(tr.handle());
    tr.commit();
    return affected;
}

} // namespace envio
