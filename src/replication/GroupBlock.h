#pragma once

#include "db/Rehearsal.h"

#include <optional>
#include <string>
#include <vector>

namespace envio {

// One statement that carries the writes of several events to the destination: each event's writes in a
// block of their own, inside a block whose handler undoes them when the destination refuses any of them (or
// a write meant for one row finds none or several), reports which event it was with the server's error
// code, and ends the statement there. The events before it stay written; those after it are not tried.
struct GroupBlock {
    std::string text;
    std::vector<Value> params;
};

// Whether a write can go in a block: each of its parameters is known to stand for a column of its table
// (the block declares its parameters with the types of those columns).
bool carriedInBlock(const DeferredWrite& write);

// How many of the server's contexts a write takes in a block: an update two, an insert or a delete one. A
// statement holds at most kMostBlockContexts; a block past them is refused whole.
std::size_t blockContexts(const DeferredWrite& write);
constexpr std::size_t kMostBlockContexts = 256;

// The block for these events' writes, in order. `dialect` is the connection's, for the names.
GroupBlock groupBlock(const std::vector<std::vector<DeferredWrite>>& events, int dialect);

// From the block's output row: the position of the event the destination refused, with its error code;
// nullopt when every event was written.
struct GroupRefusal {
    std::size_t event = 0;
    long code = 0;
};
std::optional<GroupRefusal> groupRefusal(const std::vector<Value>& output);

} // namespace envio
