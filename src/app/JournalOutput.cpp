/*
 * Sits in a stream as its buffer: the constructor swaps itself in and the destructor puts the old
 * buffer back; having no put area, it gets every character through overflow, which writes the
 * priority prefix before the first character of each line.
 */
#include "app/JournalOutput.h"

namespace envio {

JournalOutput::JournalOutput(std::ostream& stream, LogPriority priority)
    : stream_(stream), next_(stream.rdbuf()), prefix_(withPriority(priority, {})) {
    stream_.rdbuf(this);
}

JournalOutput::~JournalOutput() {
    stream_.rdbuf(next_);
}

JournalOutput::int_type JournalOutput::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (lineStart_ && next_->sputn(prefix_.data(), static_cast<std::streamsize>(prefix_.size())) !=
                          static_cast<std::streamsize>(prefix_.size()))
        return traits_type::eof();
    lineStart_ = traits_type::to_char_type(c) == '\n';
    return next_->sputc(traits_type::to_char_type(c));
}

int JournalOutput::sync() {
    return next_->pubsync();
}

} // namespace envio
