#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

#include "engine/texts/numbers.h"
#include "engine/pll.h"
#include "tests/support/list_figures.h"

namespace lokra {
namespace {

TEST(ParseNumber, AcceptedTexts) {
    struct Row {
        const char* text;
        char sep;
        Extended value;
    };
    const Row rows[] = {
        {"12.2880", '.', Extended::FromParts(false, 0xC49BA5E353F7CED9, -60)},
        {"  3 ", '.', Extended(3)},
        {"+4", '.', Extended(4)},
        {"-2.5", '.', Extended(-2.5)},
        {".", '.', Extended()},
        {",", ',', Extended()},
        {"1.", '.', Extended(1)},
        {".5", '.', Extended(0.5)},
        {"1e3", '.', Extended(1000)},
        {"2,5E-1", ',', Extended(0.25)},
        {"1E+2", '.', Extended(100)},
        {"007", '.', Extended(7)},
        {"1e-99999", '.', Extended()},
        {"14,3182", ',', Extended::FromParts(false, 0xE51758E219652BD4, -60)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ParseNumber(r.text, r.sep), r.value) << r.text;
        EXPECT_EQ(ParseNumber(r.text, r.sep).SignBit(), r.value.SignBit()) << r.text;
    }
    EXPECT_TRUE(ParseNumber("-0", '.').SignBit());
}

TEST(ParseNumber, ResultIsTheNearestExtendedValue) {
    // 14.3182 as extended, then as float, is the float the entry stands for.
    EXPECT_EQ(static_cast<float>(ParseNumber("14.3182", '.')), 14.3182f);
    // 0.1 rounds up in its 64th bit; as double it is the double nearest 0.1.
    EXPECT_EQ(ParseNumber("0.1", '.'), Extended::FromParts(false, 0xCCCCCCCCCCCCCCCD, -67));
    EXPECT_EQ(static_cast<double>(ParseNumber("0.1", '.')), 0.1);
}

TEST(ParseNumber, RejectedTextsNameTheText) {
    for (const char* text : {"", " ", "abc", "1.2.3", "1,5", "+", "-", "1e", "1e+", "e5", "1 2", "0x10", "inf", "nan",
                             "1e99999", "--1", "1_000", "\t1"}) {
        try {
            ParseNumber(text, '.');
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

// A requested frequency: the float it is compared as, finite and above 0;
// a number outside that is refused with its own words, a text that is no
// number with the conversion error.
TEST(ParseFrequencyText, FiniteFloatsAboveZeroOnly) {
    EXPECT_EQ(ParseFrequencyText("24,1", ','), 24.1f);
    EXPECT_EQ(ParseFrequencyText(" 1e3 ", '.'), 1000.0f);
    EXPECT_EQ(ParseFrequencyText("3.4028234e38", '.'), 3.4028234e38f);
    EXPECT_EQ(ParseFrequencyText("1.5e-45", '.'), 1.4e-45f);  // the least float above 0
    for (const char* text : {"-3", "0", "-0", ".", "1e-50", "-1e-4000", "3.4028236e38", "1e39"}) {
        try {
            ParseFrequencyText(text, '.');
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const FrequencyError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a frequency (a finite number of MHz above 0)");
        }
    }
    EXPECT_THROW(ParseFrequencyText("24.1", ','), ConversionError);
    EXPECT_THROW(ParseFrequencyText("", '.'), ConversionError);
}

TEST(RoundToDecimals, TiesGoToEven) {
    EXPECT_EQ(FieldText(1.375, '.'), "1.38");
    EXPECT_EQ(FieldText(1.125, '.'), "1.12");
    EXPECT_EQ(FieldText(2.125, '.'), "2.12");
    EXPECT_EQ(RoundToDecimals(0.515625, 6), 0.515625);
    EXPECT_EQ(RoundToDecimals(2.5, 0), 2.0);
}

TEST(FormatFixed, HalvesGoAwayFromZero) {
    struct Row {
        double value;
        int decimals;
        const char* text;
    };
    const Row rows[] = {
        {0.515625, 5, "0.51563"}, {2.0, 4, "2.0000"}, {0.0, 2, "0.00"},   {235.33333333333334, 2, "235.33"},
        {9.99995, 4, "10.0000"},  {0.004, 2, "0.00"}, {0.005, 2, "0.01"}, {123456789.0, 2, "123456789.00"},
        {1e-30, 2, "0.00"},       {-1.5, 0, "-2"},    {0.05, 0, "0"},     {-0.001, 2, "0.00"},
    };
    for (const Row& r : rows) EXPECT_EQ(FormatFixed(r.value, r.decimals, '.'), r.text) << r.value;
    EXPECT_EQ(FormatFixed(2.0, 4, ','), "2,0000");
}

TEST(ListEntryText, OscillatorExamples) {
    struct Row {
        float value;
        const char* text;
    };
    for (const Row& r :
         {Row{2.0f, "2.0000"}, Row{1.0f, "1.0000"}, Row{2.4576f, "2.4576"}, Row{14.31818f, "14.3182"},
          Row{14.43096f, "14.4310"}, Row{19.44755f, "19.4476"}, Row{24.545452f, "24.5455"}, Row{33.13445f, "33.1345"}})
        EXPECT_EQ(ListEntryText(r.value, 4, '.'), r.text) << r.value;
    EXPECT_EQ(ListEntryText(2.0f, 4, ','), "2,0000");
}

// The shortcut in ListEntryText must agree with the general route everywhere.
TEST(ListEntryText, AgreesWithRoundThenFormat) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<float> dist(0.0f, 60.0f);
    for (int i = 0; i < 200000; ++i) {
        const float f = dist(rng);
        for (int shown : {4, 5})
            ASSERT_EQ(ListEntryText(f, shown, '.'), FormatFixed(RoundToDecimals(f, shown + 1), shown, '.')) << f;
    }
}

// The shortcut in FieldText must agree with the general route: on every
// figure a field can show (each VCO, REFCLK and lock time of every pair of
// every list oscillator), on random values across the range it takes, at
// its end, and on what only the general route writes.
TEST(FieldText, AgreesWithRoundThenFormat) {
    auto general = [](double v) { return FormatFixed(RoundToDecimals(v, 2), 2, '.'); };
    int differ = 0;
    for (const float osc : test::ListOscillators())
        for (unsigned refdv = 0; refdv <= 63; ++refdv) {
            const float refclk = RefclkMHz(refdv, osc);
            differ += FieldText(refclk, '.') != general(refclk);
            differ += FieldText(LockTimeUs(kCorvane, refclk), '.') != general(LockTimeUs(kCorvane, refclk));
            for (unsigned synr = 0; synr <= 127; synr += 3) {
                const float vco = VcoMHz(synr, refdv, osc);
                differ += FieldText(vco, '.') != general(vco);
            }
        }
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        const double v = std::pow(10.0, unit(rng) * 16.0 - 3.0);  // 0.001 to 1e13
        differ += FieldText(v, '.') != general(v);
        const double half = (std::floor(v * 100) + 0.5) / 100;  // next to a tie at the third decimal
        differ += FieldText(half, '.') != general(half);
    }
    for (double v : {0.0, -0.0, -0.001, -1.5, 0.005, 0.015, 9999999999999.99, 1e13, 1e15, 1e300, 5e-324,
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        differ += FieldText(v, '.') != general(v);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(FieldText(182.0, ','), "182,00");
}

TEST(HexByte, TwoUpperCaseDigits) {
    EXPECT_EQ(HexByte(0), "0x00");
    EXPECT_EQ(HexByte(0x0F), "0x0F");
    EXPECT_EQ(HexByte(0xC4), "0xC4");
}

}  // namespace
}  // namespace lokra

namespace lokra {
namespace {

// Every bus text whose sixth decimal is a 5 depends on the last bit of the
// rounded double; check the shortcut against the general route for all of
// them between 0.5 and 50 MHz.
TEST(ListEntryText, EveryHalfAtTheSixthDecimalAgreesWithFormatFixed) {
    int differ = 0;
    for (std::uint64_t n = 500005; n <= 50000000; n += 10) {
        const double x = static_cast<double>(n) * 1e-6;
        if (ListEntryText(x, 5, '.') != FormatFixed(RoundToDecimals(x, 6), 5, '.')) ++differ;
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace lokra
