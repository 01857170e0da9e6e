/*
 * Prepares, binds, runs and reads Firebird DSQL statements through the old XSQLDA interface, and
 * reads or writes BLOBs for them. prepare() describes the output columns and the input parameters,
 * sizing both descriptors to what the server reports, and describeColumns() points every output
 * column at a buffer the statement owns. bind() encodes the values into input buffers, execute()
 * or executeForRow() runs the statement, and fetch() decodes one row at a time until the cursor
 * ends and closes itself. Each exchange with the server runs inside a LinkWatch::Exchange, and
 * every failure goes to the owning connection's raiseStatus.
 */
#include "db/FbStatement.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/SqlTypes.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace envio {

namespace {

// Frees with free() because makeSqlda allocates with calloc.
struct SqldaDeleter {
    void operator()(XSQLDA* p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

// Zero-filled, and with room for at least one variable: makeSqlda(0) still gives a descriptor with
// sqln 1.
SqldaPtr makeSqlda(int n) {
    const int count = n < 1 ? 1 : n;
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count)));
    if (!p)
        throw std::bad_alloc();
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<short>(count);
    return SqldaPtr(p);
}

// Blobs read and written through the statement's connection and transaction.
class StatementBlobs : public BlobAccess {
public:
    // The transaction is the one the statement runs in, so a BLOB written for a parameter belongs
    // to the same work.
    StatementBlobs(FbSession& session, isc_tr_handle* tr) : session_(session), tr_(tr) {}

    std::string read(const ISC_QUAD& id) override {
        ISC_QUAD blobId = id;
        isc_blob_handle blob = 0;
        ISC_STATUS_ARRAY status{};
        const LinkWatch::Exchange exchange(session_.link());
        if (isc_open_blob2(status, session_.db(), tr_, &blob, &blobId, 0, nullptr))
            session_.owner().raiseStatus(status);
        std::string content;
        char segment[32768];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
            // A return of 0 is a whole segment; isc_segment means the segment was larger than the
            // buffer and this part is still valid, so reading continues.
            if (rc == 0 || status[1] == isc_segment) {
                content.append(segment, got);
                moved();
                continue;
            }
            // End of the BLOB: normal exit from the loop.
            if (status[1] == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY ignored{};
            // The BLOB is closed with a separate status so that the status raised is the one that
            // failed the read.
            isc_close_blob(ignored, &blob);
            session_.owner().raiseStatus(status);
        }
        // The status of the close is not checked: the content is already read.
        isc_close_blob(status, &blob);
        return content;
    }

    ISC_QUAD write(const std::string& content) override {
        ISC_QUAD id{};
        isc_blob_handle blob = 0;
        ISC_STATUS_ARRAY status{};
        const LinkWatch::Exchange exchange(session_.link());
        if (isc_create_blob2(status, session_.db(), tr_, &blob, &id, 0, nullptr))
            session_.owner().raiseStatus(status);
        std::size_t pos = 0;
        while (pos < content.size()) {
            // Segments of at most 32768 bytes: 70000 bytes go as 32768, 32768 and 4464. An empty
            // string writes no segment and closes an empty BLOB.
            const std::size_t chunk = std::min<std::size_t>(content.size() - pos, 32768);
            if (isc_put_segment(status, &blob, static_cast<unsigned short>(chunk), content.data() + pos)) {
                ISC_STATUS_ARRAY ignored{};
                // Cancelling discards the partly written BLOB before the failure is raised.
                isc_cancel_blob(ignored, &blob);
                session_.owner().raiseStatus(status);
            }
            pos += chunk;
            moved();
        }
        if (isc_close_blob(status, &blob))
            session_.owner().raiseStatus(status);
        // The id is what the parameter carries; the BLOB itself is already stored on the server.
        return id;
    }

private:
    // A segment went across: the link is alive, however long the whole BLOB takes.
    void moved() {
        if (LinkWatch::Slot* link = session_.link())
            link->moved();
    }

