/*
 * Packs the held writes of several events into one Firebird EXECUTE BLOCK statement. Each write's
 * "?" marks become named block parameters. Each parameter is declared with the type of the column
 * it is compared with, or as sized text for a short BLOB. A write whose marks cannot all be tied
 * to a column cannot go in a block. groupBlock joins the statements in event order and gives each
 * event a handler that reports its position. groupRefusal reads that report back from the
 * statement's output row.
 */
#include "replication/GroupBlock.h"

#include "db/ParameterList.h"
#include "db/SqlScan.h"
#include "db/WriteBack.h"

#include <algorithm>

namespace envio {

namespace {

using sqlscan::isBlank;
using sqlscan::isWordChar;

// Positions of the "?" parameter marks of a statement, outside literals and quoted names.
std::vector<std::size_t> parameterMarks(const std::string& text) {
    std::vector<std::size_t> marks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            // Jumps past the quoted span: the loop's ++i then lands on the position skipQuoted
            // returns, so a "?" inside a literal or a quoted name is never taken as a mark.
            i = sqlscan::skipQuoted(text, i) - 1;
        } else if (c == '?') {
            marks.push_back(i);
        }
    }
    return marks;
}

// The column a "column = ?" mark compares; empty when the mark stands anywhere else.
std::string comparedColumn(const std::string& text, std::size_t mark) {
    // Walks back from the mark over blanks, an "=", more blanks, then word characters: "PRICE = ?"
    // gives "PRICE", while "X > ?" or a mark in a value list gives empty.
    std::size_t i = mark;
    while (i > 0 && isBlank(text[i - 1]))
        --i;
    if (i == 0 || text[i - 1] != '=')
        return {};
    --i;
    while (i > 0 && isBlank(text[i - 1]))
        --i;
    const std::size_t end = i;
    while (i > 0 && isWordChar(text[i - 1]))
        --i;
    return text.substr(i, end - i);
}

struct Resolved {
    std::string table;
    std::vector<std::string> columns;
};

std::optional<Resolved> resolve(const DeferredWrite& w) {
    Resolved r{w.table.empty() ? writeback::tableName(w.text) : w.table, w.columns};
    // A table taken from a quoted name is refused, so only plain names reach quoteName.
    if (r.table.empty() || r.table.front() == '"')
        return std::nullopt;
    // With no column list given, each mark must be a "column = ?" comparison; a single mark that
    // is not makes the write unfit for a block.
    if (r.columns.empty() && !w.params.empty()) {
        for (std::size_t mark : parameterMarks(w.text)) {
            r.columns.push_back(comparedColumn(w.text, mark));
            if (r.columns.back().empty())
                return std::nullopt;
        }
    }
    // Each parameter needs exactly one column for its declared type.
    if (r.columns.size() != w.params.size())
        return std::nullopt;
    return r;
}

// The statement with its marks replaced by the block's parameters, numbered from `first`.
std::string withNamedParameters(const std::string& text, std::size_t first) {
    std::string out;
    std::size_t from = 0;
    std::size_t n = first;
    for (std::size_t mark : parameterMarks(text)) {
        // Marks are numbered across the whole block: with first = 5, "A = ? and B = ?" becomes "A
        // = :P5 and B = :P6".
        out += text.substr(from, mark - from) + ":P" + std::to_string(n++);
        from = mark + 1;
    }
    return out + text.substr(from);
}

// A BLOB's content up to this size goes in the block as text of its own length, which the server turns
// into the BLOB: one message with the block instead of several to create each BLOB beforehand.
constexpr std::size_t kMostBlobText = 16000;

std::string parameterType(const DeferredWrite& w, std::size_t p, const std::string& table,
                          const std::string& column) {
    const Value& v = w.params[p];
    if (p < w.blobs.size() && w.blobs[p] && v.kind() == Value::Kind::String &&
        v.asString().size() <= kMostBlobText) {
        // Sizes go up in steps, so that blocks of the same writes have the same text and stay prepared.
        std::size_t size = 256;
        // A 700-byte text goes 256, 512, 1024, so it is declared VARCHAR(1024). The min keeps the
        // declaration at 16000 at most.
        while (size < v.asString().size())
            size *= 2;
        return "VARCHAR(" + std::to_string(std::min(size, kMostBlobText)) + ") CHARACTER SET NONE";
    }
    return "TYPE OF COLUMN " + table + "." + column;
}

} // namespace

