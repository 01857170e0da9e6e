/*
 * Holds SQL text lines and parameters and opens them as a forward-only dataset whose current row
 * the Field objects read by index. Opening first asks the connection's ReadStore, serving stored
 * rows from memory; otherwise it prepares, binds and executes on the server, in the connection's
 * explicit transaction or a transaction of its own that close commits. Changing text or parameters
 * closes the dataset first. readAll opens, drains every row and closes, and openFromStore uses it
 * to fill the store.
 */
#include "db/Query.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/FbSession.h"
#include "db/FbStatement.h"

namespace envio {

// Names compare case-insensitively; a repeated name gets _1, _2... skipping any name in use: ID,
// ID, ID_1 becomes ID, ID_2, ID_1.
void makeUniqueNames(std::vector<Column>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int suffix = 0;
        for (std::size_t j = 0; j < i; ++j) {
            if (equalsIgnoreCase(columns[j].name, columns[i].name)) {
                std::string candidate;
                do {
                    candidate = columns[i].name + "_" + std::to_string(++suffix);
                } while ([&] {
                    for (std::size_t k = 0; k < columns.size(); ++k)
                        if (k != i && equalsIgnoreCase(columns[k].name, candidate))
                            return true;
                    return false;
                }());
                columns[i].name = candidate;
                break;
            }
        }
    }
}

Query::Query(std::string name, Connection& connection) : name_(std::move(name)), connection_(connection) {
    connection_.attachQuery(this);
}

Query::~Query() {
    try {
        close();
    } catch (...) {
        // A close during destruction has nobody left to report to.
    }
    connection_.detachQuery(this);
}

void Query::fail(const std::string& message) const {
    throw Error(name_ + ": " + message);
}

void Query::clear() {
    close();
    lines_.clear();
    params_.clear();
}

void Query::add(const std::string& line) {
    close();
    lines_.push_back(line);
    params_.clear();
}

void Query::setText(const std::string& text) {
    close();
    lines_.clear();
    lines_.push_back(text);
    params_.clear();
}

void Query::setParameters(std::vector<Value> params) {
    close();
    params_ = std::move(params);
}

// Lines are joined with CRLF.
std::string Query::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i)
            out += "\r\n";
        out += lines_[i];
    }
    return out;
}

bool Query::hasText() const {
    for (const std::string& l : lines_)
        for (char c : l)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return true;
    return false;
}

// Fields are rebuilt after each open, once names are unique, so findField by name picks one
// column.
void Query::buildFields() {
    makeUniqueNames(columns_);
    fields_.clear();
    fields_.reserve(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i)
        fields_.push_back(
            std::make_unique<Field>(static_cast<FieldOwner&>(*this), static_cast<int>(i), columns_[i]));
}

// The first stored row becomes current and the rest wait in served_; an empty result leaves a row
// of nulls, one per column.
void Query::serve(const StoredResult& result) {
    columns_ = result.columns;
    served_ = result.rows;
    servedNext_ = 0;
    serving_ = true;
    buildFields();
    open_ = true;
    eof_ = served_.empty();
    empty_ = eof_;
    if (eof_)
        row_.assign(columns_.size(), Value());
    else
        row_ = std::move(served_[servedNext_++]);
}

