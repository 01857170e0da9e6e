#pragma once

#include "db/Connection.h"
#include "replication/CopyPreview.h"
#include "replication/DigestSql.h"
#include "replication/DriftReport.h"
#include "replication/RangeCompare.h"
#include "replication/RunObserver.h"
#include "replication/SendLane.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace envio {

// Checks whether one destination holds exactly the origin's rows of the six replicated tables, as the
// appliers would write them, without writing anything anywhere: both servers digest their tables (see
// compareTables), then the rows of the keys whose digests differ are read from both sides and compared with
// the appliers' own copy. Keys with an event on its way to the destination are set apart.
//
// It works on attachments of its own: the origin's, the destination's for the digests (dialect 3, which
// the 64-bit hashes need) and, only when rows must be read, the destination's as the appliers attach to it
// (dialect 1). A repair goes on with the same attachments.
class DestinationCheck {
public:
    DestinationCheck(const ParameterList& origin, const ParameterList& destination,
                     const SendSettings& settings, SharedDigests* shared = nullptr);
    ~DestinationCheck();
    DestinationCheck(const DestinationCheck&) = delete;
    DestinationCheck& operator=(const DestinationCheck&) = delete;

    // Checks the destination `d` (code, name and location given). A destination that cannot be reached, or
    // whose server stays silent, comes back unchecked with the reason; the origin's failures are raised.
    DestinationDrift check(const DestinationSummary& d);

    // What a repair needs of the last check, per table in the order of verifiedTables().
    struct TableState {
        const VerifiedTable* table = nullptr;
        std::vector<Column> originColumns;      // as the origin's attachment describes them
        std::vector<Column> destinationColumns; // as the appliers' attachment to the destination does
        std::unique_ptr<CopyPreview> preview;   // made when rows were read
    };
    TableState& table(std::size_t index) { return tables_[index]; }
    Connection& origin() { return origin_; }
    // Whether the origin's attachment was lost (its link went away, or was cut for silence).
    bool originLost() const { return origin_.linkLost(); }
    // The destination as the appliers attach to it, attached on first use.
    Connection& destinationRows();
    // Another attachment to the destination checked last, as the appliers attach to it.
    std::unique_ptr<Connection> attachAgain();
    // The preview of a table's copy, its columns described on both sides first if need be.
    CopyPreview& preview(std::size_t index);

private:
    void attach(Connection& connection, const DestinationSummary& d);
    void compareRows(std::size_t index, const std::vector<RowKey>& changed, TableDrift& drift);

    const SendSettings& settings_;
    SharedDigests* shared_;
    Connection origin_;
    Connection digests_;
    Connection rows_;
    DestinationSummary current_;
    std::vector<TableState> tables_;
};

// Raises the failure that ends a check or a repair of every destination when the origin's link is lost or its
// server goes silent, in the operator's words.
[[noreturn]] void abandonForOrigin(const LinkLost& failure);

// The origin's pending events for the destination `code` that a send run would take up, as the table and key
// each would write (the keys "in transit"), with the failure noted on each (empty when none).
struct PendingKey {
    EventTarget target;
    std::string note;
};
std::vector<PendingKey> pendingKeys(Connection& origin, const std::string& code);

} // namespace envio
