/*
 * Checks the plane geometry on survey points: azimuths, turning and scaling about a base, shifts,
 * the transform that combines them, and the texts of an inverse. The tests build points with small
 * helpers, run one function and compare with figures worked by hand, mostly from tables whose
 * "why" names the failing row. Points and engines are changed in place, so a test that loops makes
 * fresh ones for each row. NullValue stands for an absent elevation or a blank parameter, and must
 * survive the arithmetic unchanged. HAngle's settings are shared by the whole process, so the
 * fixture resets them before each test.
 */
#include "coords/Cogo.h"

#include <cmath>
#include <gtest/gtest.h>

using ValueTypes::HAngle;

namespace {

const double Pi = std::acos(-1.0);

// The elevation is a real zero here, not an absent one, so these points are expected with z 0
// rather than NullValue.
SurveyPoint At(const char* id, double n, double e) { return SurveyPoint(id, n, e, 0.0, ""); }

SurveyPoint At(double n, double e) { return At("", n, e); }

// Leaves the elevation as a new SurveyPoint has it: hasElevation false and the value NullValue.
// Passing 0.0 to the constructor, as At does, would test another case.
SurveyPoint Flat(const char* id, double n, double e)
{
    SurveyPoint p;
    p.pointId = id;
    p.northing = n;
    p.easting = e;
    return p;
}

class CogoTest : public ::testing::Test {
protected:
    void SetUp() override { HAngle::ResetSettings(); }
};

// Keeps the points in the order given; the tests pick them out again by index.
CCrdEngine EngineOf(std::initializer_list<SurveyPoint> points)
{
    CCrdEngine engine;
    engine.points.assign(points);
    return engine;
}

// Azimuths run clockwise from north and stay within one full turn: north-west is 7 * Pi / 4, not
// -Pi / 4. The row of zeros pins the case without a direction, two equal points, to due east.
TEST_F(CogoTest, AzimuthInEveryQuadrantAndOnTheAxes)
{
    struct Row {
        double n, e;
        double radians;
        const char* text;
        const char* why;
    };
    const Row rows[] = {
        {100, 100, Pi / 4, "45.0000", "north-east"},
        {-100, 100, 3 * Pi / 4, "135.0000", "south-east"},
        {-100, -100, 5 * Pi / 4, "225.0000", "south-west"},
        {100, -100, 7 * Pi / 4, "315.0000", "north-west"},
        {50, 0, 0.0, "0.0000", "due north"},
        {0, 50, Pi / 2, "90.0000", "due east"},
        {-50, 0, Pi, "180.0000", "due south"},
        {0, -50, 3 * Pi / 2, "270.0000", "due west"},
        {0, 0, Pi / 2, "90.0000", "a point to itself"},
        {100, 100 * std::tan(Pi / 6), Pi / 6, nullptr, "thirty degrees (a few ulps either side)"},
    };
    SurveyPoint origin = At(0, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        HAngle az = Azimuth(origin, At(row.n, row.e));
        EXPECT_TRUE(az.hasValue);
        EXPECT_NEAR(az.value, row.radians, 1e-12);
        // A null text skips this comparison, because a rounding error in the tangent could tip the
        // printed digits; the radians were compared above all the same.
        if (row.text) {
            EXPECT_EQ(az.ToText(), row.text);
        }
    }
}

TEST_F(CogoTest, RotateAndScaleAboutABase)
{
    struct Row {
        SurveyPoint base;
        SurveyPoint p;
        double angleDms; // NullValue: scale instead
        double factor;
        double n, e;
        const char* why;
    };
    const Row rows[] = {
        {At(0, 0), At(100, 0), 90.0, 0, 0, 100, "a positive angle turns clockwise"},
        {At(0, 0), At(100, 0), -90.0, 0, 0, -100, "a negative angle turns back"},
        {At(10, 10), At(20, 10), 180.0, 0, 0, 10, "about a base away from the origin"},
        {At(0, 0), At(0, 0), 45.0, 0, 0, 0, "the base itself stays"},
        {At(10, 10), At(20, 10), NullValue, 2.0, 30, 10, "scale by two"},
        {At(10, 10), At(20, 10), NullValue, -1.0, 0, 10, "a negative factor crosses the base"},
        {At(10, 10), At(13, 14), NullValue, 0.5, 11.5, 12, "along the same line"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A copy, since the table is const and both functions move the point they are given.
        SurveyPoint p = row.p;
        p.elevation = 7;
        if (row.angleDms != NullValue)
            RotateAbout(p, row.base, HAngle(row.angleDms));
        else
            ScaleAbout(p, row.base, row.factor);
        // Survey tolerance: a micrometre.
        EXPECT_NEAR(p.northing, row.n, 1e-6);
        EXPECT_NEAR(p.easting, row.e, 1e-6);
        EXPECT_EQ(p.elevation, 7.0) << "rotation and scaling leave elevations";
    }
}

// Adding 30 to an absent elevation must leave NullValue itself, not NullValue + 30, which later
// checks would take for a height.
TEST_F(CogoTest, ShiftMovesElevationsOnlyWhereThereAreAny)
{
    SurveyPoint with("A", 1, 2, 3, "");
    SurveyPoint without = Flat("B", 1, 2);
    SurveyPoint shift("", 10, 20, 30, "");
    AddShift(with, shift);
    AddShift(without, shift);
    EXPECT_EQ(with.northing, 11.0);
    EXPECT_EQ(with.easting, 22.0);
    EXPECT_EQ(with.elevation, 33.0);
    EXPECT_FALSE(without.hasElevation);
    EXPECT_EQ(without.elevation, NullValue);
    EXPECT_EQ(without.easting, 22.0);
}

struct Expected {
    double n, e, z; // z NullValue: no elevation
};

void ExpectPoints(const CCrdEngine& engine, std::initializer_list<Expected> expected)
{
    // A wrong count ends this helper before an index can run past the points, but the calling test
    // carries on after it.
    ASSERT_EQ(engine.size(), expected.size());
    std::size_t i = 0;
    for (const Expected& x : expected) {
        SCOPED_TRACE("point " + engine.points[i].pointId);
        EXPECT_NEAR(engine.points[i].northing, x.n, 1e-6);
        EXPECT_NEAR(engine.points[i].easting, x.e, 1e-6);
        // Compared exactly, because NullValue is a marker and not a measured figure.
        if (x.z == NullValue) {
            EXPECT_FALSE(engine.points[i].hasElevation);
            EXPECT_EQ(engine.points[i].elevation, NullValue);
        } else {
            EXPECT_NEAR(engine.points[i].elevation, x.z, 1e-9);
        }
        ++i;
    }
}

TEST_F(CogoTest, TransformRotatesScalesThenShiftsAboutTheOriginalBase)
{
    CCrdEngine engine = EngineOf({SurveyPoint("B", 100, 100, 50, ""), SurveyPoint("P", 110, 100, 60, ""), Flat("Q", 100, 90)});
    TransformParameters t;
    t.basePointId = "B";
    t.rotation = RotationKind::ByAngle;
    t.rotationAngle = 90.0;
    t.scaleFactor = 2.0;
    // The base's new position gives the shift for every point: (0 - 100, 1000 - 100, 0 - 50) =
    // (-100, +900, -50). P's elevation therefore goes from 60 to 10; the factor of 2 does not
    // touch it.
    t.newNorthing = 0;
    t.newEasting = 1000;
    t.newElevation = 0;
    ASSERT_TRUE(TransformPoints(engine, t));
    // P: 10 north of B -> turned to 10 east -> 20 east -> shifted with B to (0, 1000).
    // Q: 10 west of B -> 10 north -> 20 north.
    ExpectPoints(engine, {{0, 1000, 0}, {0, 1020, 10}, {20, 1000, NullValue}});
}

TEST_F(CogoTest, TransformByAzimuthTurnsTheLineToTheTarget)
{
    // F to T runs due north, azimuth 0, so a target of 45 turns everything by 45 degrees. F is
    // also the base and stays where it is.
    CCrdEngine engine = EngineOf({At("F", 0, 0), At("T", 100, 0), At("X", 50, 50)});
    TransformParameters t;
    t.basePointId = "F";
    t.rotation = RotationKind::ByAzimuth;
    t.fromPointId = "F";
    t.toPointId = "T";
    t.targetAzimuth = 45.0;
    ASSERT_TRUE(TransformPoints(engine, t));
    // T stays 100 from F, so at azimuth 45 its northing and easting are both 100 / sqrt(2), about
    // 70.71.
    double r = 100 / std::sqrt(2.0);
    // X at azimuth 45, distance 70.71 -> azimuth 90.
    ExpectPoints(engine, {{0, 0, 0}, {r, r, 0}, {0, 50 * std::sqrt(2.0), 0}});
    EXPECT_NEAR(Azimuth(engine.points[0], engine.points[1]).value, Pi / 4, 1e-12);
}

// Each blank parameter leaves its own axis alone. With the base at (10, 10, 1), a new northing of
// 15 shifts by 5, taking 20 to 25, and a new elevation of 2 shifts by 1, taking 5 to 6. Without a
// base elevation there is no difference to apply, so 5 stays.
TEST_F(CogoTest, TransformShiftsOnlyWhatIsGiven)
{
    struct Row {
        bool baseHasElevation;
        double newNorthing, newEasting, newElevation;
        Expected other; // the second point, from (20, 30, 5)
        const char* why;
    };
    const Row rows[] = {
        {true, 15, NullValue, NullValue, {25, 30, 5}, "only a new northing"},
        {true, NullValue, NullValue, 2, {20, 30, 6}, "a new elevation moves elevations by the same amount"},
        {false, NullValue, NullValue, 2, {20, 30, 5}, "a base without elevation shifts none"},
        {true, NullValue, NullValue, NullValue, {20, 30, 5}, "all blank: unchanged, still written back"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        SurveyPoint base = row.baseHasElevation ? SurveyPoint("B", 10, 10, 1, "") : Flat("B", 10, 10);
        CCrdEngine engine = EngineOf({base, SurveyPoint("O", 20, 30, 5, ""), Flat("N", 0, 0)});
        TransformParameters t;
        t.basePointId = "B";
        t.newNorthing = row.newNorthing;
        t.newEasting = row.newEasting;
        t.newElevation = row.newElevation;
        ASSERT_TRUE(TransformPoints(engine, t));
        EXPECT_NEAR(engine.points[1].northing, row.other.n, 1e-9);
        EXPECT_NEAR(engine.points[1].easting, row.other.e, 1e-9);
        EXPECT_NEAR(engine.points[1].elevation, row.other.z, 1e-9);
        EXPECT_FALSE(engine.points[2].hasElevation);
    }
}

TEST_F(CogoTest, TransformChangesNothingWhenAPointIsMissing)
{
    struct Row {
        const char* base;
        const char* from;
        const char* to;
        const char* why;
    };
    const Row rows[] = {
        {"b", "F", "T", "base ids match exactly"},
        {"B", "f", "T", "from point missing, though scale and shift are given"},
        {"B", "F", "X", "to point missing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CCrdEngine engine = EngineOf({At("B", 1, 1), At("F", 2, 2), At("T", 3, 5)});
        TransformParameters t;
        t.basePointId = row.base;
        t.rotation = RotationKind::ByAzimuth;
        t.fromPointId = row.from;
        t.toPointId = row.to;
        t.targetAzimuth = 10.0;
        // The scale and the new northing make a half-done transform visible: scaling alone would
        // take F from (2, 2) to (4, 4) about B.
        t.scaleFactor = 3.0;
        t.newNorthing = 100;
        EXPECT_FALSE(TransformPoints(engine, t));
        ExpectPoints(engine, {{1, 1, 0}, {2, 2, 0}, {3, 5, 0}});
    }
}

// Differences are second point minus first, so 95 - 100 gives -5.000 and swapping the points flips
// the sign and turns the azimuth by 180 degrees. The horizontal distance ignores elevations:
// sqrt(100² + 100²) = 141.4214.
TEST_F(CogoTest, InverseTexts)
{
    SurveyPoint one("1", 1000, 1000, 100, "");
    SurveyPoint two("2", 1100, 1100, 95, "");
    InverseTexts texts = Inverse(one, two);
    EXPECT_EQ(texts.azimuth, "45.0000");
    EXPECT_EQ(texts.horizontalDistance, "141.4214");
    EXPECT_EQ(texts.verticalDistance, "-5.000");

    // One absent elevation is enough to leave the vertical distance empty; a zero would claim the
    // points are level.
    InverseTexts flat = Inverse(one, Flat("2", 1100, 1100));
    EXPECT_EQ(flat.horizontalDistance, "141.4214");
    EXPECT_EQ(flat.verticalDistance, "");

    InverseTexts back = Inverse(two, one);
    EXPECT_EQ(back.azimuth, "225.0000");
    EXPECT_EQ(back.verticalDistance, "5.000");
}

} // namespace
