/*
 * Computes directions between points and moves points about a base by going to distance and
 * azimuth and back to northing and easting. The transform of a whole list is written once, as a
 * template over two small adapters, one for the point engine and one for the point table, which
 * offer the same lookup, position and loop. It finds the points it needs first, then rotates,
 * scales and shifts, each step working on the coordinates the step before left. The inverse uses
 * the same azimuth and distance.
 */
#include "coords/Cogo.h"

#include "coords/PointTable.h"

#include <cfloat>
#include <cmath>

using ValueTypes::HAngle;

HAngle Azimuth(const GenPoint& from, const GenPoint& to)
{
    double dN = to.northing - from.northing;
    double dE = to.easting - from.easting;
    double t;
    // Due east and due west have no finite quotient; the arctangent of plus or minus DBL_MAX is a
    // quarter turn to either side.
    if (dN == 0.0)
        t = dE >= 0.0 ? DBL_MAX : -DBL_MAX;
    else
        t = dE / dN;
    HAngle az(std::atan(t), ValueTypes::Radians);
    // The arctangent covers the northern half only. With dN -1 and dE 1 it gives -45 degrees,
    // which the back direction makes 135; with dN 1 and dE -1 the -45 is kept and Normalize makes
    // it 315.
    if (dN < 0.0)
        az.BackDirection();
    az.Normalize();
    return az;
}

void SetPolar(GenPoint& p, const GenPoint& base, const HAngle& direction, double distance)
{
    p.northing = base.northing + distance * direction.Cos();
    p.easting = base.easting + distance * direction.Sin();
}

void RotateAbout(GenPoint& p, const GenPoint& base, const HAngle& angle)
{
    double d = HorizontalDistance(p, base);
    // The azimuth is taken from p to the base, so its back direction leads from the base to p. A
    // point on the base has distance 0 and stays there whatever the angle.
    HAngle az = Azimuth(p, base);
    az.BackDirection();
    az = az + angle;
    SetPolar(p, base, az, d);
}

void ScaleAbout(GenPoint& p, const GenPoint& base, double factor)
{
    double d = HorizontalDistance(p, base);
    HAngle az = Azimuth(p, base);
    az.BackDirection();
    // A negative factor puts the point on the other side of the base.
    SetPolar(p, base, az, d * factor);
}

GenPoint& AddShift(GenPoint& p, const GenPoint& shift)
{
    p.northing += shift.northing;
    p.easting += shift.easting;
    if (p.hasElevation)
        p.elevation += shift.elevation;
    return p;
}

void RotatePoints(CCrdEngine& engine, const GenPoint& base, const HAngle& angle)
{
    for (SurveyPoint& p : engine)
        RotateAbout(p, base, angle);
}

void ScalePoints(CCrdEngine& engine, const GenPoint& base, double factor)
{
    for (SurveyPoint& p : engine)
        ScaleAbout(p, base, factor);
}

void ShiftPoints(CCrdEngine& engine, const GenPoint& shift)
{
    for (SurveyPoint& p : engine)
        AddShift(p, shift);
}

namespace {

// The points of an engine as Transform goes through them.
class EnginePoints {
public:
    explicit EnginePoints(CCrdEngine& engine) : engine_(engine) {}
    std::size_t Find(const std::string& id) const
    {
        // FindPoint gives end() for an unknown id, which becomes size() here, the value Transform
        // tests for.
        return static_cast<std::size_t>(engine_.FindPoint(id) - engine_.begin());
    }
    std::size_t size() const { return engine_.size(); }
    GenPoint Position(std::size_t i) const { return engine_.points[i]; }
    template <typename Change>
    void ForEach(Change&& change)
    {
        for (SurveyPoint& p : engine_)
            change(p);
    }

private:
    CCrdEngine& engine_;
};

class TablePoints {
public:
    explicit TablePoints(PointTable& table) : table_(table) {}
    std::size_t Find(const std::string& id) const { return table_.Find(id); }
    std::size_t size() const { return table_.size(); }
    GenPoint Position(std::size_t i) const { return table_.Position(i); }
    template <typename Change>
    void ForEach(Change&& change)
    {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            // Position hands out a copy, so each changed point has to be stored back.
            GenPoint p = table_.Position(i);
            change(p);
            table_.SetPosition(i, p);
        }
    }

private:
    PointTable& table_;
};

