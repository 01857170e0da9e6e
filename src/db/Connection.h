#pragma once

#include "db/LinkWatch.h"
#include "db/ParameterList.h"
#include "db/Rehearsal.h"
#include "db/Value.h"

#include <cstdint>
#include <functional>
#include <ibase.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace envio {

class Query;
class FbSession;

// One attachment to one database, configured by a named parameter list.
class Connection {
public:
    // How failures of the server are worded: the company connections put "SQL Server Error: " before the
    // server's text; the general database gives the server's lines alone, without a final period.
    enum class ErrorStyle { Company, General };
    enum class State { Closed, Connecting, Open, Executing, Disconnecting };

    Connection(std::string name, ParameterList stored, ErrorStyle style = ErrorStyle::Company);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& name() const { return name_; }

    void setParameter(std::string_view name, std::string_view value) { params_.set(name, value); }
    // What the link watch calls the attachment when it waits on its server (the destination's name, say).
    void setLinkLabel(std::string label) { linkLabel_ = std::move(label); }
    const std::string& linkLabel() const { return linkLabel_; }
    const ParameterList& parameters() const { return params_; }

    // A connection whose attachment was lost (the server went away, the network failed) stays open for its
    // callers: the failure is raised once, and the next use attaches again with the current parameters.
    void connect();
    void disconnect();
    bool isOpen() const { return state_ == State::Open || state_ == State::Executing; }
    State state() const { return state_; }
    int dialect() const;

    // With `noWait`, the transaction's statements fail at once on a row another transaction holds.
    void startTransaction(bool noWait = false);
    void commit();
    void rollback();
    // Commits the work of the explicit transaction (rolls it back when it is marked rollback-only) and keeps
    // the transaction going: one message to the server instead of a commit and a start.
    void commitRetaining();
    bool inTransaction() const { return depth_ > 0; }
    // Whether the attachment was lost (its link went away, or was cut for silence) and not replaced yet.
    bool linkLost() const { return lost_; }
    // The explicit transaction in progress will be rolled back by the commit that ends it.
    void setRollbackOnly() {
        if (depth_ > 0)
            rollbackOnly_ = true;
    }
    int transactionDepth() const { return depth_; }

    // Reads the column descriptions of these tables in one go, so that statements on them later find them
    // read; tables read before are left out.
    void preloadColumnDescriptions(const std::vector<std::string>& tables);

    // Runs one statement with positional "?" parameters and returns the rows it affected. A statement with
    // parameters is prepared once per attachment.
    std::int64_t execute(const std::string& sql, const std::vector<Value>& params = {});

    // Runs a statement that gives exactly one row (a block, a procedure, a singleton select) in the explicit
    // transaction and gives that row, in one message to the server. Prepared each time, or with
    // `keepPrepared` once per attachment (a statement run again and again with the same text).
    std::vector<Value> executeReturning(const std::string& sql, const std::vector<Value>& params,
                                        bool keepPrepared = false);

    // A write of one row (a staged dataset's insert, update or delete): as execute(), but while writes are
    // held back it is kept with the table and the column of each parameter, to be checked for one row.
    std::int64_t executeRowWrite(const std::string& table, const std::vector<std::string>& columns,
                                 const std::vector<bool>& blobs, const std::string& sql,
                                 const std::vector<Value>& params);

    // While set, the connection's queries are served from `store` (not owned), and what it lacks is
    // handled as the store says; nullptr asks the server again.
    void setReadStore(ReadStore* store) { reads_ = store; }
    ReadStore* readStore() const { return reads_; }
    // While set, execute() and executeRowWrite() keep their statements in `writes` (not owned) instead of
    // running them, and report one row; nullptr runs them again.
    void holdWrites(std::vector<DeferredWrite>* writes) { held_ = writes; }

    // Sees every statement executed through execute(), with its parameters (tracing, tests).
    using StatementObserver = std::function<void(const std::string& sql, const std::vector<Value>& params)>;
    void setStatementObserver(StatementObserver observer) { observer_ = std::move(observer); }

    // For the statement layer.
    FbSession& session();
    void attachQuery(Query* query);
    void detachQuery(Query* query);
    [[noreturn]] void raise(const std::string& serverText) const;
    // Raises the failure described by a client-library status vector, typed by its error codes (a refused
    // row, a lock wait that ran out, a lost link, a silent server). A failure that means the attachment is
    // gone marks the connection lost, and one the library words without naming the network gets the
    // network's line first ("Unable to complete network request to host ..."). When the link watch cut a
    // silent server's link, the failure says so instead of what the library saw.
    // `attaching`: the link watch of an attachment still being made.
    [[noreturn]] void raiseStatus(const ISC_STATUS* status, LinkWatch::Slot* attaching = nullptr);
    std::string wordServerText(const std::string& serverText) const;

private:
    void ensureOpen();
    // A whole number of seconds from 1 to `most` in the parameter list; 0 when absent or out of range.
    int seconds(std::string_view parameter, int most) const;
    void dropAttachment();

    std::string name_;
    std::string linkLabel_;
    ParameterList params_;
    ErrorStyle style_;
    State state_ = State::Closed;
    int depth_ = 0;
    bool rollbackOnly_ = false;
    bool lost_ = false;
    std::string attachedTo_;
    std::unique_ptr<FbSession> session_;
    std::vector<Query*> queries_;
    StatementObserver observer_;
    ReadStore* reads_ = nullptr;
    std::vector<DeferredWrite>* held_ = nullptr;
};

} // namespace envio
