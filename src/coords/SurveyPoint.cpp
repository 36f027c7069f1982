/*
 * Fills and clears points, and ranks them by flat distance from a reference position copied when
 * the comparison is built.
 */
#include "coords/SurveyPoint.h"

#include <cmath>

SurveyPoint::SurveyPoint(std::string id, double north, double east, double elev, std::string desc)
    : pointId(std::move(id)), description(std::move(desc))
{
    // Inherited members cannot stand in the initializer list, so they are assigned here.
    northing = north;
    easting = east;
    elevation = elev;
    hasElevation = true;
}

void SurveyPoint::Reset()
{
    northing = 0.0;
    easting = 0.0;
    elevation = NullValue;
    hasElevation = false;
    pointId.clear();
    description.clear();
}

double HorizontalDistance(const GenPoint& a, const GenPoint& b)
{
    // Differences of 3 and 4 give 5.
    double dN = a.northing - b.northing;
    double dE = a.easting - b.easting;
    return std::sqrt(dN * dN + dE * dE);
}

CloserThan::CloserThan(const SurveyPoint& point)
{
    reference.northing = point.northing;
    reference.easting = point.easting;
}

bool CloserThan::operator()(const SurveyPoint& a, const SurveyPoint& b) const
{
    // Equal distances give false both ways, as a sort's strict ordering requires.
    return HorizontalDistance(reference, a) < HorizontalDistance(reference, b);
}
