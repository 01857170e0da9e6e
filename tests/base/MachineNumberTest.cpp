// Numbers for other programs come out the same under a Spanish locale, whose decimal separator is a comma.

#include "base/MachineNumber.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace envio;

namespace {

// Each test runs under the Spanish locale and the C locale is restored afterwards, so any number
// written through the locale would show a comma.
class MachineNumberTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, "es_CO.UTF-8"), nullptr)
            << "the locale es_CO.UTF-8 is not generated here (scripts/bootstrap generates it)";
        // Proves the C library really honours the locale, so a passing test is not just the C
        // locale at work.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the C library does not write numbers the Spanish way";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Seconds come from milliseconds with three decimals, e.g. 5 gives 0.005. fixed(0.5, 0) gives 0
// and fixed(1234567.125, 2) gives 1234567.12, as halves rounded to even would.
TEST_F(MachineNumberTest, WritesADotAndNoGroupingWhateverTheLocale) {
    const struct {
        std::string written;
        std::string expected;
    } cases[] = {
        {machine::seconds(1797177789666), "1797177789.666"},
        {machine::seconds(5), "0.005"},
        {machine::seconds(-1500), "-1.500"},
        {machine::fixed(1234567.125, 2), "1234567.12"},
        {machine::fixed(0.5, 0), "0"},
        {machine::number(1234567LL), "1234567"},
        {machine::number(-0.25), "-0.25"},
        {machine::number(std::numeric_limits<double>::infinity()), "+Inf"},
        {machine::number(-std::numeric_limits<double>::infinity()), "-Inf"},
        {machine::number(std::numeric_limits<double>::quiet_NaN()), "NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.expected);
    // parse refuses a comma and an empty string, and reads +Inf back as infinity.
    EXPECT_FALSE(machine::parse("1,5"));
    EXPECT_FALSE(machine::parse(""));
    EXPECT_EQ(machine::parse("+Inf"), std::numeric_limits<double>::infinity());
}

TEST_F(MachineNumberTest, EveryDoubleReadsBackAsItself) {
    // A fresh seed each run, shown on failure so the failing values can be drawn again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> exponent(-300, 300);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int i = 0; i < 20000; ++i) {
        // Magnitudes range from far below one up to about 10 times 2^300.
        const double value = std::ldexp(mantissa(random), exponent(random));
        const std::string text = machine::number(value);
        ASSERT_EQ(text.find(','), std::string::npos) << text;
        // Exact equality: the written text must read back as the identical double.
        ASSERT_EQ(machine::parse(text), value) << text;
    }
}

} // namespace