// A connection whose reads are being rehearsed serves what its store holds; what it lacks is either asked
// of the server once and kept, or refused.
bool Query::openFromStore() {
    ReadStore* store = connection_.readStore();
    if (!store)
        return false;
    const std::string sql = text();
    if (const StoredResult* kept = store->serve(sql, params_)) {
        serve(*kept);
        return true;
    }
    // In refusing mode the wanted read is noted and NotRehearsed thrown instead of asking the
    // server.
    if (store->onMiss() == ReadStore::OnMiss::NoteAndRefuse) {
        store->noteWanted(sql, params_);
        throw NotRehearsed();
    }
    StoredResult result;
    // The store is switched off so readAll's nested open goes to the server instead of back into
    // this function, and it is put back on both the success and the throw path.
    connection_.setReadStore(nullptr);
    const auto restore = [&] { connection_.setReadStore(store); };
    try {
        result.rows = readAll(result.columns);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    store->keep(sql, params_, result);
    // Serving back through the store gives the query exactly what the store kept.
    serve(*store->serve(sql, params_));
    return true;
}

void Query::open() {
    if (open_)
        return;
    if (!hasText())
        throw Error("Missing query, table name or procedure name");
    if (openFromStore())
        return;
    connection_.connect();
    FbSession& session = connection_.session();
    try {
        isc_tr_handle* tr;
        if (connection_.inTransaction()) {
            tr = session.explicitTransaction().handle();
        } else {
            transaction_ = std::make_unique<FbTransaction>(session.begin(true));
            tr = transaction_->handle();
        }
        // Without parameters the query owns a fresh statement; with them it uses one the session
        // holds, marked kept_ so close only closes its cursor.
        if (params_.empty()) {
            statement_ = std::make_shared<FbStatement>(session);
            statement_->prepare(tr, text());
            kept_ = false;
        } else {
            statement_ = session.preparedStatement(tr, text(), true);
            kept_ = true;
            statement_->bind(tr, params_);
        }
        columns_ = statement_->columns();
        statement_->execute(tr);
        buildFields();
        open_ = true;
        // The first row is fetched at open, so eof_ and isEmpty are known at once.
        eof_ = !statement_->fetch(tr, row_);
        empty_ = eof_;
        if (eof_)
            row_.assign(columns_.size(), Value());
    } catch (...) {
        // Marking the dataset open keeps close from returning early, so a partly built statement
        // or transaction is released.
        open_ = true;
        try {
            close();
        } catch (...) {
        }
        throw;
    }
}

void Query::close() {
    if (!open_ && !statement_ && !transaction_)
        return;
    open_ = false;
    eof_ = true;
    fields_.clear();
    row_.clear();
    served_.clear();
    serving_ = false;
    if (statement_ && kept_)
        statement_->closeCursor(); // the prepared statement stays with the attachment
    statement_.reset();
    if (transaction_) {
        // The transaction is moved out first, so a commit that throws leaves none behind to be
        // committed again.
        auto tr = std::move(transaction_);
        tr->commit();
    }
}

bool Query::isEmpty() const {
    return !open_ || empty_;
}

void Query::next() {
    if (!open_)
        fail("Cannot perform this operation on a closed dataset");
    if (eof_)
        return;
    if (serving_) {
        if (servedNext_ < served_.size())
            row_ = std::move(served_[servedNext_++]);
        else
            eof_ = true;
        return;
    }
    // The same transaction open chose: the query's own if it made one, else the connection's
    // explicit one.
    isc_tr_handle* tr =
        transaction_ ? transaction_->handle() : connection_.session().explicitTransaction().handle();
    try {
        if (!statement_->fetch(tr, row_)) {
            eof_ = true;
        }
    } catch (...) {
        // A failed fetch closes the dataset rather than leave it half read.
        try {
            close();
        } catch (...) {
        }
        throw;
    }
}

std::int64_t Query::execSQL() {
    // execSQL runs through the connection and returns its count, so an open dataset must be closed
    // first.
    if (open_)
        fail("Cannot perform this operation on an open dataset");
    if (!hasText())
        fail("No SQL statement available");
    return connection_.execute(text(), params_);
}

Field& Query::field(int index) {
    if (index < 0 || index >= static_cast<int>(fields_.size()))
        throw Error("List index out of bounds (" + std::to_string(index) + ")");
    return *fields_[static_cast<std::size_t>(index)];
}

Field* Query::findField(std::string_view name) {
    for (auto& f : fields_)
        if (equalsIgnoreCase(f->name(), name))
            return f.get();
    return nullptr;
}

Field& Query::fieldByName(std::string_view name) {
    if (Field* f = findField(name))
        return *f;
    fail("Field '" + std::string(name) + "' not found");
}

const Value& Query::fieldValue(int index) const {
    static const Value null;
    // A closed dataset or an index past the row gives a shared null instead of throwing.
    if (!open_ || index < 0 || static_cast<std::size_t>(index) >= row_.size())
        return null;
    return row_[static_cast<std::size_t>(index)];
}

void Query::assignFieldValue(int, Value) {
    // The dataset is read-only, so every assignment fails.
    fail("Dataset not in edit or insert mode");
}

std::vector<std::vector<Value>> Query::readAll(std::vector<Column>& columns) {
    open();
    std::vector<std::vector<Value>> rows;
    try {
        columns = columns_;
        // The row open already fetched goes first, then the rest; the dataset is closed whether or
        // not reading succeeds.
        if (serving_) {
            if (!eof_)
                rows.push_back(std::move(row_));
            for (; servedNext_ < served_.size(); ++servedNext_)
                rows.push_back(std::move(served_[servedNext_]));
        } else if (!eof_) {
            isc_tr_handle* tr =
                transaction_ ? transaction_->handle() : connection_.session().explicitTransaction().handle();
            rows.push_back(std::move(row_));
            std::vector<Value> row;
            while (statement_->fetch(tr, row))
                rows.push_back(std::move(row));
        }
    } catch (...) {
        try {
            close();
        } catch (...) {
        }
        throw;
    }
    close();
    return rows;
}

} // namespace envio
