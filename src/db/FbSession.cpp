/*
 * Turns a connection's settings into a Firebird attachment and its transactions, and keeps
 * per-attachment caches of prepared statements and catalog column facts. FbSession builds the
 * attachment parameter block, attaches under the link watch and hands out FbTransaction objects
 * whose parameter block follows the session's TransactionOptions. Each exchange with the server
 * runs inside a LinkWatch::Exchange on the session's slot, and each failure goes to the owning
 * Connection's raiseStatus, which does not return. An FbTransaction owns one transaction handle:
 * zero means nothing is left to end, and a handle still set when the object is dropped is rolled
 * back.
 */
#include "db/FbSession.h"

#include "base/AnsiCodec.h"
#include "db/Connection.h"
#include "db/FbStatement.h"

#include <cstring>

namespace envio {

// Called at the start of every attachment, before its link watch slot is made.
void linkSocketHook();

// fb_interpret writes one message into the buffer and moves p past it, returning 0 when the vector
// has no more messages; a message longer than the 1024-byte buffer is cut.
std::vector<std::string> statusLines(const ISC_STATUS* status) {
    std::vector<std::string> lines;
    const ISC_STATUS* p = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        lines.emplace_back(buffer);
    return lines;
}

namespace {

// Raises through the owner with no attaching slot: the transaction code only runs on an attachment
// that already exists.
[[noreturn]] void raiseStatus(Connection& owner, const ISC_STATUS* status) {
    owner.raiseStatus(status);
}

} // namespace

FbTransaction::FbTransaction(Connection& owner, isc_db_handle* db, LinkWatch::Slot* link,
                             const TransactionOptions& options, bool readOnly)
    : owner_(&owner), link_(link) {
    // The parameter block starts with its version byte, then read or write access.
    std::vector<char> tpb{isc_tpb_version3, readOnly ? char(isc_tpb_read) : char(isc_tpb_write)};
    switch (options.isolation) {
    case TransactionOptions::Isolation::RepeatableRead:
        // Snapshot isolation: the transaction sees the data as it was when it started.
        tpb.push_back(isc_tpb_concurrency);
        break;
    case TransactionOptions::Isolation::DirtyRead:
    case TransactionOptions::Isolation::ReadCommitted:
        // Firebird has no dirty reads; both read the latest committed versions.
        tpb.push_back(isc_tpb_read_committed);
        // rec_version reads the latest committed version of a row instead of waiting for a pending
        // one.
        tpb.push_back(isc_tpb_rec_version);
        break;
    }
    // noWait from begin() arrives here as waitOnLocks false, which also leaves the timeout out.
    tpb.push_back(options.waitOnLocks ? isc_tpb_wait : isc_tpb_nowait);
    if (options.waitOnLocks && options.lockTimeoutSeconds > 0) {
        // The timeout item is followed by its length (4) and the seconds as four little-endian
        // bytes: 30 seconds gives 30, 0, 0, 0.
        tpb.push_back(isc_tpb_lock_timeout);
        tpb.push_back(4);
        for (int shift = 0; shift < 32; shift += 8)
            tpb.push_back(static_cast<char>((options.lockTimeoutSeconds >> shift) & 0xFF));
    }
    ISC_STATUS_ARRAY status{};
    const LinkWatch::Exchange exchange(link_);
    if (isc_start_transaction(status, &handle_, 1, db, static_cast<unsigned short>(tpb.size()), tpb.data())) {
        // A failed start leaves no transaction, so the destructor must not try to roll one back.
        handle_ = 0;
        raiseStatus(owner, status);
    }
}

FbTransaction::~FbTransaction() {
    rollbackQuietly();
}

FbTransaction::FbTransaction(FbTransaction&& other) noexcept
    : owner_(other.owner_), link_(other.link_), handle_(other.handle_) {
    // The moved-from object keeps no handle, so its destructor rolls nothing back.
    other.handle_ = 0;
}

FbTransaction& FbTransaction::operator=(FbTransaction&& other) noexcept {
    if (this != &other) {
        // Ends this object's own transaction before taking over the other one, which would
        // otherwise be left without an owner.
        rollbackQuietly();
        owner_ = other.owner_;
        link_ = other.link_;
        handle_ = other.handle_;
        other.handle_ = 0;
    }
    return *this;
}

// A transaction dropped without its end: whatever it did is undone, and a failure to say so to a server
// that went away changes nothing (the server undoes it when it finds the attachment gone).
void FbTransaction::rollbackQuietly() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status{};
    const LinkWatch::Exchange exchange(link_);
    // The status is deliberately ignored: on failure the handle is only forgotten.
    if (isc_rollback_transaction(status, &handle_))
        handle_ = 0;
}

