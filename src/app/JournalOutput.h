#pragma once

#include "app/LogPriority.h"

#include <ostream>
#include <streambuf>
#include <string>

namespace envio {

// While it lives, every line written to `stream` starts with the journal's prefix of `priority`. The runner
// puts it on its standard output when that output is the journal, so progress lines rank as progress.
class JournalOutput : private std::streambuf {
public:
    JournalOutput(std::ostream& stream, LogPriority priority);
    ~JournalOutput() override;
    JournalOutput(const JournalOutput&) = delete;
    JournalOutput& operator=(const JournalOutput&) = delete;

private:
    int_type overflow(int_type c) override;
    int sync() override;

    std::ostream& stream_;
    std::streambuf* next_;
    std::string prefix_;
    bool lineStart_ = true;
};

} // namespace envio
