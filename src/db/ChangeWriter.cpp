/*
 * Turns each recorded change into an insert, update or delete through the writeback helpers and
 * runs it on the provider's connection. It starts a transaction when none runs and marks this on
 * the provider, and only a transaction marked this way is committed or rolled back here. A failing
 * change is caught on its own, counted and passed to the provider's update error handler, which
 * may change the response. The loop stops past maxErrors or on Abort. A lost link, a silent abort
 * or any other escaping exception ends the write after rolling back the transaction it started.
 */
#include "db/ChangeWriter.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/WriteBack.h"

#include <optional>

namespace envio {

int ChangeWriter::write(const std::string& statement, std::vector<Change>& changes, int maxErrors) {
    Query& query = provider_.query();
    Connection& conn = query.connection();
    if (!conn.inTransaction()) {
        conn.startTransaction();
        provider_.setTransactionStarted(true);
    }
    // The rows go back to the table they were read from, whatever the query has executed since.
    const std::string table = writeback::tableName(statement);
    const int dialect = conn.dialect();
    int failures = 0;
    // The flag is cleared before commit or rollback, so a commit that throws is not ended a second
    // time by the outer catch.
    auto endTransaction = [&](bool ok) {
        if (!provider_.transactionStarted())
            return;
        provider_.setTransactionStarted(false);
        if (ok)
            conn.commit();
        else
            conn.rollback();
    };
    try {
        for (Change& e : changes) {
            const UpdateKind kind = e.kind == Change::Kind::Insert   ? UpdateKind::Insert
                                    : e.kind == Change::Kind::Modify ? UpdateKind::Modify
                                                                     : UpdateKind::Delete;
            try {
                if (table.empty())
                    throw Error("Unable to resolve records.  Table name not found.");
                std::vector<const Field*> assigned, keys;
                std::vector<Value> newValues, oldValues;
                // Fields with no column in the row values are skipped. Writable fields flagged as
                // assigned give the new values (never for a delete), and row-identifying fields
                // give the old values as keys (never for an insert); a missing old value becomes
                // NULL.
                for (const auto& f : fields_.fields()) {
                    const int col = fields_.columnOf(f->index());
                    if (col < 0)
                        continue;
                    const auto c = static_cast<std::size_t>(col);
                    if (e.kind != Change::Kind::Delete && !f->readOnly() && c < e.assigned.size() &&
                        e.assigned[c]) {
                        assigned.push_back(f.get());
                        newValues.push_back(e.newValues[c]);
                    }
                    if (e.kind != Change::Kind::Insert && writeback::identifiesRow(*f)) {
                        keys.push_back(f.get());
                        oldValues.push_back(c < e.oldValues.size() ? e.oldValues[c] : Value());
                    }
                }
                std::optional<writeback::Statement> stmt;
                if (e.kind == Change::Kind::Insert)
                    stmt = writeback::insert(table, dialect, assigned, newValues);
                else if (e.kind == Change::Kind::Modify)
                    stmt = writeback::update(table, dialect, assigned, newValues, keys, oldValues);
                else
                    stmt = writeback::remove(table, dialect, keys, oldValues);
                // A change for which no statement is built is passed over and not counted as a
                // failure.
                if (!stmt)
                    continue;
                std::vector<std::string> columns;
                std::vector<bool> blobs;
                auto column = [&](const Field* f) {
                    columns.push_back(f->name());
                    blobs.push_back(isBlobType(f->type()));
                };
                // Column names and blob flags follow the order of assigned fields, then keys,
                // leaving out keys whose old value is NULL.
                for (const Field* f : assigned)
                    column(f);
                for (std::size_t k = 0; k < keys.size(); ++k)
                    if (!oldValues[k].isNull())
                        column(keys[k]);
                // While the connection holds writes back, this reports one row without running
                // anything.
                const std::int64_t affected =
                    conn.executeRowWrite(table, columns, blobs, stmt->text, stmt->params);
                if (affected > 1) {
                    // The write must not stand; in the caller's transaction that undoes the whole of it.
                    if (!provider_.transactionStarted())
                        conn.setRollbackOnly();
                    endTransaction(false);
                    throw Error("Update affected more than 1 record.");
                }
                // No row matched the old key values.
                if (affected < 1)
                    throw Error("Record not found or changed by another user");
            } catch (const SilentAbort&) {
                throw;
            } catch (const LinkLost&) {
                // Not the row's fault: the apply ends with the link, and so does whatever was under way.
                throw;
            } catch (const Error& failure) {
                // Only the first refusal is kept; the held deleted row stands in when the change
                // has no row pointer.
                if (!refusedRow_) {
                    refusedRow_ = e.row ? e.row : e.deleted.get();
                    refusalMessage_ = failure.message();
                }
                // The default is Skip until the count reaches maxErrors: with maxErrors 2,
                // failures one and two default to Skip and the third to Abort. With 0, the first
                // failure aborts.
                UpdateResponse response =
                    failures >= maxErrors ? UpdateResponse::Abort : UpdateResponse::Skip;
                if (provider_.onUpdateError())
                    provider_.onUpdateError()(&provider_, &dataset_, failure, kind, response);
                ++failures;
                if (failures > maxErrors || response == UpdateResponse::Abort)
                    break;
            }
        }
    } catch (...) {
        try {
            // A failing rollback is swallowed so that the original exception is the one that
            // propagates.
            endTransaction(false);
        } catch (...) {
        }
        throw;
    }
    // A single failure, even one the handler skipped, rolls back the whole transaction started
    // here.
    endTransaction(failures <= maxErrors && failures == 0);
    return failures;
}

} // namespace envio
