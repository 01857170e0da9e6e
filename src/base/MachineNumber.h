#pragma once

#include <optional>
#include <string>

namespace envio::machine {

// Numbers written for other programs (metrics, JSON, files that are parsed), never in the regional format:
// a dot before the decimals, no digit grouping, whatever locale the process runs under.

std::string number(long long value);
// The shortest text that reads back as the same double; "+Inf", "-Inf" and "NaN" as the Prometheus text
// format writes them.
std::string number(double value);
// With exactly `decimals` digits after the dot (0 to 9), rounded to nearest.
std::string fixed(double value, int decimals);
// Milliseconds as seconds with three decimals: 1797177789666 gives "1797177789.666". Exact for any count.
std::string seconds(long long milliseconds);
// Reads a number these functions wrote (and "+Inf", "-Inf", "NaN"); nothing when the whole text is not one.
std::optional<double> parse(const std::string& text);

} // namespace envio::machine
