#pragma once

#include "replication/Journal.h"

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace envio {

// The journal of one lane of a send run. Each line is on disk, in a spool file of the lane's own beside the
// journals, before the caller goes on (an event's line before the event is applied); merge() appends what
// the spool holds to the journals, each journal's lines as one block, and empties the spool. So a
// destination's lines stand together in the journals however many lanes write at once, and a run that is
// killed loses none of them: the next run merges what a killed one left (recover()) before it starts.
//
// A spool that cannot be written (no directory, no room) leaves the line to be written at once instead.
class JournalSpool : public JournalWriter {
public:
    // `directoryMissing` is called for every line written while the installation directory is not stored.
    explicit JournalSpool(std::function<void()> directoryMissing = {});
    ~JournalSpool() override; // merges what is left
    JournalSpool(const JournalSpool&) = delete;
    JournalSpool& operator=(const JournalSpool&) = delete;

    void audit(const std::string& first, const std::string& second, const std::string& third) override;
    void error(const std::string& text) override;
    // Several audit lines, on disk together before it returns: one sync instead of one a line.
    void auditAll(const std::vector<std::array<std::string, 3>>& lines);
    void merge();

    // Merges the spools left in the installation directory by runs that ended without merging them. Call
    // while holding the run lock, so that no running lane's spool is taken.
    static void recover();

private:
    void hold(const std::vector<JournalLine>& lines);

    std::function<void()> directoryMissing_;
    int fd_ = -1;
    std::string spoolPath_;
    bool holding_ = false;
};

} // namespace envio
