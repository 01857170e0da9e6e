/*
 * Turns numbers into text for other programs with std::to_chars and reads it back with
 * std::from_chars, neither of which depends on the process's locale. The double forms give
 * infinities and NaN fixed spellings, which parse accepts again, so any text that number or fixed
 * writes can be read back by parse.
 */
#include "base/MachineNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace envio::machine {

std::string number(long long value) {
    // 24 characters hold any long long (at most 19 digits and a sign), so to_chars always has room
    // here.
    std::array<char, 24> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::string number(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    std::array<char, 32> text{};
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // double.
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return number(value);
    std::array<char, 352> text{}; // the largest double in fixed notation, with nine decimals
    // Out-of-range counts are clamped: -3 decimals give 0 and 12 give 9. For example,
    // fixed(1.23456, 2) gives "1.23".
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                      std::clamp(decimals, 0, 9));
    return std::string(text.data(), result.ptr);
}

std::string seconds(long long milliseconds) {
    // In integers: a double would round the last digit of today's Unix times in milliseconds.
    const bool negative = milliseconds < 0;
    // Negating in unsigned arithmetic keeps the most negative long long exact: its magnitude,
    // 9223372036854775808, does not fit in a long long.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(milliseconds)
                                                  : static_cast<unsigned long long>(milliseconds);
    std::string fraction = std::to_string(magnitude % 1000);
    // The remainder is padded to three digits: -5 gives magnitude 5, then fraction "005", then
    // "-0.005", keeping the sign even when the whole part is 0.
    fraction.insert(0, 3 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

std::optional<double> parse(const std::string& text) {
    if (text == "+Inf" || text == "Inf")
        return std::numeric_limits<double>::infinity();
    if (text == "-Inf")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars must use up the whole text, so "1.5x" is refused; it also takes neither a leading
    // '+' nor blanks, so "+1" and " 1" give nothing.
    if (result.ec != std::errc() || result.ptr != end || text.empty())
        return std::nullopt;
    return value;
}

} // namespace envio::machine
