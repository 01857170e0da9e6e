/*
 * Two passes: line ends become blanks, then a blank is copied only after a non-blank, so leading
 * blanks and runs vanish.
 */
#include "base/OneLine.h"

namespace envio {

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string out;
    for (const char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    // At most one trailing blank can survive the second pass.
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace envio
