// The CRS side of the exchange: looking a code up, telling whether survey
// coordinates can be in it, searching PROJ's database, and the check that
// points lie where their CRS is used.
#include "exchange/GdalSupport.h"
#include "exchange/PointExchange.h"
#include "records/UserMessages.h"

#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// Metres in one US survey foot, about 0.3048006096. The international foot is 0.3048 exactly, two
// parts in a million less, so a test against this value has to be much finer than that to tell the
// two apart.
constexpr double UsSurveyFoot = 1200.0 / 3937.0;

// The tolerance is relative to `b`, the expected value, and far finer than the gap between the two
// kinds of foot.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); }

// Changes A to Z only, whatever the locale. Bytes of accented UTF-8 letters pass through as they
// are, so those letters match only in the same case.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

// The projected CRSs of the database, read once: a few thousand entries.
struct Catalog {
    std::vector<CrsEntry> entries;
};

// The first call fills the catalog and later ones return the same object, which callers only read.
// The once_flag makes a second thread wait until the list is complete.
const Catalog& LoadCatalog()
{
    static Catalog catalog;
    static std::once_flag once;
    std::call_once(once, [] {
        EnsureGdal();
        GdalReports reports;
        for (const char* authority : {"EPSG", "ESRI"}) {
            int count = 0;
            OSRCRSInfo** list = OSRGetCRSInfoListFromDatabase(authority, nullptr, &count);
            // A null list, when the database gives nothing for an authority, just adds no entries.
            for (int i = 0; list && i < count; ++i) {
                const OSRCRSInfo& info = *list[i];
                if (info.eType != OSR_CRS_TYPE_PROJECTED || info.bDeprecated)
                    continue;
                // Texts are copied into strings because the list that owns them is destroyed
                // below. Name and area may be null, and a std::string must not be built from a
                // null pointer.
                catalog.entries.push_back({std::string(info.pszAuthName) + ":" + info.pszCode,
                                           info.pszName ? info.pszName : "",
                                           info.pszAreaName ? info.pszAreaName : ""});
            }
            OSRDestroyCRSInfoList(list);
        }
    });
    return catalog;
}

