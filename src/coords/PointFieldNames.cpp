/*
 * Turns a column or field heading into a role and a rank by testing it against one ordered table.
 * The heading is first reduced to a bare key, then refused if it speaks of the height of
 * equipment, and otherwise given to the first rule that fits. The order of the table therefore
 * settles both the role and the rank, and moving or inserting an entry can change either. Nothing
 * is kept between calls, as the tables are constants.
 */
#include "coords/PointFieldNames.h"

#include <string>

namespace {

// How much of the key a rule's text must cover. Very short texts need Whole: "n" as a Start would
// also take "name", "note" and "number".
enum class Match { Whole, Start, Within };

struct NameRule {
    PointFieldRole role;
    Match match;
    // Compared with the output of NormalName, so it must be written in lower-case letters, digits
    // and '#' alone; a text with a blank or an underscore could not match.
    const char* text;
};

// In the order the roles are told apart, and within a role from the likeliest
// name on. The names are those surveyors' files and GIS layers use; a
// Shapefile cuts "description" to ten letters ("descriptio", a start).
constexpr NameRule Rules[] = {
    {PointFieldRole::Id, Match::Whole, "id"},
    {PointFieldRole::Id, Match::Whole, "pointid"},
    {PointFieldRole::Id, Match::Whole, "point"},
    {PointFieldRole::Id, Match::Whole, "pt"},
    {PointFieldRole::Id, Match::Whole, "ptid"},
    {PointFieldRole::Id, Match::Whole, "pnt"},
    {PointFieldRole::Id, Match::Whole, "pno"},
    {PointFieldRole::Id, Match::Whole, "pointno"},
    {PointFieldRole::Id, Match::Whole, "pointnumber"},
    {PointFieldRole::Id, Match::Whole, "pointname"},
    {PointFieldRole::Id, Match::Whole, "ptno"},
    {PointFieldRole::Id, Match::Whole, "pt#"},
    {PointFieldRole::Id, Match::Whole, "ptnum"},
    {PointFieldRole::Id, Match::Whole, "no"},
    {PointFieldRole::Id, Match::Whole, "station"},
    {PointFieldRole::Id, Match::Whole, "stn"},
    {PointFieldRole::Id, Match::Whole, "sta"},
    {PointFieldRole::Id, Match::Whole, "name"},
    {PointFieldRole::Id, Match::Whole, "number"},
    {PointFieldRole::Id, Match::Whole, "num"},
    {PointFieldRole::Id, Match::Whole, "label"},
    {PointFieldRole::Northing, Match::Start, "north"},
    {PointFieldRole::Northing, Match::Whole, "n"},
    {PointFieldRole::Northing, Match::Whole, "y"},
    {PointFieldRole::Northing, Match::Whole, "nord"},
    {PointFieldRole::Northing, Match::Whole, "ycoord"},
    {PointFieldRole::Northing, Match::Whole, "ycoordinate"},
    {PointFieldRole::Easting, Match::Start, "east"},
    {PointFieldRole::Easting, Match::Whole, "e"},
    {PointFieldRole::Easting, Match::Whole, "x"},
    {PointFieldRole::Easting, Match::Whole, "xcoord"},
    {PointFieldRole::Easting, Match::Whole, "xcoordinate"},
    {PointFieldRole::Elevation, Match::Start, "elev"},
    {PointFieldRole::Elevation, Match::Whole, "z"},
    {PointFieldRole::Elevation, Match::Within, "height"},
    {PointFieldRole::Elevation, Match::Whole, "h"},
    {PointFieldRole::Elevation, Match::Whole, "el"},
    {PointFieldRole::Elevation, Match::Whole, "ht"},
    {PointFieldRole::Elevation, Match::Whole, "rl"},
    {PointFieldRole::Elevation, Match::Whole, "alt"},
    {PointFieldRole::Elevation, Match::Whole, "altitude"},
    {PointFieldRole::Elevation, Match::Whole, "zcoord"},
    {PointFieldRole::Description, Match::Start, "desc"},
    {PointFieldRole::Description, Match::Whole, "code"},
    {PointFieldRole::Description, Match::Whole, "remark"},
    {PointFieldRole::Description, Match::Whole, "remarks"},
    {PointFieldRole::Description, Match::Whole, "note"},
    {PointFieldRole::Description, Match::Whole, "notes"},
    {PointFieldRole::Description, Match::Whole, "comment"},
    {PointFieldRole::Description, Match::Whole, "comments"},
    {PointFieldRole::Description, Match::Whole, "feature"},
    {PointFieldRole::Description, Match::Whole, "featurecode"},
    {PointFieldRole::Description, Match::Whole, "attribute"},
    {PointFieldRole::Description, Match::Whole, "d"},
    {PointFieldRole::Latitude, Match::Whole, "lat"},
    {PointFieldRole::Latitude, Match::Whole, "latitude"},
    {PointFieldRole::Longitude, Match::Whole, "lon"},
    {PointFieldRole::Longitude, Match::Whole, "long"},
    {PointFieldRole::Longitude, Match::Whole, "longitude"},
    {PointFieldRole::Longitude, Match::Whole, "lng"},
};

// Heights that are not the point's: of the instrument above the mark, of the
// antenna or the target above the point. Read as elevations they would put
// every point a metre or two above the ground.
constexpr const char* SetupHeights[] = {"ant", "instr", "inst", "target", "prism", "rod", "pole", "mast", "hi", "hr"};

// Takes a name already through NormalName. Two things must meet: a mention of height and a mention
// of equipment, so "rodht" is refused while "height" and "ht" pass on to the rules.
bool IsSetupHeight(const std::string& name)
{
    if (name.find("height") == std::string::npos && name.find("ht") == std::string::npos)
        return false;
    for (const char* start : SetupHeights)
        if (name.rfind(start, 0) == 0)
            return true;
    // Equipment named later in the key: "Height of Instrument" becomes "heightofinstrument", which
    // begins with none of the prefixes. Only long words are looked for here, since "ant" anywhere
    // would also be found in "significantheight".
    return name.find("antenna") != std::string::npos || name.find("instrument") != std::string::npos
        || name.find("target") != std::string::npos;
}

// Plain ASCII ranges keep the result independent of the locale. Other bytes are dropped, accented
// letters included, so a name made of blanks or dashes gives an empty key, which fits no rule.
std::string NormalName(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#')
            out += c;
    }
    return out;
}

bool Matches(const std::string& name, const NameRule& rule)
{
    switch (rule.match) {
    case Match::Whole:
        return name == rule.text;
    case Match::Start:
        // Searching backwards from position 0 can find the text only at the very front, so this is
        // a prefix test.
        return name.rfind(rule.text, 0) == 0;
    case Match::Within:
        return name.find(rule.text) != std::string::npos;
    }
    return false;
}

} // namespace

PointFieldName ClassifyPointFieldName(std::string_view name)
{
    const std::string normal = NormalName(name);
    // Must come before the rules: "antennaheight" would otherwise fit the "height" rule and become
    // an elevation.
    if (IsSetupHeight(normal))
        return {};
    // Counts through the whole table, not afresh for each role: "Northing" gets 21, "Elevation" 32
    // and "Height" 34. Ranks are therefore to be compared only within one role.
    int rank = 0;
    for (const NameRule& rule : Rules) {
        if (Matches(normal, rule))
            return {rule.role, rank};
        ++rank;
    }
    // The rank is 0 here too, as it is for "id", so the role alone tells that nothing was found.
    return {};
}
