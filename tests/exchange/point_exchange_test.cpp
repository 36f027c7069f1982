// The exchange unit in process: CRS look-up and search, the area check,
// and every format written and read back as the same points.
#include "coords/CrdCommands.h"
#include "exchange/PointExchange.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives a test its own folder under /tmp and removes it when the object goes out of scope, even
// when an ASSERT leaves the test early.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp fills in the six X characters in place, so the name has to be a writable array.
        // If it fails, path stays empty, and the destructor's opendir and rmdir then fail without
        // touching anything.
        char name[] = "/tmp/tessal-exchange-XXXXXX";
        path = ::mkdtemp(name) ? name : "";
    }
    ~TempFolder()
    {
        // rmdir takes an empty folder, so the entries go first. The unlink calls on "." and ".."
        // fail and are ignored. This is not recursive: a subfolder made by a test would stay
        // behind, and its parent with it.
        if (DIR* dir = ::opendir(path.c_str())) {
            while (dirent* entry = ::readdir(dir))
                ::unlink((path + "/" + entry->d_name).c_str());
            ::closedir(dir);
        }
        ::rmdir(path.c_str());
    }
    // Lists hidden files too, because the tests look for leftovers whose names start with
    // ".tessal-". The order is whatever readdir gives, so sort before comparing more than one
    // name.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(path.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.' || (std::string(entry->d_name) != "." && std::string(entry->d_name) != ".."))
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }
    std::string path;
};

// Parses point text into an engine, with 0 as the expected result. It uses EXPECT because gtest's
// ASSERT macros need a function that returns void; after a failed parse the engine is still
// returned and the test goes on.
CCrdEngine Points(const std::string& text)
{
    CCrdEngine engine;
    EXPECT_EQ(RebuildPointListFromText(engine, text), 0);
    return engine;
}

// Three awkward points: nine decimals; an empty elevation with a comma inside the description; and
// bytes above 0x7F in an id and a description, which are not valid UTF-8 as they stand. A hex
// escape runs on through following hex digits, so keep a character such as the comma or space
// after each one.
const std::string SitePoints = "STA1,4982950.400213457,500000.123456789,261.375,PK NAIL\r\n"
                               "102,4983100.25,500150.5,,IRON PIN, FOUND\r\n"
                               "CP\xc9,4984061.323,500788.016,270.02,CAF\xc9 \x80 \x81 CORNER\r\n";

// Compares by position, so a change of order fails as well. The tolerance covers northing and
// easting; elevations have their own fixed 1e-9. The size check is an ASSERT to keep the loop from
// indexing past the end of got, but it leaves just this helper, not the calling test.
void ExpectSamePoints(const CCrdEngine& got, const CCrdEngine& want, double tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("point " + want.points[i].pointId);
        const SurveyPoint& g = got.points[i];
        const SurveyPoint& w = want.points[i];
        EXPECT_EQ(g.pointId, w.pointId);
        EXPECT_EQ(g.description, w.description);
        EXPECT_NEAR(g.northing, w.northing, tolerance);
        EXPECT_NEAR(g.easting, w.easting, tolerance);
        EXPECT_EQ(g.hasElevation, w.hasElevation);
        // Without an elevation the stored number means nothing, so the flag comparison above is
        // the whole check.
        if (w.hasElevation) {
            EXPECT_NEAR(g.elevation, w.elevation, 1e-9);
        }
    }
}

