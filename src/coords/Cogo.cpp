#include "coords/Cogo.h"

#include <cfloat>
#include <cmath>

using ValueTypes::HAngle;

HAngle Azimuth(const GenPoint& from, const GenPoint& to)
{
    double dN = to.northing - from.northing;
    double dE = to.easting - from.easting;
    double t;
    if (dN == 0.0)
        t = dE >= 0.0 ? DBL_MAX : -DBL_MAX;
    else
        t = dE / dN;
    HAngle az(std::atan(t), ValueTypes::Radians);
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

bool TransformPoints(CCrdEngine& engine, const TransformParameters& parameters)
{
    auto found = engine.FindPoint(parameters.basePointId);
    if (found == engine.end())
        return false;
    // Every step works about the base point's position before any change.
    const SurveyPoint base = *found;

    if (parameters.rotation == RotationKind::ByAngle) {
        if (parameters.rotationAngle != NullValue)
            RotatePoints(engine, base, HAngle(parameters.rotationAngle));
    } else if (parameters.rotation == RotationKind::ByAzimuth) {
        if (parameters.targetAzimuth != NullValue) {
            auto from = engine.FindPoint(parameters.fromPointId);
            auto to = engine.FindPoint(parameters.toPointId);
            if (from == engine.end() || to == engine.end())
                return false;
            HAngle current = Azimuth(*from, *to);
            HAngle target(parameters.targetAzimuth);
            // Turning about any base adds the same angle to every azimuth.
            RotatePoints(engine, base, target - current);
        }
    }

    if (parameters.scaleFactor != NullValue)
        ScalePoints(engine, base, parameters.scaleFactor);

    double dN = parameters.newNorthing != NullValue ? parameters.newNorthing - base.northing : 0.0;
    double dE = parameters.newEasting != NullValue ? parameters.newEasting - base.easting : 0.0;
    // A new elevation for a base point without one shifts no elevation.
    double dZ = parameters.newElevation != NullValue && base.hasElevation ? parameters.newElevation - base.elevation
                                                                           : 0.0;
    SurveyPoint shift(std::string(), dN, dE, dZ, std::string());
    ShiftPoints(engine, shift);
    return true;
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
    const double dN = end.northing - start.northing;
    const double dE = end.easting - start.easting;
    const bool vertical = start.hasElevation && end.hasElevation;
    return std::isfinite(dN) && std::isfinite(dE) && std::isfinite(HorizontalDistance(start, end))
        && (!vertical || std::isfinite(end.elevation - start.elevation));
}
