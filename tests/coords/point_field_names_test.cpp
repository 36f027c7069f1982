#include "coords/PointFieldNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The names of columns and fields as surveyors' files and GIS layers write
// them; case, blanks and punctuation (but '#') do not count.
TEST(PointFieldNames, TellWhatAColumnOrFieldHolds)
{
    using Role = PointFieldRole;
    const struct {
        const char* name;
        Role role;
    } rows[] = {
        {"ID", Role::Id},          {"Point ID", Role::Id},       {"point_id", Role::Id},
        {"Pt#", Role::Id},         {"Name", Role::Id},           {"Station", Role::Id},
        {"N", Role::Northing},     {"Northing (m)", Role::Northing}, {"Y", Role::Northing},
        {"East_m", Role::Easting}, {"X", Role::Easting},         {"ELEV", Role::Elevation},
        {"Elevation", Role::Elevation}, {"Ortho Height", Role::Elevation}, {"RL", Role::Elevation},
        {"Z", Role::Elevation},    {"Descriptio", Role::Description}, {"Feature Code", Role::Description},
        {"code", Role::Description}, {"D", Role::Description},   {"Lat", Role::Latitude},
        {"Longitude", Role::Longitude}, {"Date", Role::None},    {"", Role::None},
        {"pointer", Role::None},   {"N_GNSS", Role::None},
        // Heights of the instrument, antenna or target are not the point's elevation.
        {"Ant_Height", Role::None}, {"Antenna Height", Role::None}, {"Instrument Height", Role::None},
        {"Target Ht", Role::None}, {"Rod Height", Role::None},  {"HI", Role::None},
        {"Ellipsoid Height", Role::Elevation}, {"Height", Role::Elevation},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClassifyPointFieldName(row.name).role, row.role);
    }
}

// A layer may have several fields of one role: the likeliest name is taken.
TEST(PointFieldNames, RankTheNamesOfOneRole)
{
    const char* const likelierFirst[][3] = {
        {"id", "point", "name"},
        {"pointno", "name", "label"},
        {"elevation", "height", "h"},
        {"description", "code", "remark"},
    };
    for (const auto& names : likelierFirst) {
        SCOPED_TRACE(names[0]);
        EXPECT_LT(ClassifyPointFieldName(names[0]).rank, ClassifyPointFieldName(names[1]).rank);
        EXPECT_LT(ClassifyPointFieldName(names[1]).rank, ClassifyPointFieldName(names[2]).rank);
    }
}

} // namespace
