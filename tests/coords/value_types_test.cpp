/*
 * Checks how angles, distances and heights store, convert and print their values. Most tests walk
 * a table of rows: a number goes in through a constructor or SetValue, then the stored value,
 * GetValue and ToText are compared with figures worked out apart from the class. HAngle's default
 * unit and precision belong to the whole class, so the fixture resets them around each test and a
 * test may change them freely. Absent values print as empty text and throw NoValue when read.
 */
#include "coords/ValueTypes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

using namespace ValueTypes;

namespace {

const double Pi = std::acos(-1.0);

double ToRadians(double degrees) { return degrees * Pi / 180.0; }

// The class-wide HAngle settings are shared; every test starts from the
// settings the program starts with.
class ValueTypesTest : public ::testing::Test {
protected:
    void SetUp() override { HAngle::ResetSettings(); }
    void TearDown() override { HAngle::ResetSettings(); }
};

TEST_F(ValueTypesTest, DmsNumbersReadAndPrint)
{
    struct Row {
        double dms;
        double degrees; // worked out by hand from d, mm, ss
        const char* text;
        double dmsBack; // what the angle gives back as d.mmss
        const char* why;
    };
    const Row rows[] = {
        {45.3015, 45.0 + 30.0 / 60 + 15.0 / 3600, "45.3015", 45.3015, "plain degrees, minutes and seconds"},
        {10.3, 10.5, "10.3000", 10.3, "the nudge: 10.3 must not split into 29 minutes and 99.99 seconds"},
        {10.30155, 10.0 + 30.0 / 60 + 15.5 / 3600, "10.3016", 10.30155, "fraction of a second, rounded only when printed"},
        {10.75, 11.25, "11.1500", 11.15, "75 minutes are not range-checked: 11d15m"},
        {-10.3, -10.5, "-10.3000", -10.3, "the sign covers degrees, minutes and seconds"},
        {0.0005, 5.0 / 3600, "0.0005", 0.0005, "seconds only"},
        {123.453, 123.0 + 45.0 / 60 + 30.0 / 3600, "123.4530", 123.453, "three-digit degrees"},
        {0.0, 0.0, "0.0000", 0.0, "zero"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        HAngle angle(row.dms);
        ASSERT_TRUE(angle.hasValue);
        // 1e-9 degree is about 4 micro-seconds of arc.
        EXPECT_NEAR(angle.value, ToRadians(row.degrees), ToRadians(1e-9));
        EXPECT_EQ(angle.ToText(), row.text);
        // GetValue gives the unrounded number, unlike the text: 10.30155 prints as 10.3016 but
        // still comes back as 10.30155.
        EXPECT_NEAR(angle.GetValue(DMS), row.dmsBack, 1e-9);
    }
}

TEST_F(ValueTypesTest, TypedAnglesOfManyDegreesReadAndPrintBack)
{
    // A fixed nudge of 1e-15 is lost below the last binary place of larger
    // numbers: 16.0200 read as 16d01m100s (40 seconds of arc off) and 7.2200
    // printed as 7.2160. Every whole minute, and a spread of seconds, of the
    // whole circle must read exactly and print as typed.
    int failures = 0;
    for (int d = 0; d < 360; ++d) {
        for (int m = 0; m < 60; ++m) {
            // Starting at m % 7 shifts the seconds from one minute to the next, so minutes 0 to 6
            // together cover each second from 0 to 59 once, at a seventh of the cost.
            for (int s = m % 7; s < 60; s += 7) {
                char text[16];
                std::snprintf(text, sizeof text, "%d.%02d%02d", d, m, s);
                double typed = 0;
                // Parses the text to the nearest double, the number a typed angle would have.
                // Adding up d + m / 100.0 + s / 10000.0 could land on a neighbouring double and
                // test a different input.
                std::from_chars(text, text + std::strlen(text), typed);
                HAngle angle(typed);
                double degrees = d + m / 60.0 + s / 3600.0;
                bool readRight = std::fabs(angle.value - ToRadians(degrees)) < ToRadians(1e-9);
                bool printRight = angle.ToText() == text;
                if ((!readRight || !printRight) && ++failures <= 5)
                    ADD_FAILURE() << text << " reads as " << angle.value * 180 / Pi << " degrees, prints "
                                  << angle.ToText();
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(ValueTypesTest, PrintingRoundsSecondsWithoutCarryingIntoMinutes)
{
    // 59.99 seconds round to 60 at four decimals and stay 60 in the text: 10.5960, where a carry
    // would give 11.0000. The unrounded number is 10 + 0.59 + 0.005999 = 10.595999.
    HAngle angle(10.0 + 59.0 / 60 + 59.99 / 3600, Degrees);
    EXPECT_EQ(angle.ToText(), "10.5960");
    EXPECT_NEAR(angle.GetValue(DMS), 10.595999, 1e-9);
}

TEST_F(ValueTypesTest, AngleUnitsConvertBothWays)
{
    struct Row {
        std::uint8_t unit;
        double number;
        double radians;
        const char* why;
    };
    const Row rows[] = {
        {Degrees, 90.0, Pi / 2, "decimal degrees"},
        {Grads, 100.0, Pi / 2, "400 grads to the circle"},
        {Mils, 1600.0, Pi / 2, "6400 mils to the circle"},
        {Radians, 2.0, 2.0, "radians are stored unchanged"},
        {9, 2.0, 2.0, "an unknown unit code means radians"},
        {DMS, 180.0, Pi, "d.mmss of a whole number of degrees"},
    };
    // Each number goes in and comes out in the same unit, so a wrong factor used both ways would
    // cancel out; the check on the stored radians catches that.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        HAngle angle(row.number, row.unit);
        EXPECT_NEAR(angle.value, row.radians, 1e-12);
        EXPECT_NEAR(angle.GetValue(row.unit), row.number, 1e-9);
    }
    HAngle right(90.0, Degrees);
    EXPECT_NEAR(right.GetValue(Grads), 100.0, 1e-9);
    EXPECT_NEAR(right.GetValue(Mils), 1600.0, 1e-9);
}

TEST_F(ValueTypesTest, ClassSettingsFollowTheObjectsOwnClass)
{
    // Through a base reference an HAngle still reads d.mmss.
    HAngle h;
    // SetValue without a unit must ask the object for its default unit; if the base class decided,
    // 10.3 would be stored here as radians.
    Angle& asBase = h;
    asBase.SetValue(10.3);
    EXPECT_NEAR(h.value, ToRadians(10.5), 1e-12);

    Angle plain;
    plain.SetValue(1.5);
    EXPECT_DOUBLE_EQ(plain.value, 1.5);
    EXPECT_EQ(plain.ToText(), "1.5000");

    HAngle::SetPrecision(2);
    HAngle::SetDefaultUnit(Degrees);
    HAngle degrees(12.345);
    EXPECT_NEAR(degrees.value, ToRadians(12.345), 1e-12);
    EXPECT_EQ(degrees.ToText(), "12.35");
    EXPECT_EQ(plain.ToText(), "1.5000") << "Angle keeps its own precision";

    HAngle::ResetSettings();
    // h was made before the settings changed and follows the reset ones now: it holds radians, and
    // the unit and precision are looked up when it prints.
    EXPECT_EQ(h.DefaultUnit(), DMS);
    EXPECT_EQ(h.Precision(), 4);
    EXPECT_EQ(h.ToText(), "10.3000");
}

TEST_F(ValueTypesTest, NormalizeBringsIntoOneTurn)
{
    struct Row {
        double in, out;
        const char* why;
    };
    const Row rows[] = {
        {-Pi / 2, 3 * Pi / 2, "negative angles gain a turn"},
        {2 * Pi, 0.0, "a full turn is zero"},
        {5 * Pi, Pi, "several turns"},
        {1.0, 1.0, "already inside"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        HAngle angle(row.in, Radians);
        angle.Normalize();
        EXPECT_NEAR(angle.value, row.out, 1e-12);
        // The range is half-open: 0 belongs to it and a full turn does not, which is why 2 * Pi
        // must give 0 and not itself.
        EXPECT_GE(angle.value, 0.0);
        EXPECT_LT(angle.value, 2 * Pi);
    }
}

TEST_F(ValueTypesTest, BackDirectionAddsHalfATurnWithoutNormalizing)
{
    HAngle az(300.0, Degrees);
    Angle back = az.BackDirection();
    // BackDirection turns az itself and returns the result: 300 + 180 = 480 degrees in both. A
    // caller who still needs the forward direction must copy it first.
    EXPECT_NEAR(az.value, ToRadians(480.0), 1e-12);
    EXPECT_NEAR(back.value, ToRadians(480.0), 1e-12);
    EXPECT_NEAR(az.Cos(), std::cos(ToRadians(120.0)), 1e-12);
    EXPECT_NEAR(az.Sin(), std::sin(ToRadians(120.0)), 1e-12);
}

TEST_F(ValueTypesTest, AngleArithmeticIsNotNormalized)
{
    HAngle a(350.0, Degrees), b(20.0, Degrees);
    EXPECT_NEAR((a + b).value, ToRadians(370.0), 1e-12);
    EXPECT_NEAR((b - a).value, ToRadians(-330.0), 1e-12);
}

TEST_F(ValueTypesTest, LengthsGoThroughSurveyFeet)
{
    // A bare number is taken as US survey feet of 1200/3937 metre and stored in metres, so 100
    // becomes about 30.48006, while ToText goes back to feet.
    Distance d(100.0);
    EXPECT_NEAR(d.value, 100.0 * 1200.0 / 3937.0, 1e-10);
    EXPECT_EQ(d.ToText(), "100.0000");
    // 100 US survey feet in international feet: 100 * 3937/1200 / (1/0.3048).
    EXPECT_NEAR(d.GetValue(InternationalFeet), 100.0 * 1200.0 / 3937.0 / 0.3048, 1e-8);
    EXPECT_NEAR(d.GetValue(InternationalFeet), 100.0002, 1e-4);
    EXPECT_DOUBLE_EQ(d.GetValue(Metres), d.value);

    Distance m;
    m.SetValue(10.0, Metres);
    EXPECT_DOUBLE_EQ(m.value, 10.0);
    m.SetValue(10.0, InternationalFeet);
    EXPECT_NEAR(m.value, 3.048, 1e-9); // 1 nm: the factor is 1/3.28083989501

    EXPECT_EQ(Height(12.3456).ToText(), "12.346");
    EXPECT_EQ((Height(95.0) - Height(100.0)).ToText(), "-5.000");
}

TEST_F(ValueTypesTest, AbsentValuesPrintEmptyAndRefuseToBeRead)
{
    Distance d;
    EXPECT_FALSE(d.hasValue);
    EXPECT_EQ(d.ToText(), "");
    EXPECT_EQ(HAngle().ToText(), "");
    // Caught by hand because EXPECT_THROW checks the type alone and the message matters here; FAIL
    // ends the test when nothing is thrown.
    try {
        d.GetValue();
        FAIL() << "no exception";
    } catch (const NoValue& e) {
        EXPECT_EQ(e.message, "Null distance.");
    }
    try {
        (void)(HAngle(1.0) + HAngle());
        FAIL() << "no exception";
    } catch (const NoValue& e) {
        EXPECT_EQ(e.message, "Null angle.");
    }
    HAngle none;
    EXPECT_THROW(none.BackDirection(), NoValue);
    EXPECT_THROW(none.GetValue(Degrees), NoValue);
    EXPECT_THROW((void)(Height(1.0) - Height()), NoValue);
}

TEST_F(ValueTypesTest, CopyingKeepsTheTargetsClass)
{
    HAngle source(10.3);
    Angle target;
    target = source;
    EXPECT_TRUE(target.hasValue);
    EXPECT_DOUBLE_EQ(target.value, source.value);
    EXPECT_EQ(target.DefaultUnit(), Radians);
}

TEST_F(ValueTypesTest, AbsurdPrecisionsPrintWithinBounds)
{
    HAngle::SetPrecision(-3);
    // A negative precision acts as 0 and leaves out the decimal point. 1000 is cut to 17 decimals,
    // so 1 radian, 57 degrees and a fraction, prints as 3 + 17 = 20 characters.
    EXPECT_EQ(HAngle(10.3).ToText(), "10");
    HAngle::SetPrecision(1000);
    EXPECT_EQ(HAngle(1.0, Radians).ToText().size(), std::string("57.").size() + 17);
}

} // namespace
