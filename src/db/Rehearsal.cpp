/*
 * Keeps select results in a flat list matched by exact statement text and parameter values, so
 * each lookup is a linear scan. keep() stores a result once per select, serve() hands it out and
 * marks it served, and noteWanted() records refused selects.
 */
#include "db/Rehearsal.h"

#include <algorithm>

namespace envio {

const StoredResult* ReadStore::find(const std::string& text, const std::vector<Value>& params) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.select.text == text && e.select.params == params;
    });
    return it == entries_.end() ? nullptr : &it->result;
}

const StoredResult* ReadStore::serve(const std::string& text, const std::vector<Value>& params) {
    for (Entry& e : entries_) {
        if (e.select.text != text || e.select.params != params)
            continue;
        // With once_ set, a second request for the same select is a miss, and the caller gets
        // nullptr just as for a select never kept.
        if (once_ && e.served)
            return nullptr;
        e.served = true;
        return &e.result;
    }
    return nullptr;
}

void ReadStore::keep(const std::string& text, const std::vector<Value>& params, StoredResult result) {
    if (find(text, params))
        return;
    // Only an estimate: each value counts as sizeof(Value) and strings add their length, so a row
    // of an integer and a 10-character string adds 2 * sizeof(Value) + 10.
    for (const auto& row : result.rows)
        for (const Value& v : row)
            bytes_ += sizeof(Value) + (v.kind() == Value::Kind::String ? v.asString().size() : 0);
    entries_.push_back(Entry{Select{text, params}, std::move(result)});
}

void ReadStore::noteWanted(const std::string& text, const std::vector<Value>& params) {
    const bool known = std::any_of(wanted_.begin(), wanted_.end(),
                                   [&](const Select& s) { return s.text == text && s.params == params; });
    if (!known)
        wanted_.push_back(Select{text, params});
}

void ReadStore::clear() {
    entries_.clear();
    wanted_.clear();
    bytes_ = 0;
}

} // namespace envio
