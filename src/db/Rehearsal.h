#pragma once

#include "db/Column.h"
#include "db/Value.h"

#include <exception>
#include <string>
#include <vector>

namespace envio {

// Raised when a rehearsed statement asks for what the rehearsal cannot give: a read it holds no result
// for, or a failure that must not be handled for real. Not an Error: nothing that handles failures takes it.
class NotRehearsed : public std::exception {
public:
    const char* what() const noexcept override { return "not rehearsed"; }
};

// The result of one select, read ahead.
struct StoredResult {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

// Results of selects (text and parameters) a connection's queries are served from memory instead of
// asking the server again.
class ReadStore {
public:
    // What a query opened for a select the store does not hold does.
    enum class OnMiss {
        AskAndKeep,    // asks the server, reads every row and keeps the result for the next time
        NoteAndRefuse, // notes the select among the wanted ones and raises NotRehearsed
    };

    // `once`: each result is served once; asked for again, it counts as missing (a select repeated after
    // writes the store cannot see, such as a row written by the same rehearsal).
    explicit ReadStore(OnMiss onMiss, bool once = false) : onMiss_(onMiss), once_(once) {}

    OnMiss onMiss() const { return onMiss_; }
    void setOnMiss(OnMiss onMiss) { onMiss_ = onMiss; }

    const StoredResult* find(const std::string& text, const std::vector<Value>& params) const;
    // The result to serve a query: find(), taking it when each is served once.
    const StoredResult* serve(const std::string& text, const std::vector<Value>& params);
    void keep(const std::string& text, const std::vector<Value>& params, StoredResult result);
    void noteWanted(const std::string& text, const std::vector<Value>& params);
    // About how much memory the kept results take.
    std::size_t bytes() const { return bytes_; }

    struct Select {
        std::string text;
        std::vector<Value> params;
    };
    // The selects refused for want of a result, each once, in the order they were first asked for.
    const std::vector<Select>& wanted() const { return wanted_; }
    void clear();

private:
    struct Entry {
        Select select;
        StoredResult result;
        bool served = false;
    };
    OnMiss onMiss_;
    bool once_;
    std::size_t bytes_ = 0;
    std::vector<Entry> entries_;
    std::vector<Select> wanted_;
};

// A write a connection was asked to execute while its writes are held back.
struct DeferredWrite {
    std::string text;
    std::vector<Value> params;
    std::string table;                // the table written, when the writer knows it
    std::vector<std::string> columns; // the column each parameter stands for, when the writer knows them
    std::vector<bool> blobs;          // whether that column is a BLOB
    bool exactlyOneRow = false;       // the writer takes any other count of rows as a refusal
};

} // namespace envio
