// What a column of a point file, or a field of a CAD or GIS layer, holds,
// told by its name: one table for the layout detector of text files and the
// reader of CAD and GIS files, so that a name one of them takes for an id,
// a description or an elevation the other takes for the same.
#pragma once

#include <string_view>

enum class PointFieldRole { None, Id, Northing, Easting, Elevation, Description, Latitude, Longitude };

struct PointFieldName {
    PointFieldRole role = PointFieldRole::None;
    // Among names of one role, the lower the likelier: "id" before "name",
    // "elevation" before "height".
    int rank = 0;
};

// The role of a column or field named `name`, compared without regard to
// case, blanks and punctuation other than '#' ("Point ID", "point_id" and
// "POINTID" are one name). Latitude and longitude are roles of their own:
// a reader takes them for northing and easting only without better names.
PointFieldName ClassifyPointFieldName(std::string_view name);