template <typename Points>
bool Transform(Points points, const TransformParameters& parameters)
{
    const std::size_t found = points.Find(parameters.basePointId);
    if (found == points.size())
        return false;
    // Every step works about the base point's position before any change.
    const GenPoint base = points.Position(found);

    if (parameters.rotation == RotationKind::ByAngle) {
        if (parameters.rotationAngle != NullValue) {
            const HAngle angle(parameters.rotationAngle);
            points.ForEach([&](GenPoint& p) { RotateAbout(p, base, angle); });
        }
    } else if (parameters.rotation == RotationKind::ByAzimuth) {
        if (parameters.targetAzimuth != NullValue) {
            const std::size_t from = points.Find(parameters.fromPointId);
            const std::size_t to = points.Find(parameters.toPointId);
            // Tested before anything has moved, so that a false return leaves the points as they
            // were.
            if (from == points.size() || to == points.size())
                return false;
            // With a current azimuth of 30 degrees and a target of 75, every point turns 45
            // degrees clockwise.
            HAngle current = Azimuth(points.Position(from), points.Position(to));
            HAngle target(parameters.targetAzimuth);
            // Turning about any base adds the same angle to every azimuth.
            const HAngle angle = target - current;
            points.ForEach([&](GenPoint& p) { RotateAbout(p, base, angle); });
        }
    }

    if (parameters.scaleFactor != NullValue)
        points.ForEach([&](GenPoint& p) { ScaleAbout(p, base, parameters.scaleFactor); });

    // Rotation and scaling leave the base point in place, so this difference brings it exactly to
    // its new value: from 100 to 250 shifts every point by 150.
    double dN = parameters.newNorthing != NullValue ? parameters.newNorthing - base.northing : 0.0;
    double dE = parameters.newEasting != NullValue ? parameters.newEasting - base.easting : 0.0;
    // A new elevation for a base point without one shifts no elevation.
    double dZ = parameters.newElevation != NullValue && base.hasElevation ? parameters.newElevation - base.elevation
                                                                           : 0.0;
    const SurveyPoint shift(std::string(), dN, dE, dZ, std::string());
    points.ForEach([&](GenPoint& p) { AddShift(p, shift); });
    return true;
}

} // namespace

bool TransformPoints(CCrdEngine& engine, const TransformParameters& parameters)
{
    return Transform(EnginePoints(engine), parameters);
}

bool TransformTable(PointTable& table, const TransformParameters& parameters)
{
    return Transform(TablePoints(table), parameters);
}

InverseTexts Inverse(const GenPoint& start, const GenPoint& end)
{
    InverseTexts texts;
    texts.azimuth = Azimuth(start, end).ToText();
    texts.horizontalDistance = ValueTypes::Distance(HorizontalDistance(start, end)).ToText();
    if (start.hasElevation && end.hasElevation) {
        ValueTypes::Height upper;
        upper.SetValue(end.elevation);
        ValueTypes::Height lower;
        lower.SetValue(start.elevation);
        texts.verticalDistance = (upper - lower).ToText();
    }
    return texts;
}

bool InverseIsFinite(const GenPoint& start, const GenPoint& end)
{
    // Finite coordinates can differ by more than a double holds: 1e308 and -1e308 give infinity
    // here.
    const double dN = end.northing - start.northing;
    const double dE = end.easting - start.easting;
    const bool vertical = start.hasElevation && end.hasElevation;
    return std::isfinite(dN) && std::isfinite(dE) && std::isfinite(HorizontalDistance(start, end))
        && (!vertical || std::isfinite(end.elevation - start.elevation));
}