    FbSession& session_;
    isc_tr_handle* tr_;
};

} // namespace

// Descriptors and the memory behind them. The descriptors hold raw pointers into outData, outNull,
// inData and inNull, so these vectors must not be resized between the call that points into them
// and the call that reads them.
struct FbStatement::Buffers {
    SqldaPtr out;
    SqldaPtr in;
    std::vector<std::vector<char>> outData;
    std::vector<short> outNull;
    // The decoder of each output column, kept from describeColumns for decodeRow.
    std::vector<const SqlType*> outTypes;
    std::vector<std::vector<char>> inData;
    std::vector<short> inNull;
};

FbStatement::FbStatement(FbSession& session) : session_(session), buffers_(std::make_unique<Buffers>()) {
    ISC_STATUS_ARRAY status{};
    const LinkWatch::Exchange exchange(session_.link());
    // Allocating the handle is an exchange with the server, so it is watched like the others.
    if (isc_dsql_allocate_statement(status, session_.db(), &handle_))
        fail(status);
}

FbStatement::~FbStatement() {
    if (handle_) {
        ISC_STATUS_ARRAY status{};
        const LinkWatch::Exchange exchange(session_.link());
        // DSQL_drop frees the statement on the server; a failure here is ignored.
        isc_dsql_free_statement(status, &handle_, DSQL_drop);
    }
}

void FbStatement::fail(const ISC_STATUS* status) const {
    session_.owner().raiseStatus(status);
}

void FbStatement::prepare(isc_tr_handle* tr, const std::string& sql, bool withMetadata) {
    ISC_STATUS_ARRAY status{};
    std::optional<LinkWatch::Exchange> exchange(std::in_place, session_.link());
    // A first guess of 20 columns; the prepare call fills sqld with the real count.
    buffers_->out = makeSqlda(20);
    if (isc_dsql_prepare(status, tr, &handle_, 0, sql.c_str(),
                         static_cast<unsigned short>(session_.dialect()), buffers_->out.get()))
        fail(status);
    // More columns than slots: with 35 columns a descriptor of 35 is made and described again.
    if (buffers_->out->sqld > buffers_->out->sqln) {
        buffers_->out = makeSqlda(buffers_->out->sqld);
        if (isc_dsql_describe(status, &handle_, 1, buffers_->out.get()))
            fail(status);
    }
    // The same two-step sizing for the input parameters, starting from 10.
    buffers_->in = makeSqlda(10);
    if (isc_dsql_describe_bind(status, &handle_, 1, buffers_->in.get()))
        fail(status);
    if (buffers_->in->sqld > buffers_->in->sqln) {
        buffers_->in = makeSqlda(buffers_->in->sqld);
        if (isc_dsql_describe_bind(status, &handle_, 1, buffers_->in.get()))
            fail(status);
    }

    char item = isc_info_sql_stmt_type;
    char info[16]{};
    if (isc_dsql_sql_info(status, &handle_, 1, &item, sizeof info, info))
        fail(status);
    int type = 0;
    // The reply is the item, a two-byte length, then the type value.
    if (info[0] == isc_info_sql_stmt_type) {
        const short len = static_cast<short>(isc_vax_integer(info + 1, 2));
        type = static_cast<int>(isc_vax_integer(info + 3, len));
    }
    // Only selects open a cursor; everything else, including a procedure that returns one row,
    // runs through isc_dsql_execute2.
    returnsRows_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    // Ends the watched exchange first: describeColumns may run the catalog query, which makes
    // exchanges of its own.
    exchange.reset();
    describeColumns(tr, withMetadata);
}

