#pragma once

#include <array>
#include <string>
#include <vector>

namespace envio {

// The audit journal "TARNELO.TXT" and the error journal "errortarnelo.txt" in the installation directory.
// A line is the short date and the long time in the installation's regional formats (whoever writes it),
// then the fields, separated by commas and ended by CR LF. Fields are code-page bytes and are written exactly
// as given (commas and line breaks included). A line that cannot be written is lost without a word:
// journaling never fails towards the caller.

// One line, ready to be appended: the journal it goes to (the installation directory looked up afresh, with
// nobody told when it is not stored: directoryMissing says so) and its bytes.
struct JournalLine {
    std::string path;
    std::string bytes;
    bool directoryMissing = false;
};
JournalLine auditLine(const std::string& first, const std::string& second, const std::string& third);
JournalLine errorLine(const std::string& text);
// Several audit lines written at one moment: one look-up of the directory and one clock reading for all.
std::vector<JournalLine> auditLines(const std::vector<std::array<std::string, 3>>& lines);

// Appends bytes to a journal whole or not at all; with `durable` they are on disk when it returns.
void appendToJournal(const std::string& path, const std::string& bytes, bool durable = false);

// Appends one line at once; a missing installation directory is told to the operator, line by line.
void archivo_auditoria(const std::string& first, const std::string& second, const std::string& third);
void archivo_errores(const std::string& text);

// Where the lines of whoever holds one go.
class JournalWriter {
public:
    virtual ~JournalWriter() = default;
    virtual void audit(const std::string& first, const std::string& second, const std::string& third) = 0;
    virtual void error(const std::string& text) = 0;
};

// Lines written at once, as archivo_auditoria and archivo_errores write them.
class DirectJournal : public JournalWriter {
public:
    void audit(const std::string& first, const std::string& second, const std::string& third) override {
        archivo_auditoria(first, second, third);
    }
    void error(const std::string& text) override { archivo_errores(text); }
};

} // namespace envio