TEST(CrsLookUp, CodesNamesUnitsAndRefusals)
{
    // known is the expected result of LookUpCrs and survey that of CheckSurveyCrs, which runs just
    // for known rows. The message may come from either: EPSG:2222 is found by the look-up, then
    // refused by the check because of its unit.
    struct Row {
        const char* text;
        bool known;
        bool survey;
        const char* name;
        const char* unit;
        const char* message;
    } rows[] = {
        {"EPSG:32615", true, true, "WGS 84 / UTM zone 15N", "metre", ""},
        {"epsg:26915", true, true, "NAD83 / UTM zone 15N", "metre", ""},
        {"EPSG:2232", true, true, "NAD83 / Colorado Central (ftUS)", "US survey foot", ""},
        {"EPSG:2222", true, false, "NAD83 / Arizona East (ft)", "foot",
         "EPSG:2222 (NAD83 / Arizona East (ft)) is in foot: only CRSs in metres or US survey feet are taken; "
         "choose the CRS of the same zone in one of them"},
        {"EPSG:4326", true, false, "WGS 84", "degree",
         "EPSG:4326 (WGS 84) is not a projected CRS (its unit is the degree): northings and eastings need a "
         "projected one, such as a UTM zone or a state plane zone"},
        {"EPSG:999999", false, false, "", "",
         "EPSG:999999 is not in PROJ's database of coordinate reference systems: check the code"},
        {"26915", false, false, "", "", "\"26915\" is not a CRS code: give one as EPSG and its number, such as EPSG:26915"},
        // Never a file, a URL or a definition of its own.
        {"/etc/passwd", false, false, "", "",
         "\"/etc/passwd\" is not a CRS code: give one as EPSG and its number, such as EPSG:26915"},
        {"+proj=utm +zone=15", false, false, "", "",
         "\"+proj=utm +zone=15\" is not a CRS code: give one as EPSG and its number, such as EPSG:26915"},
        {"EPSG:26915 +towgs84=0", false, false, "", "",
         "EPSG:26915 +towgs84=0 is not in PROJ's database of coordinate reference systems: check the code"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Made anew for each row, so a message from an earlier row cannot be mistaken for this
        // one's.
        MessageRecorder recorder;
        CrsInfo info;
        ASSERT_EQ(LookUpCrs(row.text, info), row.known);
        if (row.known) {
            EXPECT_EQ(info.name, row.name);
            EXPECT_EQ(info.unitName, row.unit);
            EXPECT_FALSE(info.areaName.empty());
            EXPECT_EQ(CheckSurveyCrs(info), row.survey);
        }
        // No message at all becomes the empty string, which is what the accepted rows expect.
        std::string shown = recorder.messages.empty() ? "" : recorder.messages.back().text;
        EXPECT_EQ(shown, row.message);
    }
}

TEST(CrsSearch, ByCodeAndByWords)
{
    // The search takes a bare number, although LookUpCrs refuses "26915" without its prefix. The
    // exact code has to come first.
    std::vector<CrsEntry> byCode = SearchCrs("26915", 5);
    ASSERT_FALSE(byCode.empty());
    EXPECT_EQ(byCode[0].code, "EPSG:26915");
    EXPECT_EQ(byCode[0].name, "NAD83 / UTM zone 15N");

    // Words match in whatever order and case they are typed, and an entry must contain all of
    // them. The loop below checks this on the names returned.
    std::vector<CrsEntry> byWords = SearchCrs("utm ZONE 15n nad83", 100);
    EXPECT_TRUE(std::any_of(byWords.begin(), byWords.end(), [](const CrsEntry& e) { return e.code == "EPSG:26915"; }));
    for (const CrsEntry& entry : byWords) {
        SCOPED_TRACE(entry.name);
        EXPECT_NE(entry.name.find("UTM zone 15N"), std::string::npos);
        EXPECT_NE(entry.name.find("NAD83"), std::string::npos);
    }
    EXPECT_EQ(SearchCrs("colorado", 3).size(), 3u) << "the limit holds";
    EXPECT_TRUE(SearchCrs("", 10).empty());
    EXPECT_TRUE(SearchCrs("no such zone anywhere", 10).empty());
    EXPECT_TRUE(SearchCrs("WGS 84", 1000).size() > 100) << "geographic WGS 84 itself is no projected CRS";
    // Other codes may contain 4326, so the loop rules out just the geographic CRS itself and also
    // passes on an empty result.
    for (const CrsEntry& entry : SearchCrs("4326", 10))
        EXPECT_NE(entry.code, "EPSG:4326");
}

TEST(CrsArea, PointsOutsideTheAreaWarnOnce)
{
    // An empty warning means silence. "1 of 2 points lie" but "1 of 1 point lies": the grammar
    // follows the total, not the number outside. The latitude and longitude hint appears for
    // 45.01, -93.02 but not for 5000, 5000, which cannot be degrees.
    struct Row {
        const char* points;
        const char* code;
        const char* warning;
    } rows[] = {
        {"1,4982950.4,500000.1\r\n2,4983100.25,500150.5\r\n", "EPSG:32615", ""},
        {"1,45.01,-93.02\r\n2,45.02,-93.03\r\n", "EPSG:32615",
         "2 of 2 points lie outside the area of EPSG:32615 (WGS 84 / UTM zone 15N); the first is point 1, northing "
         "45.010, easting -93.020, which look like latitude and longitude: check that the coordinates are in this CRS"},
        {"A,4982950.4,500000.1\r\nB,5000,5000\r\n", "EPSG:32615",
         "1 of 2 points lie outside the area of EPSG:32615 (WGS 84 / UTM zone 15N); the first is point B, northing "
         "5000.000, easting 5000.000: check that the coordinates are in this CRS"},
        // Metres taken for US survey feet: the state plane's false easting
        // is 3,000,000 ft, metres of the same place are a third short.
        {"P1,512147.3,957291.2\r\n", "EPSG:2232",
         "1 of 1 point lies outside the area of EPSG:2232 (NAD83 / Colorado Central (ftUS)); the first is point P1, "
         "northing 512147.300, easting 957291.200: check that the coordinates are in this CRS"},
        {"P1,1680238.956,3140693.409\r\n", "EPSG:2232", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.points);
        // Parsed before the recorder exists, so that the messages counted below come from the area
        // check alone.
        CCrdEngine engine = Points(row.points);
        MessageRecorder recorder;
        WarnPointsOutsideCrsArea(engine, row.code);
        if (*row.warning == '\0') {
            EXPECT_TRUE(recorder.messages.empty());
        } else {
            // Two points outside still give one message, as the second row shows. The ASSERT also
            // guards the index that follows.
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].kind, MessageKind::Warning);
            EXPECT_EQ(recorder.messages[0].text, row.warning);
        }
    }
}

