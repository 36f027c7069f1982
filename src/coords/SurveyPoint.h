// One point of a coordinate file: its coordinates (GenPoint) and its id and
// description (SurveyPoint), and the comparison of the closest-to-point sort.
#pragma once

#include "records/SurveyRecords.h"

#include <string>

// A plain value without a virtual destructor: a million points of a large
// file are held in one list, and a table of virtual functions would add
// eight bytes to each for nothing (no point is ever deleted through a
// pointer to its base).
class GenPoint {
public:
    double northing = 0.0;
    double easting = 0.0;
    double elevation = NullValue; // NullValue whenever hasElevation is false
    bool hasElevation = false;
};

class SurveyPoint : public GenPoint {
public:
    SurveyPoint() = default;
    // A point with an elevation.
    SurveyPoint(std::string id, double north, double east, double elev, std::string desc);

    // Back to the default-constructed state.
    void Reset();

    std::string pointId;     // 8-bit text, compared byte by byte
    std::string description; // may be empty
};

// The horizontal distance between two points, elevation playing no part.
double HorizontalDistance(const GenPoint& a, const GenPoint& b);

// Orders points by their horizontal distance from a reference position.
class CloserThan {
public:
    // Only the reference's northing and easting are kept.
    explicit CloserThan(const SurveyPoint& point);

    // True when a is strictly nearer to the reference than b.
    bool operator()(const SurveyPoint& a, const SurveyPoint& b) const;

    SurveyPoint reference;
};
