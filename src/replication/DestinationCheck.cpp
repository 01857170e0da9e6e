/*
 * Compares one destination's replicated tables with the origin's without writing anything, and
 * keeps the attachments and column descriptions a repair goes on with. check() first digests both
 * sides through compareTables. For keys whose digests differ it then reads the rows on each side
 * and compares them through a CopyPreview, so differences that the copy's own conversion explains
 * are dropped. Keys with a pending event bound for the destination are set apart as in transit.
 * The per-table state is cleared at each check and rebuilt lazily, and rows_ is attached only when
 * rows must be read.
 */
#include "replication/DestinationCheck.h"

#include "db/Error.h"
#include "db/Query.h"
#include "db/SqlLiteral.h"
#include "db/WriteBack.h"
#include "replication/KeyedRows.h"
#include "replication/OperatorTexts.h"
#include "replication/PendingFigures.h"
#include "replication/ReplicationEvent.h"
#include "replication/TableColumns.h"

#include <algorithm>
#include <map>
#include <set>

namespace envio {

namespace {

// The columns of a table as a connection describes them; none when the table is not there.
std::optional<std::vector<Column>> describe(Connection& connection, const char* table) {
    // FIRST 0 returns no rows, only the column description.
    Query query("QVerifica", connection);
    query.setText("SELECT FIRST 0 * FROM " + writeback::quoteName(table, connection.dialect(), true));
    try {
        query.open();
    } catch (const LinkLost&) {
        throw;
    } catch (const Error&) {
        return std::nullopt;
    }
    std::vector<Column> columns = query.columns();
    query.close();
    return columns;
}

} // namespace

std::vector<PendingKey> pendingKeys(Connection& origin, const std::string& code) {
    Query query("QEventos", origin);
    // What a run would send (a failed event is sent again unless the run leaves them out).
    query.setText(
        "select RPEV_TIPO, RPEV_IDDOC, RPEV_CODIGO, RPEV_OPER, RPEV_ERROR from REPLICA_EVENTOS where " +
        sendableCondition(false) + " and RPEV_COMPANIA = " + sqlTextLiteral(code));
    query.open();
    std::vector<PendingKey> keys;
    for (; !query.eof(); query.next()) {
        // Only the fields eventTarget reads are filled; an event it maps to no table and key is
        // skipped.
        ReplicationEvent e;
        e.type = query.field(0).AsInteger();
        e.document = query.field(1).AsString();
        e.code = query.field(2).AsString();
        e.letter = query.field(3).AsString();
        if (auto target = eventTarget(e))
            keys.push_back(PendingKey{std::move(*target), query.field(4).AsString()});
    }
    query.close();
    return keys;
}

DestinationCheck::DestinationCheck(const ParameterList& origin, const ParameterList& destination,
                                   const SendSettings& settings, SharedDigests* shared)
    : settings_(settings), shared_(shared), origin_("DBEnvio", origin), digests_("DBCiaResumen", destination),
      rows_("DBCia", destination), tables_(verifiedTables().size()) {
    // The origin's attachment gives up on a silent server after the configured wait, and is
    // labelled with its own name.
    origin_.setParameter("NetworkWait", std::to_string(settings.networkWaitSeconds));
    origin_.setLinkLabel(origin_.name());
    digests_.setParameter("SQLDialect", "3");
    // Each state points into verifiedTables(), so tables_ keeps that list's order and size.
    for (std::size_t i = 0; i < tables_.size(); ++i)
        tables_[i].table = &verifiedTables()[i];
}

DestinationCheck::~DestinationCheck() = default;

void DestinationCheck::attach(Connection& c, const DestinationSummary& d) {
    aimAtDestination(c, d, settings_);
    c.connect();
}

Connection& DestinationCheck::destinationRows() {
    // The connection is attached on first use after a check, and again whenever its link was lost,
    // always to the destination of the last check.
    if (!rows_.isOpen() || rows_.linkLost())
        attach(rows_, current_);
    return rows_;
}

std::unique_ptr<Connection> DestinationCheck::attachAgain() {
    // Copying rows_'s parameters makes the new attachment the same way rows_ is made.
    auto c = std::make_unique<Connection>("DBCia", rows_.parameters());
    attach(*c, current_);
    return c;
}

CopyPreview& DestinationCheck::preview(std::size_t index) {
    TableState& state = tables_[index];
    // The preview is built once per check; columns already recorded by compareRows are reused, and
    // only empty lists are described. A table absent on one side gives no columns there, so its
    // named columns resolve to -1.
    if (!state.preview) {
        if (state.originColumns.empty())
            state.originColumns = describe(origin_, state.table->name).value_or(std::vector<Column>{});
        if (state.destinationColumns.empty())
            state.destinationColumns =
                describe(destinationRows(), state.table->name).value_or(std::vector<Column>{});
        state.preview =
            std::make_unique<CopyPreview>(state.table->name, state.originColumns, state.destinationColumns);
    }
    return *state.preview;
}

DestinationDrift DestinationCheck::check(const DestinationSummary& d) {
    // current_ is set first because destinationRows() and attachAgain() attach to it.
    current_ = d;
    // Disconnecting rows_ and clearing the per-table state keeps nothing from the previous
    // destination.
    rows_.disconnect();
    for (TableState& t : tables_) {
        t.originColumns.clear();
        t.destinationColumns.clear();
        t.preview.reset();
    }
    DestinationDrift drift;
    drift.code = d.code;
    drift.name = d.name;
    drift.location = d.location;
    try {
        // Only the digests' attachment is made up front; a failure here returns the destination
        // unchecked, with no table entries.
        attach(digests_, d);
    } catch (const LinkSilent& silent) {
        drift.error = silentServerText(d.location, silent.host(), silent.seconds());
        return drift;
    } catch (const Error&) {
        drift.error = unreachableText(d.location);
        return drift;
    }
    try {
        std::vector<TableDigestPair> pairs;
        std::vector<std::size_t> compared;
        std::vector<std::string> names;
        for (const TableState& t : tables_)
            names.emplace_back(t.table->name);
        std::map<std::string, std::vector<Column>> originTables;
        try {
            // abandonForOrigin does not return, so from here on originTables is filled.
            originTables = describeTables(origin_, names);
        } catch (const LinkLost& lost) {
            abandonForOrigin(lost);
        }
        const std::map<std::string, std::vector<Column>> destinationTables = describeTables(digests_, names);
        for (std::size_t i = 0; i < tables_.size(); ++i) {
            TableDrift t;
            t.table = tables_[i].table->name;
            const auto o = originTables.find(t.table);
            const auto e = destinationTables.find(t.table);
            // A table absent on either side gets an error and is not compared; when the origin has
            // it, the text names the destination as the side lacking it.
            if (o == originTables.end() || e == destinationTables.end()) {
                t.error = std::string("la tabla no existe en ") +
                          (o != originTables.end() ? "el destino" : "el origen");
            } else if (auto pair = digestSql(*tables_[i].table, o->second, e->second)) {
                pairs.push_back(std::move(*pair));
                // compared maps each digest pair back to its index in tables_.
                compared.push_back(i);
            } else {
                t.error = "faltan columnas de la clave";
            }
            drift.tables.push_back(std::move(t));
        }
        std::vector<KeyDifferences> differences;
        try {
            differences = compareTables(origin_, digests_, pairs, shared_);
        } catch (const LinkLost& lost) {
            // If the digests' link is still intact, the lost link is the origin's, which ends the
            // whole check; otherwise the destination's loss is rethrown and caught below as this
            // destination's failure.
            if (!digests_.linkLost())
                abandonForOrigin(lost);
            throw;
        }
        std::vector<PendingKey> transit;
        bool anyDifference = false;
        for (const KeyDifferences& k : differences)
            anyDifference = anyDifference || !k.missing.empty() || !k.extra.empty() || !k.changed.empty();
        // Pending events are read only when some table differs.
        if (anyDifference) {
            try {
                transit = pendingKeys(origin_, d.code);
            } catch (const LinkLost& lost) {
                abandonForOrigin(lost);
            }
        }
        for (std::size_t c = 0; c < compared.size(); ++c) {
            const std::size_t i = compared[c];
            TableDrift& t = drift.tables[i];
            KeyDifferences& k = differences[c];
            t.originRows = k.originRows;
            t.destinationRows = k.destinationRows;
            // moving holds every key of this table with a pending event, whether or not that key
            // differs.
            std::set<std::string> moving;
            for (const PendingKey& e : transit) {
                if (e.target.table != tables_[i].table)
                    continue;
                moving.insert(keyText(e.target.key));
                if (!e.note.empty())
                    t.refusedInTransit[keyText(e.target.key)] = e.note;
            }
            // A differing key with a pending event goes to inTransit instead of its own list.
            auto sortOut = [&](std::vector<TableKey>& keys, std::vector<TableKey>& into) {
                for (TableKey& key : keys)
                    (moving.count(keyText(key)) ? t.inTransit : into).push_back(std::move(key));
            };
            sortOut(k.missing, t.missing);
            sortOut(k.extra, t.extra);
            std::vector<TableKey> changed;
            // Changed keys that are not in transit are listed as different only if compareRows
            // confirms it.
            sortOut(k.changed, changed);
            if (!changed.empty())
                compareRows(i, changed, t);
            sortKeys(t.missing);
            sortKeys(t.extra);
            sortKeys(t.different);
            sortKeys(t.inTransit);
            // Notes are kept only for keys that both differ and are in transit.
            std::erase_if(t.refusedInTransit, [&](const auto& note) {
                return std::none_of(t.inTransit.begin(), t.inTransit.end(),
                                    [&](const TableKey& k) { return keyText(k) == note.first; });
            });
        }
        // checked is set only after every compared table has gone through.
        drift.checked = true;
        drift.checkedAt = QDateTime::currentDateTime();
    } catch (const LinkSilent& silent) {
        drift.error = linkLostText(d.location, silenceText(silent.host(), silent.seconds()));
        drift.checked = false;
    } catch (const LinkLost& lost) {
        drift.error = linkLostText(d.location, lost.what());
        drift.checked = false;
    } catch (const DatabaseError& refused) {
        // The server would not give what the check reads (a column it computes and cannot, say): this
        // destination stays unchecked, in the server's words, and the others are checked all the same.
        drift.error = refused.what();
        drift.checked = false;
        // A server refusal drops all table results, whereas a lost link keeps the tables listed so
        // far.
        drift.tables.clear();
    }
    return drift;
}

// The rows of keys whose digests differ, read from both sides and compared as the appliers would write
// them: a difference the copy's own conversion explains is none.
void DestinationCheck::compareRows(std::size_t index, const std::vector<TableKey>& changed,
                                   TableDrift& drift) {
    TableState& state = tables_[index];
    // Destination rows are read through the appliers' attachment; its column description fills in
    // an empty one.
    TableRows destination = readKeyedRows(destinationRows(), *state.table, changed);
    if (state.destinationColumns.empty())
        state.destinationColumns = destination.columns;
    TableRows origin;
    try {
        origin = readKeyedRows(origin_, *state.table, changed);
    } catch (const LinkLost& lost) {
        abandonForOrigin(lost);
    }
    // Origin columns from the read replace the described ones only when the read returned some.
    if (!origin.columns.empty())
        state.originColumns = origin.columns;
    CopyPreview& copy = preview(index);
    for (const TableKey& key : changed) {
        const std::string text = keyText(key);
        const auto& originRows = origin.byKey[text];
        const auto& destinationRows = destination.byKey[text];
        // A key whose rows came or went since the digests is told as it stands now.
        if (originRows.empty() || destinationRows.empty()) {
            // A key now found only on the origin is missing, and one found only on the destination
            // is extra; a key gone from both is dropped.
            if (!originRows.empty())
                drift.missing.push_back(key);
            else if (!destinationRows.empty())
                drift.extra.push_back(key);
            continue;
        }
        // Different row counts under one key mean different, without converting any row.
        bool same = originRows.size() == destinationRows.size();
        try {
            std::vector<std::string> expected;
            std::vector<std::string> held;
            for (std::size_t r = 0; same && r < originRows.size(); ++r) {
                // Each origin row is copied into a fresh row, as an insert would write it, before
                // it is normalised.
                expected.push_back(copy.normalForm(copy.copy(originRows[r], nullptr)));
                held.push_back(copy.normalForm(destinationRows[r]));
            }
            // Sorting makes the comparison ignore row order: origin rows A, B and destination rows
            // B, A count as the same.
            std::sort(expected.begin(), expected.end());
            std::sort(held.begin(), held.end());
            same = same && expected == held;
        } catch (const LinkLost&) {
            // A lost link is raised to the caller rather than counted as a difference.
            throw;
        } catch (const Error&) {
            same = false; // a row the copy cannot write is not held as it would be
        }
        if (!same)
            drift.different.push_back(key);
    }
}

} // namespace envio