TEST(PointExchange, FormatNamesAndExtensions)
{
    // Name and path are separate inputs that must lead to the same format. The paths show that
    // extension case is ignored, that the last dot counts ("a.b.shp") and that ".json" is taken as
    // GeoJSON.
    struct Row {
        const char* name;
        const char* path;
        ExchangeFormat format;
    } rows[] = {
        {"dxf", "A.DXF", ExchangeFormat::Dxf},         {"gpkg", "/x/site.gpkg", ExchangeFormat::GeoPackage},
        {"shp", "a.b.shp", ExchangeFormat::Shapefile}, {"geojson", "p.json", ExchangeFormat::GeoJson},
        {"kml", "p.Kml", ExchangeFormat::Kml},         {"csv", "p.csv", ExchangeFormat::Csv},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExchangeFormat format;
        ASSERT_TRUE(ExchangeFormatFromName(row.name, format));
        EXPECT_EQ(format, row.format);
        EXPECT_STREQ(ExchangeFormatName(format), row.name);
        ASSERT_TRUE(ExchangeFormatFromPath(row.path, format));
        EXPECT_EQ(format, row.format);
    }
    // Format names are case-sensitive, unlike extensions, and a path of "dxf" without a dot has no
    // extension.
    ExchangeFormat format;
    EXPECT_FALSE(ExchangeFormatFromName("DXF", format));
    EXPECT_FALSE(ExchangeFormatFromPath("points.txt", format));
    EXPECT_FALSE(ExchangeFormatFromPath("dxf", format));
}

// Every format written and read back gives the points it was given: ids and
// descriptions byte for byte (8-bit text through the formats' UTF-8),
// absent elevations absent, coordinates to a micrometre; GeoJSON and KML
// through longitude and latitude and back.
TEST(PointExchange, EachFormatComesBackAsTheSamePoints)
{
    const CCrdEngine site = Points(SitePoints);
    const char* paths[] = {"p.dxf", "p.gpkg", "p.shp", "p.geojson", "p.kml", "p.csv"};
    for (const char* name : paths) {
        SCOPED_TRACE(name);
        // Declared inside the loop so that one format's files are gone before the next format is
        // written.
        TempFolder folder;
        const std::string path = folder.path + "/" + name;
        ExchangeFormat format;
        ASSERT_TRUE(ExchangeFormatFromPath(path, format));
        MessageRecorder recorder;
        ExportOptions out;
        out.format = format;
        out.crs = "EPSG:32615";
        ASSERT_TRUE(ExportPoints(site, path, out));
        ImportOptions in;
        in.format = format;
        // GeoJSON and KML hold longitude and latitude, so the import needs the CRS to turn them
        // back into the northings and eastings that were exported.
        in.crs = "EPSG:32615";
        CCrdEngine back;
        ASSERT_TRUE(ImportPoints(path, in, back));
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>());
        ExpectSamePoints(back, site, 1e-6);
        // rfind with position 0 tests for a prefix: it gives 0 for a name starting with ".tessal-"
        // and npos otherwise.
        for (const std::string& left : folder.Names())
            EXPECT_EQ(left.rfind(".tessal-", 0), std::string::npos) << left;
    }
}

