#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace envio {

// Root of every failure the program raises. The message is the text the operator, the journals and the
// event notes see.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// Ends the running action without a message: raised after a failure was already reported.
class SilentAbort : public Error {
public:
    SilentAbort() : Error("Operation aborted") {}
};

// A failure whose text is already the operator's own, in Spanish and in the code page: shown as it is,
// without the translation the server's texts get.
class OperatorError : public Error {
public:
    using Error::Error;
};

// A failure reported by the database server or the client library, with the error codes of its status
// vector in order (the first is the one that decides).
class DatabaseError : public Error {
public:
    DatabaseError(const std::string& message, long sqlCode = 0, std::vector<long> codes = {})
        : Error(message), sqlCode_(sqlCode), codes_(std::move(codes)) {}
    long sqlCode() const { return sqlCode_; }
    long gdsCode() const { return codes_.empty() ? 0 : codes_.front(); }
    const std::vector<long>& codes() const { return codes_; }
    bool has(long code) const;

private:
    long sqlCode_;
    std::vector<long> codes_;
};

// The server refused a row: a constraint, an exception raised by a trigger, a row held by another
// transaction. What the statement asked is sound; the data is what the server would not take.
class RowRefused : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A wait for a row another transaction holds ran out.
class LockWaitExpired : public RowRefused {
public:
    using RowRefused::RowRefused;
};

// The link to the server went away under an attachment (reset, closed, unreachable mid-way).
class LinkLost : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The server stayed silent past the bound set for the attachment: the link was cut on purpose.
class LinkSilent : public LinkLost {
public:
    LinkSilent(const std::string& message, std::string host, int seconds, long sqlCode,
               std::vector<long> codes)
        : LinkLost(message, sqlCode, std::move(codes)), host_(std::move(host)), seconds_(seconds) {}
    const std::string& host() const { return host_; }
    int seconds() const { return seconds_; }

private:
    std::string host_;
    int seconds_;
};

} // namespace envio