void FbTransaction::commit() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status{};
    const LinkWatch::Exchange exchange(link_);
    if (isc_commit_transaction(status, &handle_))
        raiseStatus(*owner_, status);
    // After a successful commit there is nothing left to end; a failed commit has already raised
    // above and leaves the handle set.
    handle_ = 0;
}

void FbTransaction::commitRetaining() {
    ISC_STATUS_ARRAY status{};
    const LinkWatch::Exchange exchange(link_);
    // With no handle this is a no-op, as in rollbackRetaining.
    if (handle_ && isc_commit_retaining(status, &handle_))
        raiseStatus(*owner_, status);
}

void FbTransaction::rollbackRetaining() {
    ISC_STATUS_ARRAY status{};
    const LinkWatch::Exchange exchange(link_);
    if (handle_ && isc_rollback_retaining(status, &handle_))
        raiseStatus(*owner_, status);
}

void FbTransaction::rollback() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status{};
    const LinkWatch::Exchange exchange(link_);
    if (isc_rollback_transaction(status, &handle_)) {
        // A rollback that fails (the attachment is gone) still leaves nothing to finish here.
        handle_ = 0;
        raiseStatus(*owner_, status);
    }
    handle_ = 0;
}

namespace {

void addString(std::vector<char>& dpb, char item, const std::string& value) {
    // The block stores each length in one byte, so a value is cut at 255 bytes: a 300-byte value
    // sends its first 255.
    const std::size_t n = std::min<std::size_t>(value.size(), 255);
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(n));
    dpb.insert(dpb.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(n));
}

} // namespace

std::string hostOf(const std::string& location) {
    std::string rest = location;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos) {
        rest = rest.substr(scheme + 3);
        const auto end = rest.find_first_of(":/");
        return end == std::string::npos ? rest : rest.substr(0, end);
    }
    const auto colon = rest.find(':');
    if (colon == std::string::npos || colon < 2) // a plain path, or a drive letter
        return {};
    std::string host = rest.substr(0, colon);
    if (const auto port = host.find('/'); port != std::string::npos)
        host.resize(port);
    return host;
}

FbSession::FbSession(Connection& owner, const std::string& database, const std::string& user,
                     const std::string& password, const std::string& role, int dialect,
                     TransactionOptions options)
    : owner_(owner), dialect_(dialect), options_(options) {
    // A slot exists only for a database reached over the network with a positive bound; a local
    // path or a bound of 0 leaves link_ null, and every Exchange is then given nullptr.
    linkSocketHook();
    const std::string host = hostOf(database);
    if (!host.empty() && options_.networkWaitSeconds > 0)
        link_ = std::make_unique<LinkWatch::Slot>(owner.linkLabel().empty() ? host : owner.linkLabel(),
                                                  std::chrono::seconds(options_.networkWaitSeconds));
    // Texts of the program are code-page bytes; the client library takes the strings of an attachment in
    // UTF-8 when told so, whatever the locale of the process (a user name with "ñ" must still log in).
    auto utf8 = [](const std::string& bytes) { return fromAnsi(bytes).toUtf8().toStdString(); };
    std::vector<char> dpb{isc_dpb_version1};
    // A zero-length item: it tells the library that the location passed to isc_attach_database is
    // UTF-8.
    dpb.push_back(isc_dpb_utf8_filename);
    dpb.push_back(0);
    if (!user.empty())
        addString(dpb, isc_dpb_user_name, utf8(user));
    if (!password.empty())
        addString(dpb, isc_dpb_password, utf8(password));
    if (!role.empty())
        addString(dpb, isc_dpb_sql_role_name, utf8(role));
    // A one-byte value with its length byte (1) in front.
    dpb.push_back(isc_dpb_sql_dialect);
    dpb.push_back(1);
    dpb.push_back(static_cast<char>(dialect));
    // The client's own bound on a server that accepts and never says a word, a little later than the link
    // watch's: it stands in where the watch cannot see the socket, and does not take the watch's place.
    if (link_)
        addString(dpb, isc_dpb_config,
                  "ConnectionTimeout=" + std::to_string(options_.networkWaitSeconds + 5));
    ISC_STATUS_ARRAY status{};
    const std::string location = utf8(database);
    ISC_STATUS failed = 0;
    {
        // The block ends both guards before the failure is raised, since raiseStatus does not
        // return; the slot is still passed so the failure can say whether the watch cut the link
        // while attaching.
        const LinkWatch::Attaching attaching(link_.get());
        const LinkWatch::Exchange exchange(link_.get());
        failed = isc_attach_database(status, static_cast<short>(location.size()), location.c_str(), &db_,
                                     static_cast<short>(dpb.size()), dpb.data());
    }
    if (failed) {
        db_ = 0;
        owner.raiseStatus(status, link_.get());
    }
    if (link_)
        link_->setHandle(db_);
}