// Tests whether the code, or its part after the colon, starts with `query`. The query must already
// be lower case, as Words leaves it, since only the code is lowered here.
bool CodeMatches(const std::string& code, const std::string& query)
{
    // "26915" and "EPSG:269" both find EPSG:26915.
    std::string lowerCode = Lower(code);
    std::string number = lowerCode.substr(lowerCode.find(':') + 1);
    return lowerCode.compare(0, query.size(), query) == 0 || number.compare(0, query.size(), query) == 0;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, so it is stored like the others. Runs of blanks give no
    // empty words.
    for (char c : text + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(Lower(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

} // namespace

bool LookUpCrs(const std::string& text, CrsInfo& info)
{
    // Clears what an earlier lookup left, so after a failure `info` is blank.
    info = CrsInfo();
    OGRSpatialReference srs;
    if (!CrsFromCode(text, srs)) {
        // The colon picks the message: "26915" is told the form to use, while a text with a colon
        // is told to check its code.
        bool codeForm = text.find(':') != std::string::npos;
        ShowError(codeForm ? text + " is not in PROJ's database of coordinate reference systems: check the code"
                           : "\"" + text + "\" is not a CRS code: give one as EPSG and its number, such as EPSG:26915");
        return false;
    }
    info.code = text;
    // Raises only the letters before the colon: "epsg:26915" is kept as "EPSG:26915".
    for (std::size_t i = 0; i < info.code.size() && info.code[i] != ':'; ++i)
        info.code[i] = static_cast<char>(info.code[i] >= 'a' && info.code[i] <= 'z' ? info.code[i] - 32 : info.code[i]);
    info.name = srs.GetName() ? srs.GetName() : "";
    info.projected = srs.IsProjected() != 0;
    // Only a projected CRS gets `metresPerUnit`; for any other it stays 0, so look at `projected`
    // before using it.
    if (info.projected) {
        const char* unit = nullptr;
        info.metresPerUnit = srs.GetLinearUnits(&unit);
        info.unitName = unit ? unit : "";
    } else if (srs.IsGeographic()) {
        const char* unit = nullptr;
        srs.GetAngularUnits(&unit);
        info.unitName = unit ? unit : "degree";
    }
    double w, s, e, n;
    const char* area = nullptr;
    if (srs.GetAreaOfUse(&w, &s, &e, &n, &area) && area)
        info.areaName = area;
    return true;
}

bool CheckSurveyCrs(const CrsInfo& info)
{
    const std::string named = info.code + " (" + info.name + ")";
    // Must come before the unit test, because `metresPerUnit` is 0 here and would bring up the
    // wrong message.
    if (!info.projected) {
        ShowError(named + " is not a projected CRS" + (info.unitName.empty() ? "" : " (its unit is the " + info.unitName + ")")
                  + ": northings and eastings need a projected one, such as a UTM zone or a state plane zone");
        return false;
    }
    // A CRS in international feet is refused too: 0.3048 differs from the survey foot by about
    // 6e-7, while Near allows only about 3e-13.
    if (!Near(info.metresPerUnit, 1.0) && !Near(info.metresPerUnit, UsSurveyFoot)) {
        ShowError(named + " is in " + info.unitName
                  + ": only CRSs in metres or US survey feet are taken; choose the CRS of the same zone in one of them");
        return false;
    }
    return true;
}

std::vector<CrsEntry> SearchCrs(const std::string& query, std::size_t limit)
{
    std::vector<CrsEntry> found;
    const std::vector<std::string> words = Words(query);
    // A blank query or a zero limit returns before the catalog is loaded. The zero must be caught
    // here, as the size test in the loop comes after a push and would never equal it.
    if (words.empty() || limit == 0)
        return found;
    const Catalog& catalog = LoadCatalog();
    // One word of digits alone, or one starting with an authority and colon, is a code; "15n" or
    // "utm 26915" is searched for in the names.
    const bool byCode = words.size() == 1
                        && (words[0].find_first_not_of("0123456789") == std::string::npos
                            || words[0].compare(0, 5, "epsg:") == 0 || words[0].compare(0, 5, "esri:") == 0);
    for (const CrsEntry& entry : catalog.entries) {
        bool match;
        if (byCode) {
            match = CodeMatches(entry.code, words[0]);
        } else {
            const std::string name = Lower(entry.name);
            // Words may stand in any order and inside longer ones: "utm 15n" finds "NAD83 / UTM
            // zone 15N".
            match = std::all_of(words.begin(), words.end(),
                                [&](const std::string& w) { return name.find(w) != std::string::npos; });
        }
        if (match) {
            found.push_back(entry);
            if (found.size() == limit)
                break;
        }
    }
    return found;
}

void WarnPointsOutsideCrsArea(const CCrdEngine& engine, const std::string& code)
{
    OGRSpatialReference srs;
    if (!engine.empty() && CrsFromCode(code, srs))
        WarnPointsOutsideArea(engine, srs, code);
}

// Turns the area of use from degrees into a box in the CRS's own units, widens it and counts the
// points beyond it. `srs` must have its easting first, as CrsFromCode sets it, or the box's sides
// would be swapped.
void WarnPointsOutsideArea(const CCrdEngine& engine, const OGRSpatialReference& srs, const std::string& code)
{
    if (engine.empty())
        return;
    GdalReports reports;
    double west, south, east, north;
    if (!srs.GetAreaOfUse(&west, &south, &east, &north, nullptr) || west > east)
        return; // unknown, or across the antimeridian: no simple box to test
    OGRSpatialReference wgs84 = Wgs84LonLat();
    std::unique_ptr<OGRCoordinateTransformation> toGrid(OGRCreateCoordinateTransformation(&wgs84, &srs));
    double minE, minN, maxE, maxN;
    // The 21 extra points along each edge matter because a parallel or meridian can curve on the
    // grid, so the corners alone may miss the extremes.
    if (!toGrid || !toGrid->TransformBounds(west, south, east, north, &minE, &minN, &maxE, &maxN, 21)
        || !std::isfinite(minE) || !std::isfinite(maxE) || !std::isfinite(minN) || !std::isfinite(maxN))
        return;
    // Work near the edge of a zone is common; a tenth of the area's size
    // each way keeps it from warning while coordinates of another system
    // (a local grid, latitude and longitude) still stand out.
    const double marginE = (maxE - minE) / 10;
    const double marginN = (maxN - minN) / 10;
    // Both margins are taken before the box moves: eastings 200000 to 800000 give 60000, hence
    // 140000 to 860000.
    minE -= marginE;
    maxE += marginE;
    minN -= marginN;
    maxN += marginN;

    std::size_t outside = 0;
    const SurveyPoint* first = nullptr;
    for (const SurveyPoint& point : engine) {
        if (point.easting < minE || point.easting > maxE || point.northing < minN || point.northing > maxN) {
            // The old count is tested, so `first` is set once, at the first point outside. It
            // points into `engine`, which stays unchanged until the message is built.
            if (outside++ == 0)
                first = &point;
        }
    }
    if (outside == 0)
        return;
    const std::string name = srs.GetName() ? srs.GetName() : "";
    std::string text = std::to_string(outside) + " of " + std::to_string(engine.size())
                       + (engine.size() == 1 ? " point lies" : " points lie") + " outside the area of " + code + " ("
                       + name + "); the first is point " + first->pointId + ", northing " + MessageNumber(first->northing)
                       + ", easting " + MessageNumber(first->easting);
    // Only the first point outside is judged, by size alone: northing 44.9 with easting -93.2
    // fits.
    if (std::fabs(first->northing) <= 90 && std::fabs(first->easting) <= 180)
        text += ", which look like latitude and longitude";
    text += ": check that the coordinates are in this CRS";
    ShowWarning(text);
}