TEST(PointExchange, AFailedExportLeavesTheOldFileAndNoTemporary)
{
    TempFolder folder;
    const std::string path = folder.path + "/p.geojson";
    {
        // A known old content shows later whether the failed export touched the target. The inner
        // block keeps this f apart from the one opened for reading below.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("old", f);
        std::fclose(f);
    }
    // The second point cannot be put into longitude and latitude: the
    // export stops there, after the first was written.
    const CCrdEngine points = Points("A,4982950.4,500000.1\r\nB,1e300,1e300\r\n");
    MessageRecorder recorder;
    ExportOptions options;
    options.format = ExchangeFormat::GeoJson;
    options.crs = "EPSG:32615";
    EXPECT_FALSE(ExportPoints(points, path, options));
    ASSERT_EQ(recorder.Texts().size(), 1u);
    EXPECT_EQ(recorder.Texts()[0], "point B (northing 1e+300, easting 1e+300) cannot be converted from EPSG:32615 to "
                                   "longitude and latitude: check that the points are in this CRS");
    // One exact list proves two things: the old file is still there and no temporary is left
    // beside it.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.geojson"});
    FILE* f = std::fopen(path.c_str(), "rb");
    // Zero-filled and larger than the content, so the three bytes read end in a null for the
    // string comparison, and a longer file would show up in the count.
    char text[8] = {};
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(text, "old");

    // Stopped by the caller: nothing written, nothing said.
    recorder.Clear();
    options.format = ExchangeFormat::GeoPackage;
    // The callback returning false stops the export. ExportPoints then returns false as it does
    // for an error, but without a message.
    EXPECT_FALSE(ExportPoints(Points("A,4982950.4,500000.1\r\n"), folder.path + "/p.gpkg", options,
                              [](std::uint64_t, std::uint64_t) { return false; }));
    EXPECT_TRUE(recorder.Texts().empty());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.geojson"});
}

TEST(PointExchange, AShapefileSetIsReplacedWithoutAStaleProjection)
{
    TempFolder folder;
    const std::string path = folder.path + "/p.shp";
    const CCrdEngine site = Points(SitePoints);
    ExportOptions options;
    options.format = ExchangeFormat::Shapefile;
    options.crs = "EPSG:32615";
    ASSERT_TRUE(ExportPoints(site, path, options));
    struct stat st {};
    // Shows that the first export did write a .prj; without this, its absence after the second
    // would prove nothing.
    EXPECT_EQ(::stat((folder.path + "/p.prj").c_str(), &st), 0);
    // The second export goes to the same path without a CRS, so the .prj has to be removed, not
    // merely left unwritten.
    options.crs.clear();
    ASSERT_TRUE(ExportPoints(site, path, options));
    EXPECT_NE(::stat((folder.path + "/p.prj").c_str(), &st), 0) << "the old .prj would give the new set a CRS";

    // A CRS on import is then only taken as the points' own.
    ImportOptions in;
    in.format = ExchangeFormat::Shapefile;
    CCrdEngine back;
    MessageRecorder recorder;
    ASSERT_TRUE(ImportPoints(path, in, back));
    // No conversion takes place here, so the tolerance is tighter than in the round trip above.
    // Doubles near 4,982,950 lie about 9.3e-10 apart, so 1e-9 lets a northing be off by one step
    // at most.
    ExpectSamePoints(back, site, 1e-9);
}

} // namespace
