// Plane coordinate geometry of the coordinate tools: distance and azimuth
// between points, the inverse, and the rotation, scaling and shift of a whole
// point list about a base point. Azimuths run clockwise from north.
#pragma once

#include "coords/CrdEngine.h"
#include "coords/SurveyPoint.h"
#include "coords/ValueTypes.h"

#include <string>

// The azimuth of the line from -> to, present and in [0, 2*pi): arctan of
// dE/dN with a back direction for southward lines; a zero-length line has
// the azimuth of due east.
ValueTypes::HAngle Azimuth(const GenPoint& from, const GenPoint& to);

// p = base + distance along `direction`.
void SetPolar(GenPoint& p, const GenPoint& base, const ValueTypes::HAngle& direction, double distance);
// Turns p about the base, clockwise for a positive angle.
void RotateAbout(GenPoint& p, const GenPoint& base, const ValueTypes::HAngle& angle);
// Multiplies p's horizontal distance from the base, along the same line.
void ScaleAbout(GenPoint& p, const GenPoint& base, double factor);
// Adds the shift's northing and easting, and its elevation when p has one.
GenPoint& AddShift(GenPoint& p, const GenPoint& shift);

// The same for every point of the list, first to last. `base` must not be a
// point of the list itself: pass a copy, so that it stays put.
void RotatePoints(CCrdEngine& engine, const GenPoint& base, const ValueTypes::HAngle& angle);
void ScalePoints(CCrdEngine& engine, const GenPoint& base, double factor);
void ShiftPoints(CCrdEngine& engine, const GenPoint& shift);

enum class RotationKind { None, ByAngle, ByAzimuth };

// What the translation and rotation of a point list is to do. NullValue in a
// number means that part is not asked for. Angles are d.mmss numbers.
struct TransformParameters {
    std::string basePointId;
    RotationKind rotation = RotationKind::None;
    double rotationAngle = NullValue;
    std::string fromPointId;
    std::string toPointId;
    double targetAzimuth = NullValue;
    double scaleFactor = NullValue;
    double newNorthing = NullValue;
    double newEasting = NullValue;
    double newElevation = NullValue;
};

// Rotation, then scaling, then the shift that moves the base point to the
// new coordinates, all about the base point's original position. False, with
// nothing changed, when the base point, or for a rotation by azimuth the from
// or to point, is not in the list (ids match exactly). True otherwise, even
// when every number was NullValue: the points are then to be written back.
bool TransformPoints(CCrdEngine& engine, const TransformParameters& parameters);

// The inverse between two points as it is shown: the azimuth in d.mmss with
// the HAngle precision, the horizontal distance with 4 decimals, and the
// vertical distance (end minus start) with 3, or empty unless both points
// have an elevation.
struct InverseTexts {
    std::string azimuth;
    std::string horizontalDistance;
    std::string verticalDistance;
};
InverseTexts Inverse(const GenPoint& start, const GenPoint& end);
// Whether the inverse between the two points is made of finite numbers:
// points far enough apart give a distance beyond the range of a double.
bool InverseIsFinite(const GenPoint& start, const GenPoint& end);
