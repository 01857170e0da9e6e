#pragma once

#include <cctype>
#include <string>

namespace envio::sqlscan {

// Pieces of statement text as the server reads them.

inline bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

inline bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Position just after a quoted run (a text literal or a quoted name) starting at `i`; a doubled quote inside
// stands for one.
inline std::size_t skipQuoted(const std::string& s, std::size_t i) {
    const char q = s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] != q)
            continue;
        if (i + 1 < s.size() && s[i + 1] == q) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

} // namespace envio::sqlscan