void FbStatement::describeColumns(isc_tr_handle* tr, bool withMetadata) {
    XSQLDA* out = buffers_->out.get();
    const int n = out->sqld;
    columns_.clear();
    columns_.reserve(static_cast<std::size_t>(n));
    buffers_->outData.assign(static_cast<std::size_t>(n), {});
    buffers_->outNull.assign(static_cast<std::size_t>(n), 0);
    buffers_->outTypes.assign(static_cast<std::size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& var = out->sqlvar[i];
        Column c;
        c.name.assign(var.aliasname, static_cast<std::size_t>(var.aliasname_length));
        c.relation.assign(var.relname, static_cast<std::size_t>(var.relname_length));
        c.origin.assign(var.sqlname, static_cast<std::size_t>(var.sqlname_length));
        // The low bit of sqltype is the nullable flag, so a clear bit means the column cannot be
        // null.
        c.required = (var.sqltype & 1) == 0;
        const SqlType& type = sqlType(var.sqltype & ~1);
        type.describe(var, c);
        if (withMetadata && !c.relation.empty()) {
            const auto& meta = session_.relationMeta(c.relation, tr);
            auto it = meta.find(c.origin);
            if (it != meta.end()) {
                // The catalog's precision replaces the described one only for ShortDecimal
                // columns; a computed column is marked read-only.
                if (it->second.precision > 0 && (c.type == FieldType::ShortDecimal))
                    c.precision = it->second.precision;
                c.readOnly = it->second.computed;
            }
        }
        // Too wide for ShortDecimal: NUMERIC(18,2) has precision 18 and becomes ExactDecimal, and
        // so does a scale of 6 at any precision.
        if (c.type == FieldType::ShortDecimal && (c.precision > 14 || c.scale > 4))
            c.type = FieldType::ExactDecimal;
        if (c.type == FieldType::ExactDecimal && c.precision > 32)
            c.precision = 32;

        // Output buffer for the column.
        const std::size_t len = static_cast<std::size_t>(var.sqllen) + type.outputPrefix;
        buffers_->outTypes[static_cast<std::size_t>(i)] = &type;
        buffers_->outData[static_cast<std::size_t>(i)].assign(len + 1, 0);
        var.sqldata = buffers_->outData[static_cast<std::size_t>(i)].data();
        var.sqlind = &buffers_->outNull[static_cast<std::size_t>(i)];
        columns_.push_back(std::move(c));
    }
}

int FbStatement::parameterCount() const {
    // 0 before a prepare has made the input descriptor.
    return buffers_->in ? buffers_->in->sqld : 0;
}

void FbStatement::bind(isc_tr_handle* tr, const std::vector<Value>& params) {
    XSQLDA* in = buffers_->in.get();
    const int n = in->sqld;
    // Too few values is an error naming the first one missing: 2 values for 3 markers names
    // parameter 3. Extra values are ignored.
    if (static_cast<int>(params.size()) < n)
        throw Error("No value for parameter '" + std::to_string(params.size() + 1) + "'");
    buffers_->inData.assign(static_cast<std::size_t>(n), {});
    buffers_->inNull.assign(static_cast<std::size_t>(n), 0);
    StatementBlobs blobs(session_, tr);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& var = in->sqlvar[i];
        const Value& v = params[static_cast<std::size_t>(i)];
        auto& data = buffers_->inData[static_cast<std::size_t>(i)];
        short& ind = buffers_->inNull[static_cast<std::size_t>(i)];
        // Every parameter is made nullable so the server reads its indicator.
        var.sqltype = static_cast<short>(var.sqltype | 1);
        var.sqlind = &ind;
        if (v.isNull()) {
            // A null sends indicator -1 with eight zero bytes behind the data pointer.
            ind = -1;
            data.assign(8, 0);
            var.sqldata = data.data();
            continue;
        }
        ind = 0;
        // The type writes the value into this parameter's buffer, creating a BLOB through the
        // transaction when the column is one; the index given is 1-based.
        sqlType(var.sqltype & ~1).encode(var, v, i + 1, data, blobs);
    }
}