FbSession::~FbSession() {
    const LinkWatch::Exchange exchange(link_.get());
    // Cached statements free their handles on this attachment, so they go before the detach; the
    // status of the rollback and the detach is ignored because a destructor cannot raise.
    prepared_.clear();
    ISC_STATUS_ARRAY status{};
    if (explicit_.active())
        isc_rollback_transaction(status, explicit_.handle());
    if (db_)
        isc_detach_database(status, &db_);
    if (link_)
        link_->setHandle(0);
}

std::chrono::seconds FbSession::lockWait() const {
    // The extra time a statement may take while it waits on a locked row: none when the session
    // does not wait, and 0 when the wait has no limit.
    return std::chrono::seconds(options_.waitOnLocks ? options_.lockTimeoutSeconds : 0);
}

std::shared_ptr<FbStatement> FbSession::preparedStatement(isc_tr_handle* tr, const std::string& sql,
                                                          bool withMetadata) {
    constexpr std::size_t kMostStatements = 64;
    // The prefix keeps a text prepared with metadata apart from the same text without it, so both
    // can be cached.
    const std::string key = (withMetadata ? "M" : "-") + sql;
    if (auto it = prepared_.find(key); it != prepared_.end())
        return it->second;
    if (prepared_.size() >= kMostStatements)
        std::erase_if(prepared_, [](const auto& entry) { return entry.second.use_count() == 1; });
    auto statement = std::make_shared<FbStatement>(*this);
    statement->prepare(tr, sql, withMetadata);
    return prepared_.emplace(key, std::move(statement)).first->second;
}

const std::map<std::string, FbSession::ColumnMeta>& FbSession::relationMeta(const std::string& relation,
                                                                            isc_tr_handle* tr) {
    auto it = relations_.find(relation);
    if (it != relations_.end())
        return it->second;
    loadRelationMeta({relation}, tr);
    // loadRelationMeta gives every table it asked for an entry, so a table with no columns in the
    // catalog gets an empty map and is not asked for again.
    return relations_[relation];
}

void FbSession::loadRelationMeta(const std::vector<std::string>& relations, isc_tr_handle* tr) {
    std::vector<Value> missing;
    std::string marks;
    for (const std::string& relation : relations) {
        if (relations_.count(relation))
            continue;
        missing.push_back(Value::string(relation));
        // One marker per table not read yet: three tables give "?, ?, ?".
        marks += marks.empty() ? "?" : ", ?";
    }
    if (missing.empty())
        return;
    auto trimmed = [](const Value& v) {
        std::string name = v.isNull() ? std::string() : v.asString();
        // The catalog's name columns come back padded with blanks, which are trimmed before they
        // are used as keys.
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        return name;
    };
    std::map<std::string, std::map<std::string, ColumnMeta>> read;
    for (const Value& relation : missing)
        read[relation.asString()];
    FbStatement stmt(*this);
    stmt.prepare(tr,
                 "select rf.rdb$relation_name, rf.rdb$field_name, f.rdb$field_precision, "
                 "case when f.rdb$computed_blr is null then 0 else 1 end "
                 "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                 "where rf.rdb$relation_name in (" +
                     marks + ")",
                 false);
    stmt.bind(tr, missing);
    stmt.execute(tr);
    std::vector<Value> row;
    while (stmt.fetch(tr, row)) {
        ColumnMeta m;
        // A null precision (a column type without one) is stored as 0, which describeColumns
        // treats as unknown.
        m.precision = row[2].isNull() ? 0 : static_cast<int>(row[2].asInteger());
        // A column counts as computed when its domain has computed BLR.
        m.computed = !row[3].isNull() && row[3].asInteger() != 0;
        read[trimmed(row[0])].emplace(trimmed(row[1]), m);
    }
    for (auto& [relation, meta] : read)
        relations_.emplace(relation, std::move(meta));
}

} // namespace envio