std::size_t blockContexts(const DeferredWrite& write) {
    std::size_t i = 0;
    while (i < write.text.size() && isBlank(write.text[i]))
        ++i;
    std::size_t e = i;
    while (e < write.text.size() && isWordChar(write.text[e]))
        ++e;
    const std::string verb = write.text.substr(i, e - i);
    // Only the statement's first word is looked at; any verb other than insert or delete, update
    // among them, counts two contexts.
    return equalsIgnoreCase(verb, "insert") || equalsIgnoreCase(verb, "delete") ? 1 : 2;
}

bool carriedInBlock(const DeferredWrite& write) {
    return resolve(write).has_value();
}

GroupBlock groupBlock(const std::vector<std::vector<DeferredWrite>>& events, int dialect) {
    GroupBlock block;
    std::string declarations;
    std::string body;
    std::size_t next = 1;
    for (std::size_t e = 0; e < events.size(); ++e) {
        if (events[e].empty())
            continue;
        // The outer BEGIN holds the event's handler; the inner one holds its writes.
        body += "BEGIN\r\nBEGIN\r\n";
        for (const DeferredWrite& w : events[e]) {
            const auto resolved = resolve(w);
            if (!resolved)
                throw std::logic_error("a write that cannot go in a block");
            const std::string table = writeback::quoteName(resolved->table, dialect, true);
            for (std::size_t p = 0; p < w.params.size(); ++p) {
                declarations +=
                    std::string(declarations.empty() ? "" : ",\r\n") + "P" + std::to_string(next + p) + " " +
                    parameterType(w, p, table, writeback::quoteName(resolved->columns[p], dialect, false)) +
                    " = ?";
            }
            block.params.insert(block.params.end(), w.params.begin(), w.params.end());
            body += withNamedParameters(w.text, next) + ";\r\n";
            next += w.params.size();
            // Dividing by the zero variable raises an error, so a write meant for one row that
            // finds none or several goes to the event's handler like a refused write.
            if (w.exactlyOneRow)
                body += "IF (ROW_COUNT <> 1) THEN ZERO = 1 / ZERO;\r\n";
        }
        // REFUSED is the event's index in `events`, empty events included, so it counts from the
        // first event passed in. SUSPEND sends the row and EXIT ends the statement, leaving later
        // events untried.
        body += "END\r\nWHEN ANY DO\r\nBEGIN\r\nREFUSED = " + std::to_string(e) +
                ";\r\nCODE = GDSCODE;\r\nSUSPEND;\r\nEXIT;\r\nEND\r\nEND\r\n";
    }
    // Declarations and block.params are built in the same order, so the statement's positional "?"
    // values bind to P1, P2 and on. The final SUSPEND sends REFUSED = -1 when every event went
    // through.
    block.text = "EXECUTE BLOCK" + (declarations.empty() ? std::string() : " (\r\n" + declarations + ")") +
                 "\r\nRETURNS (REFUSED INTEGER, CODE INTEGER)\r\nAS\r\nDECLARE ZERO INTEGER = 0;\r\nBEGIN\r\n"
                 "REFUSED = -1;\r\nCODE = 0;\r\n" +
                 body + "SUSPEND;\r\nEND";
    return block;
}

std::optional<GroupRefusal> groupRefusal(const std::vector<Value>& output) {
    // An output row of -1, or one that is short or not an integer, means nothing was refused. A
    // code that is not an integer is reported as 0.
    if (output.size() < 2 || output[0].kind() != Value::Kind::Integer || output[0].asInteger() < 0)
        return std::nullopt;
    return GroupRefusal{static_cast<std::size_t>(output[0].asInteger()),
                        output[1].kind() == Value::Kind::Integer ? static_cast<long>(output[1].asInteger())
                                                                 : 0};
}

} // namespace envio