void FbStatement::execute(isc_tr_handle* tr) {
    ISC_STATUS_ARRAY status{};
    // A statement may wait for a row another transaction holds: that wait is bounded by the server.
    const LinkWatch::Exchange exchange(session_.link(), session_.lockWait());
    // No input descriptor is passed when the statement has no parameters.
    XSQLDA* in = buffers_->in->sqld > 0 ? buffers_->in.get() : nullptr;
    if (returnsRows_) {
        if (isc_dsql_execute(status, tr, &handle_, 1, in))
            fail(status);
        cursorOpen_ = true;
    } else {
        // A statement that returns one row without a cursor fills the output buffers here.
        XSQLDA* out = buffers_->out->sqld > 0 ? buffers_->out.get() : nullptr;
        if (isc_dsql_execute2(status, tr, &handle_, 1, in, out))
            fail(status);
    }
}

bool FbStatement::fetch(isc_tr_handle* tr, std::vector<Value>& row) {
    // No cursor: the statement gave no rows, or its rows are already read.
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status{};
    std::optional<LinkWatch::Exchange> exchange(std::in_place, session_.link());
    const ISC_STATUS rc = isc_dsql_fetch(status, &handle_, 1, buffers_->out.get());
    // Ends the exchange before decoding, because BLOB columns are read through exchanges of their
    // own.
    exchange.reset();
    // 100 is the end of the cursor, which is closed so the statement can run again.
    if (rc == 100) {
        closeCursor();
        return false;
    }
    if (rc)
        fail(status);
    decodeRow(tr, row);
    return true;
}

void FbStatement::executeForRow(isc_tr_handle* tr, std::vector<Value>& row) {
    ISC_STATUS_ARRAY status{};
    std::optional<LinkWatch::Exchange> exchange(std::in_place, session_.link(), session_.lockWait());
    XSQLDA* in = buffers_->in->sqld > 0 ? buffers_->in.get() : nullptr;
    if (isc_dsql_execute2(status, tr, &handle_, 1, in, buffers_->out.get()))
        fail(status);
    // As in fetch, the exchange ends before BLOB columns are read.
    exchange.reset();
    decodeRow(tr, row);
}

void FbStatement::decodeRow(isc_tr_handle* tr, std::vector<Value>& row) {
    const XSQLDA* out = buffers_->out.get();
    row.resize(static_cast<std::size_t>(out->sqld));
    StatementBlobs blobs(session_, tr);
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR& var = out->sqlvar[i];
        const SqlType& type = *buffers_->outTypes[static_cast<std::size_t>(i)];
        row[static_cast<std::size_t>(i)] =
            (var.sqltype & 1) && *var.sqlind < 0 ? Value::null() : type.decode(var, blobs);
    }
}

std::int64_t FbStatement::rowsAffected() {
    ISC_STATUS_ARRAY status{};
    char item = isc_info_sql_records;
    char info[64]{};
    const LinkWatch::Exchange exchange(session_.link());
    if (isc_dsql_sql_info(status, &handle_, 1, &item, sizeof info, info))
        fail(status);
    if (info[0] != isc_info_sql_records)
        return 0;
    std::int64_t total = 0;
    // The reply is the item, a two-byte length, then sub-items that are each a kind, a two-byte
    // length and a count.
    const char* p = info + 3;
    while (*p != isc_info_end && p < info + sizeof info) {
        const char kind = *p++;
        const short len = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const long count = isc_vax_integer(p, len);
        p += len;
        // Only writes count: an update of 3 rows reports an update count of 3 and insert and
        // delete counts of 0, giving 3; the select count is skipped.
        if (kind == isc_info_req_update_count || kind == isc_info_req_delete_count ||
            kind == isc_info_req_insert_count)
            total += count;
    }
    return total;
}

void FbStatement::closeCursor() {
    if (!cursorOpen_)
        return;
    // The flag is cleared first, so a failed close is not tried again.
    cursorOpen_ = false;
    ISC_STATUS_ARRAY status{};
    const LinkWatch::Exchange exchange(session_.link());
    // DSQL_close closes only the cursor; the statement stays prepared and can be executed again.
    isc_dsql_free_statement(status, &handle_, DSQL_close);
}

} // namespace envio
