// `tessal export --format`, `tessal import --format` and `tessal crs` run as
// a user runs them, with GDAL's own tools on the other side: what tessal
// writes is read back by ogrinfo, reprojected output is held against cs2cs,
// and what ogr2ogr writes from a CSV file is read by tessal.
#include "support/InterruptedRun.h"
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string Fixtures = TESSAL_FIXTURES;

// A number as the files and tools write it, whatever the test's locale.
double Num(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // Text that does not start with a number, an empty field included, gives 0. Where an absent
    // value matters, the text itself has to be compared.
    double value = 0.0;
    in >> value;
    return value;
}

// A temporary folder for one test, removed with all it holds when the test ends, also when an
// ASSERT leaves the test early. The path stays empty when the folder could not be made, and then
// nothing is removed.
struct Folder {
    Folder()
    {
        char name[] = "/tmp/tessal-gis-XXXXXX";
        path = ::mkdtemp(name) ? name : "";
    }
    ~Folder()
    {
        // With an error code a failed removal is not reported by throwing, which would end the
        // program from inside a destructor.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    // Gives a plain string. In C++ / binds tighter than +, so out / "x.gpkg" + ": text" is the
    // file's path followed by the text, with no brackets needed.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// A shell command's standard output (its standard error is dropped) and
// exit status.
std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    // Without a pipe, status is left as the caller set it. Callers that check it start from -1, so
    // this counts as a failure.
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t n;
    // Reads to the end of the output before pclose: a command with more output than a pipe holds
    // would otherwise be cut off while still writing.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int result = ::pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, which cannot be mistaken for a
    // real one, as those run from 0 to 255.
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

// One feature as ogrinfo -al prints it: its fields by name and the
// coordinates of its point.
struct Feature {
    std::map<std::string, std::string> fields;
    // x, y and, for a 3-D point, z, in the order ogrinfo prints them; the size tells whether the
    // point has an elevation.
    std::vector<double> point;
};

// Runs ogrinfo and collects its features in the order printed. An OGRFeature( line opens a
// feature, and the indented lines after it add to the last one opened. The arguments go to the
// shell as they stand, so they can hold options as well as the file name. A command that fails
// gives no features, which the callers' counts catch.
std::vector<Feature> OgrInfo(const std::string& arguments)
{
    std::vector<Feature> features;
    std::istringstream lines(Shell("ogrinfo -al " + arguments));
    lines.imbue(std::locale::classic());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            features.emplace_back();
            continue;
        }
        if (features.empty() || line.rfind("  ", 0) != 0)
            continue;
        // In "  id (String) = STA1" open is 4 and equals is 12: the name is the 2 characters from
        // position 2, the value everything from position 16. The first match of each counts, so
        // brackets inside the value do not disturb the split.
        std::size_t open = line.find(" (");
        std::size_t equals = line.find(") = ");
        // Reading starts after the opening bracket and stops at the closing one, which is no
        // number, so POINT and POINT Z need no separate cases.
        if (line.rfind("  POINT", 0) == 0) {
            std::istringstream numbers(line.substr(line.find('(') + 1));
            numbers.imbue(std::locale::classic());
            double value;
            while (numbers >> value)
                features.back().point.push_back(value);
        } else if (open != std::string::npos && equals != std::string::npos) {
            features.back().fields[line.substr(2, open - 2)] = line.substr(equals + 4);
        }
    }
    return features;
}

// Lines of a coordinate file, split into their five fields.
std::vector<std::vector<std::string>> CrdRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline takes off the LF alone; the CR of a CR LF line end would otherwise become part
        // of the description.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Splits at the first four commas at most and leaves later ones in the last field:
        // 102,4983100.25,500150.5,,IRON PIN, FOUND gives an empty fourth field and "IRON PIN,
        // FOUND" as the fifth.
        for (int i = 0; i < 4; ++i) {
            std::size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma - start));
            // When no comma is left, start moves to the end of the line and the remaining fields
            // come out empty. A row therefore has five fields however short its line is, and
            // callers index them without a check.
            start = comma == std::string::npos ? line.size() : comma + 1;
        }
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// Northing comes before easting here, as in a coordinate file, while GIS files put x, the easting,
// first. The comparisons below therefore set point[0] against east and point[1] against north.
struct Point {
    const char* id;
    double north;
    double east;
    const char* elevation; // "" when absent
    const char* description;
};

// gis_points.CRD, its descriptions in UTF-8 as GIS files hold them.
const Point SitePoints[] = {
    {"STA1", 4982950.400213457, 500000.123456789, "261.375", "PK NAIL"},
    {"102", 4983100.25, 500150.5, "", "IRON PIN, FOUND"},
    {"CP\xc3\x89", 4984061.323, 500788.016, "270.02", "CAF\xc3\x89 \xe2\x82\xac CORNER"},
};

// Compares by position, so the order of the points counts too. The tolerance covers northing and
// easting; elevations must agree to 1e-9 whatever it is.
void ExpectCrdPoints(const std::string& crd, const std::vector<Point>& want, double tolerance)
{
    auto rows = CrdRows(crd);
    ASSERT_EQ(rows.size(), want.size()) << crd;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].id);
        EXPECT_EQ(rows[i][0], want[i].id);
        EXPECT_NEAR(Num(rows[i][1].c_str()), want[i].north, tolerance);
        EXPECT_NEAR(Num(rows[i][2].c_str()), want[i].east, tolerance);
        // An absent elevation is checked as text, since Num would make 0 of the empty field and a
        // real elevation of 0 would look the same.
        if (*want[i].elevation) {
            EXPECT_NEAR(Num(rows[i][3].c_str()), Num(want[i].elevation), 1e-9);
        } else {
            EXPECT_EQ(rows[i][3], "");
        }
        EXPECT_EQ(rows[i][4], want[i].description);
    }
}

TEST(ExchangeCommands, EachGridFormatReadsBackWithOgrinfo)
{
    Folder out;
    struct Row {
        const char* format;
        const char* file;
        const char* ogrinfoOptions;
        // The Shapefile's name is cut to descriptio because dBASE field names hold at most ten
        // characters.
        const char* descriptionField;
        // CSV has no place for a CRS; the last check of the loop expects it to be missing there as
        // firmly as it expects it in the other two.
        bool recordsCrs;
    } rows[] = {
        {"gpkg", "p.gpkg", "", "description", true},
        {"shp", "p.shp", "", "descriptio", true},
        {"csv", "p.csv", "-oo X_POSSIBLE_NAMES=X -oo Y_POSSIBLE_NAMES=Y", "description", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        RunResult r = RunTessal({"export", "--format", row.format, "gis_points.CRD", "-o", out / row.file, "--crs",
                                 "EPSG:32615"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        std::vector<Feature> features = OgrInfo(std::string(row.ogrinfoOptions) + " " + out / row.file);
        ASSERT_EQ(features.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const Point& want = SitePoints[i];
            Feature& got = features[i];
            SCOPED_TRACE(want.id);
            EXPECT_EQ(got.fields["id"], want.id);
            EXPECT_EQ(got.fields[row.descriptionField], want.description);
            ASSERT_GE(got.point.size(), 2u);
            EXPECT_NEAR(got.point[0], want.east, 1e-6);
            EXPECT_NEAR(got.point[1], want.north, 1e-6);
            if (*want.elevation) {
                EXPECT_NEAR(Num(got.fields["elevation"].c_str()), Num(want.elevation), 1e-9);
                // std::string makes this compare the text; two const char pointers would be
                // compared by address.
                if (row.format != std::string("csv")) {
                    ASSERT_EQ(got.point.size(), 3u) << "3-D where there is an elevation";
                    EXPECT_NEAR(got.point[2], Num(want.elevation), 1e-9);
                }
            } else {
                // ogrinfo prints (null) for an unset field. In CSV there is only text, so the
                // absent elevation is an empty one.
                EXPECT_EQ(got.fields["elevation"], row.format == std::string("csv") ? "" : "(null)");
            }
        }
        std::string info = Shell("ogrinfo -so -al " + out / row.file);
        EXPECT_EQ(info.find("ID[\"EPSG\",32615]") != std::string::npos, row.recordsCrs);
    }
}

TEST(ExchangeCommands, DxfHasPointsAndTheirLabels)
{
    Folder out;
    RunResult r = RunTessal({"export", "--format", "dxf", "gis_points.CRD", "-o", out / "p.dxf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Feature> features = OgrInfo(out / "p.dxf");
    std::vector<Feature> points;
    std::map<std::string, Feature> labels;
    std::vector<std::string> descriptions;
    for (Feature& f : features) {
        // Points are kept in drawing order and compared by position. Labels are keyed by their
        // text, so three entries also mean three different ids.
        if (f.fields["Layer"] == "POINTS")
            points.push_back(f);
        else if (f.fields["Layer"] == "LABELS")
            labels[f.fields["Text"]] = f;
        else if (f.fields["Layer"] == "DESCRIPTIONS")
            descriptions.push_back(f.fields["Text"]);
    }
    ASSERT_EQ(points.size(), 3u);
    ASSERT_EQ(labels.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Point& want = SitePoints[i];
        SCOPED_TRACE(want.id);
        // The point without an elevation must be 2-D, with no z of 0 made up for it.
        ASSERT_EQ(points[i].point.size(), *want.elevation ? 3u : 2u);
        EXPECT_NEAR(points[i].point[0], want.east, 1e-6);
        EXPECT_NEAR(points[i].point[1], want.north, 1e-6);
        ASSERT_EQ(labels.count(want.id), 1u);
        // Beside the point, up and to the right, clear of its mark.
        EXPECT_NEAR(labels[want.id].point[0] - want.east, 0.5, 1e-6);
        EXPECT_NEAR(labels[want.id].point[1] - want.north, 0.5, 1e-6);
    }
    EXPECT_EQ(descriptions, (std::vector<std::string>{"PK NAIL", "IRON PIN, FOUND", "CAF\xc3\x89 \xe2\x82\xac CORNER"}));
    // A drawing of AutoCAD 2000, so that readers of R2000 drawings take it.
    std::string header = Shell("grep -a -m1 -A2 ACADVER " + out / "p.dxf");
    EXPECT_NE(header.find("AC1015"), std::string::npos) << header;

    // --layer names the points' drawing layer.
    r = RunTessal({"export", "--format", "dxf", "--layer", "CONTROL", "gis_points.CRD", "-o", out / "c.dxf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int onLayer = 0;
    for (Feature& f : OgrInfo(out / "c.dxf"))
        onLayer += f.fields["Layer"] == "CONTROL";
    EXPECT_EQ(onLayer, 3);
}

// A CAD user's own tools take the drawing: ezdxf reads it, its audit finds
// nothing to mend, and each point stands on its layer with its id beside it.
TEST(ExchangeCommands, DxfLoadsInEzdxf)
{
    // Set by the build. An empty value, or one with NOTFOUND as CMake's find_program leaves it,
    // means there is no python3, and the test is skipped instead of failed.
    const std::string python = TESSAL_PYTHON3;
    if (python.empty() || python.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "no python3 to run ezdxf with (Debian packages python3 and python3-ezdxf)";
    Folder out;
    RunResult r = RunTessal({"export", "--format", "dxf", "gis_points.CRD", "-o", out / "p.dxf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int status = -1;
    const std::string read = Shell("'" + python + "' '" TESSAL_READ_DXF "' " + out / "p.dxf", &status);
    // Status 77 from the script means that the check could not be made, and its first line of
    // output becomes the reason for the skip. Any other status but 0 is a failure.
    if (status == 77)
        GTEST_SKIP() << read.substr(0, read.find('\n')) << ": the DXF is not checked against ezdxf";
    ASSERT_EQ(status, 0) << read;
    std::vector<std::vector<std::string>> points;
    std::map<std::string, std::vector<std::string>> labels;
    std::istringstream lines(read);
    std::string line;
    // Each line has five cells divided by tabs: the kind of entity, its layer, x, y, and then the
    // elevation of a point or the text of a label.
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        ASSERT_GE(cells.size(), 2u) << line;
        // Looked at before the count of five, as a line that reports a problem may have as few as
        // two cells and should be named as what it is.
        ASSERT_NE(cells[0], "problem") << line;
        ASSERT_EQ(cells.size(), 5u) << line;
        if (cells[0] == "point") {
            EXPECT_EQ(cells[1], "POINTS");
            points.push_back(cells);
        } else if (cells[1] == "LABELS") {
            labels[cells[4]] = cells;
        }
    }
    ASSERT_EQ(points.size(), 3u) << read;
    ASSERT_EQ(labels.size(), 3u) << read;
    for (std::size_t i = 0; i < 3; ++i) {
        const Point& want = SitePoints[i];
        SCOPED_TRACE(want.id);
        EXPECT_NEAR(Num(points[i][2]), want.east, 1e-6);
        EXPECT_NEAR(Num(points[i][3]), want.north, 1e-6);
        // Here the point without an elevation is expected with a z of 0, where ogrinfo prints two
        // coordinates.
        EXPECT_NEAR(Num(points[i][4]), *want.elevation ? Num(want.elevation) : 0.0, 1e-9);
        ASSERT_EQ(labels.count(want.id), 1u);
        EXPECT_NEAR(Num(labels[want.id][2]) - want.east, 0.5, 1e-6);
        EXPECT_NEAR(Num(labels[want.id][3]) - want.north, 0.5, 1e-6);
    }
}

// GeoJSON and KML hold WGS 84 longitude and latitude: the same as cs2cs
// makes of the points, to 1e-9 degrees. From NAD83 PROJ offers a choice;
// cs2cs is asked for EPSG:4326, where it takes the same EPSG
// transformation as GDAL (for OGC:CRS84 cs2cs alone takes an ESRI one that
// differs by a metre).
TEST(ExchangeCommands, LongitudeAndLatitudeAgreeWithCs2cs)
{
    Folder out;
    struct Row {
        const char* crd;
        const char* crs;
        const char* format;
    } rows[] = {
        {"gis_points.CRD", "EPSG:32615", "geojson"},
        {"gis_points.CRD", "EPSG:32615", "kml"},
        {"gis_ftus.CRD", "EPSG:2232", "geojson"},
        {"gis_ftus.CRD", "EPSG:2232", "kml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.crd) + " " + row.format);
        const std::string file = out / (std::string("p.") + row.format);
        RunResult r = RunTessal({"export", "--format", row.format, row.crd, "-o", file, "--crs", row.crs});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string input;
        // cs2cs reads x before y for these projected CRSs, so field 2, the easting, goes before
        // field 1, the northing. The numbers are copied as text and lose no digits on the way.
        for (const auto& fields : CrdRows(Shell("cat " + Fixtures + "/" + row.crd)))
            input += fields[2] + " " + fields[1] + "\n";
        std::istringstream expected(
            Shell("printf '" + input + "' | cs2cs -f %.12f " + row.crs + " EPSG:4326"));
        expected.imbue(std::locale::classic());
        std::vector<Feature> features = OgrInfo(file);
        // Without this, an export that ogrinfo cannot read would pass, as the loop below would
        // have nothing to compare.
        ASSERT_FALSE(features.empty());
        for (Feature& f : features) {
            double lon = 0, lat = 0, z = 0;
            // EPSG:4326 has latitude first, so cs2cs prints latitude, longitude and height, while
            // the file's points are longitude first. One line of expected is used up for each
            // feature, which works only if the export keeps the points' order.
            ASSERT_TRUE(expected >> lat >> lon >> z);
            ASSERT_GE(f.point.size(), 2u);
            // 1e-9 degree of latitude is about 0.1 mm on the ground.
            EXPECT_NEAR(f.point[0], lon, 1e-9);
            EXPECT_NEAR(f.point[1], lat, 1e-9);
        }
        // KML's own places for them: the placemark's name and description.
        if (row.format == std::string("kml")) {
            EXPECT_EQ(features[0].fields["Name"], row.crd == std::string("gis_ftus.CRD") ? "P1" : "STA1");
        }
    }
}

// Each format as ogr2ogr writes it from a CSV file comes in as points:
// ids, descriptions and elevations from fields named like them, elevations
// from the geometry where it has them, a file's CRS converted to --crs.
TEST(ExchangeCommands, ImportsFilesWrittenByOgr2ogr)
{
    Folder out;
    const std::string csv = Fixtures + "/gis_points.csv";
    const std::string columns = " -oo X_POSSIBLE_NAMES=easting -oo Y_POSSIBLE_NAMES=northing";
    // -a_srs only labels the coordinates with a CRS, whereas -s_srs with -t_srs below converts
    // them, as GeoJSON and KML need. The import then has to convert back to reach the same
    // northings and eastings.
    const std::string utm = columns + " -a_srs EPSG:32615";
    const std::string lonLat = columns + " -s_srs EPSG:32615 -t_srs EPSG:4326";
    const std::vector<Point> named = {{"1", 4982950.4, 500000.123, "261.375", "PK NAIL"},
                                      {"2", 4983100.25, 500150.5, "", "IRON PIN"},
                                      {"7", 4984061.323, 500788.016, "270.02", "CORNER"}};
    // What is left when no fields come along: descriptions are empty, and the third point is 3,
    // its place in the file, and not 7, its id in the CSV file.
    const std::vector<Point> numbered = {{"1", 4982950.4, 500000.123, "261.375", ""},
                                         {"2", 4983100.25, 500150.5, "", ""},
                                         {"3", 4984061.323, 500788.016, "270.02", ""}};
    struct Row {
        const char* format;
        const char* driver;
        const char* file;
        std::string options;
        const std::vector<Point>* want;
        const char* warning;
    } rows[] = {
        {"gpkg", "GPKG", "o.gpkg", utm, &named, ""},
        {"shp", "\"ESRI Shapefile\"", "o.shp", utm, &named, ""},
        {"geojson", "GeoJSON", "o.geojson", lonLat, &named, ""},
        {"kml", "KML", "o.kml", lonLat, &named, ""},
        {"csv", "CSV", "o.csv", columns + " -lco GEOMETRY=AS_XY", &named, ""},
        // A drawing holds no fields: elevations from the points' Z, ids numbered.
        {"dxf", "DXF", "o.dxf", columns + " -oo Z_POSSIBLE_NAMES=elev", &numbered,
         "o.dxf: 3 points had no label beside them with their id and were numbered by their place in the file: "
         "name the field to take with --id-field NAME\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        int status = -1;
        const std::string command = "ogr2ogr -f " + std::string(row.driver) + " " + out / row.file + " " + csv + row.options;
        Shell(command, &status);
        ASSERT_EQ(status, 0) << command;
        // Run inside the folder with the bare file name: the warning then starts with o.dxf and
        // can be compared whole, without the folder's random name.
        RunResult r = RunTessal({"import", "--format", row.format, row.file, "--crs", "EPSG:32615"}, out.path);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, row.warning);
        ExpectCrdPoints(r.out, *row.want, 1e-6);
    }
}

TEST(ExchangeCommands, ExportedFilesComeBackThroughTheCommandLine)
{
    Folder out;
    for (const char* format : {"dxf", "gpkg", "shp", "geojson", "kml", "csv"}) {
        SCOPED_TRACE(format);
        const std::string file = out / (std::string("p.") + format);
        const std::string crd = out / (std::string("p-") + format + ".CRD");
        ASSERT_EQ(RunTessal({"export", "--format", format, "gis_points.CRD", "-o", file, "--crs", "EPSG:32615"}).exitCode, 0);
        RunResult r = RunTessal({"import", "--format", format, file, "--crs", "EPSG:32615", "-o", crd});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        // The coordinate file holds its descriptions in Windows-1252: the accented E is the byte
        // C9 and the euro sign the byte 80, where SitePoints has two and three bytes of UTF-8.
        std::string back = Shell("cat " + crd);
        if (format != std::string("gpkg") && format != std::string("shp")) {
            // Through longitude and latitude, or through numbers of fifteen
            // digits (DXF, CSV): the same to a micrometre.
            ExpectCrdPoints(back, {{"STA1", 4982950.400213457, 500000.123456789, "261.375", "PK NAIL"},
                                   {"102", 4983100.25, 500150.5, "", "IRON PIN, FOUND"},
                                   {"CP\xc9", 4984061.323, 500788.016, "270.02", "CAF\xc9 \x80 CORNER"}},
                            1e-6);
        } else {
            // GeoPackage and Shapefile store coordinates as binary doubles in the CRS given, so
            // nothing is rounded or converted and the file must come back byte for byte.
            EXPECT_EQ(back, Shell("cat " + Fixtures + "/gis_points.CRD"));
        }
    }
}

TEST(ExchangeCommands, CrsCommand)
{
    struct Row {
        std::vector<std::string> args;
        // 1 stands for a CRS that cannot be used for points or a search without a result.
        // EPSG:2222 and EPSG:4326 are still described on standard output, with the reason on
        // standard error.
        int exitCode;
        std::string out;
        std::string err;
    } rows[] = {
        {{"crs", "EPSG:26915"}, 0, "EPSG:26915: NAD83 / UTM zone 15N\nUnits: metre\nArea: ", ""},
        {{"crs", "EPSG:2232"}, 0, "EPSG:2232: NAD83 / Colorado Central (ftUS)\nUnits: US survey foot\nArea: ", ""},
        {{"crs", "EPSG:2222"}, 1, "EPSG:2222: NAD83 / Arizona East (ft)\nUnits: foot\nArea: ",
         "EPSG:2222 (NAD83 / Arizona East (ft)) is in foot: only CRSs in metres or US survey feet are taken; choose "
         "the CRS of the same zone in one of them\n"},
        {{"crs", "EPSG:4326"}, 1, "EPSG:4326: WGS 84\nUnits: degree\nArea: World.\n",
         "EPSG:4326 (WGS 84) is not a projected CRS (its unit is the degree): northings and eastings need a "
         "projected one, such as a UTM zone or a state plane zone\n"},
        {{"crs", "EPSG:0"}, 1, "",
         "EPSG:0 is not in PROJ's database of coordinate reference systems: check the code\n"},
        {{"crs", "--search", "nad83 utm 15n"}, 0, "", ""},
        {{"crs", "--search", "no such place"}, 1, "", "no projected CRS has a code or name like \"no such place\"\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        RunResult r = RunTessal(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode);
        // Compares only as much as the table gives, which leaves out most of the area texts,
        // PROJ's own wording. An empty out matches anything, so the result of the successful
        // search is checked apart below.
        EXPECT_EQ(r.out.substr(0, row.out.size()), row.out);
        EXPECT_EQ(r.err, row.err);
    }
    RunResult search = RunTessal({"crs", "--search", "nad83 utm 15n"});
    EXPECT_NE(search.out.find("EPSG:26915  NAD83 / UTM zone 15N\n"), std::string::npos) << search.out;
    // No CRS at all, and a CRS together with --search, are usage errors: 2, not the 1 of a code or
    // search that finds nothing.
    EXPECT_EQ(RunTessal({"crs"}).exitCode, 2);
    EXPECT_EQ(RunTessal({"crs", "EPSG:26915", "--search", "utm"}).exitCode, 2);
}

// What a user gets wrong, and what the file holds that is not points.
TEST(ExchangeCommands, Errors)
{
    Folder out;
    int status = -1;
    // Makes a layer with one line of three vertices and no point, by way of a CSV file whose WKT
    // column holds the geometry.
    Shell("printf 'id,WKT\\nL1,\"LINESTRING (500000 4982950,500010 4982950,500010 4982960)\"\\n' > " + out / "l.csv"
              + " && ogr2ogr -f GPKG " + out / "lines.gpkg " + out / "l.csv -a_srs EPSG:32615",
          &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(::mkfifo((out / "pipe.dxf").c_str(), 0600), 0);
    // This export and the next are good files that the rows below misuse: utm.gpkg is asked for a
    // field and a layer it lacks, p.geojson is read as another format and without --crs.
    ASSERT_EQ(RunTessal({"export", "--format", "gpkg", "gis_points.CRD", "-o", out / "utm.gpkg", "--crs", "EPSG:32615"})
                  .exitCode,
              0);
    ASSERT_EQ(RunTessal({"export", "--format", "geojson", "gis_points.CRD", "-o", out / "p.geojson", "--crs",
                         "EPSG:32615"})
                  .exitCode,
              0);
    struct Row {
        std::vector<std::string> args;
        // In this table 2 goes with a wrong command line or an input that cannot be read at all, 1
        // with an output that cannot be made or a file whose content does not suit the command.
        int exitCode;
        std::string err;
        const char* why;
    } rows[] = {
        {{"export", "--format", "geojson", "gis_points.CRD", "-o", out / "x.geojson"}, 2,
         "--crs: GeoJSON holds longitude and latitude: name the CRS of the northings and eastings with --crs EPSG:N "
         "so that they can be converted\nRun with --help for more information.\n",
         "missing --crs"},
        {{"export", "--format", "kml", "gis_points.CRD", "-o", out / "x.kml", "--crs", "EPSG:4326"}, 2,
         "EPSG:4326 (WGS 84) is not a projected CRS (its unit is the degree): northings and eastings need a "
         "projected one, such as a UTM zone or a state plane zone\n",
         "a geographic --crs"},
        {{"export", "--format", "gpkg", "gis_points.CRD"}, 2,
         "--output: a GeoPackage file is written to a file: give it with -o OUT\nRun with --help for more "
         "information.\n",
         "no output"},
        {{"export", "--format", "gpkg", "--type", "space", "gis_points.CRD", "-o", out / "x.gpkg"}, 2,
         "--type: goes with the text layouts, not with --format gpkg, which has columns of its own\nRun with --help "
         "for more information.\n",
         "a layout option"},
        {{"import", "--crs", "EPSG:32615", "gis_points.csv"}, 2,
         "--format: --crs, --layer and the field options go with --format\nRun with --help for more information.\n",
         "--crs without --format"},
        {{"export", "--format", "shp", "gis_points.CRD", "-o", out / "x.dbf"}, 1,
         out / "x.dbf" + ": a Shapefile is a set of files named NAME.shp, NAME.shx, NAME.dbf...: give the output as NAME.shp\n",
         "a Shapefile not named .shp"},
        {{"export", "--format", "gpkg", "gis_points.CRD", "-o", out / "no/such/x.gpkg"}, 1,
         out / "no/such/x.gpkg" + ": cannot write the file: No such file or directory\n", "no such folder"},
        {{"import", "--format", "gpkg", out / "lines.gpkg"}, 1,
         out / "lines.gpkg" + ": it holds no point features, only 1 line and 0 polygons: take their vertices as "
                              "points with --vertices\n",
         "no point features"},
        {{"import", "--format", "gpkg", out / "p.geojson"}, 1,
         out / "p.geojson" + ": cannot read it as a GeoPackage file: check that it is one, or give its format with "
                             "--format\n",
         "another format"},
        {{"import", "--format", "geojson", out / "p.geojson"}, 1,
         out / "p.geojson" + ": its points are in EPSG:4326 (WGS 84), longitude and latitude: name the projected "
                             "CRS they are to have with --crs EPSG:N\n",
         "longitude and latitude without --crs"},
        {{"import", "--format", "gpkg", out / "utm.gpkg", "--id-field", "pointno"}, 1,
         out / "utm.gpkg" + ": it has no field named \"pointno\" for the ids: its fields are id, description, "
                            "elevation\n",
         "an unknown field"},
        {{"import", "--format", "gpkg", out / "utm.gpkg", "--layer", "parcels"}, 1,
         out / "utm.gpkg" + ": it has no layer named \"parcels\": its layers are utm\n", "an unknown layer"},
        {{"import", "--format", "gpkg", out / "missing.gpkg"}, 2,
         out / "missing.gpkg" + ": cannot read the file: No such file or directory\n", "a missing file"},
        // GDAL waited for the pipe's writer for ever.
        {{"import", "--format", "dxf", out / "pipe.dxf"}, 2,
         out / "pipe.dxf" + ": cannot read the file: Not a regular file (a device, a pipe or a socket)\n", "a pipe"},
        {{"import", "--format", "csv", "/dev/zero"}, 2,
         "/dev/zero: cannot read the file: Not a regular file (a device, a pipe or a socket)\n", "a device"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RunResult r = RunTessal(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode);
        // No rows may come out along with an error: redirected to a file, they would look like a
        // short but good result.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, row.err);
    }
    // The --type row named x.gpkg as its output; a stat that fails shows that the option was
    // refused before the file was made.
    struct stat st {};
    EXPECT_NE(::stat((out / "x.gpkg").c_str(), &st), 0) << "nothing written after a usage error";

    RunResult vertices = RunTessal({"import", "--format", "gpkg", out / "lines.gpkg", "--vertices"});
    EXPECT_EQ(vertices.exitCode, 0) << vertices.err;
    // The vertices are named after their line, L1-1 to L1-3. The WKT gives x first, so 500000
    // 4982950 comes out as northing 4982950, easting 500000. The line is 2-D, so the elevation is
    // empty.
    EXPECT_EQ(vertices.out, "L1-1,4982950,500000,,\r\nL1-2,4982950,500010,,\r\nL1-3,4982960,500010,,\r\n");
}

// A file's CRS is converted to the one asked for: the same as cs2cs makes.
TEST(ExchangeCommands, AnotherCrsIsConverted)
{
    Folder out;
    // The GeoPackage records EPSG:32615, so the import below can convert without being told which
    // CRS the points come from.
    ASSERT_EQ(RunTessal({"export", "--format", "gpkg", "gis_points.CRD", "-o", out / "utm.gpkg", "--crs", "EPSG:32615"})
                  .exitCode,
              0);
    RunResult r = RunTessal({"import", "--format", "gpkg", out / "utm.gpkg", "--crs", "EPSG:26915"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream expected(Shell("printf '500000.123456789 4982950.400213457\\n500150.5 4983100.25\\n500788.016 "
                                      "4984061.323\\n' | cs2cs -f %.9f EPSG:32615 EPSG:26915"));
    expected.imbue(std::locale::classic());
    auto rows = CrdRows(r.out);
    ASSERT_EQ(rows.size(), 3u);
    for (auto& row : rows) {
        double e = 0, n = 0, z = 0;
        // cs2cs gives easting before northing and the rows have them the other way round, so n is
        // compared with field 1 and e with field 2.
        ASSERT_TRUE(expected >> e >> n >> z);
        EXPECT_NEAR(Num(row[1].c_str()), n, 1e-6);
        EXPECT_NEAR(Num(row[2].c_str()), e, 1e-6);
    }
    // Kept as they are without --crs: the file's own projected CRS.
    r = RunTessal({"import", "--format", "gpkg", out / "utm.gpkg"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Shell("cat " + Fixtures + "/gis_points.CRD"));
}

TEST(ExchangeCommands, PointsOutsideTheCrsAreaWarn)
{
    Folder out;
    Shell("printf '1,45.0123,-93.0456,,\\r\\n' > " + out / "ll.CRD");
    RunResult r = RunTessal({"export", "--format", "gpkg", "ll.CRD", "-o", out / "ll.gpkg", "--crs", "EPSG:32615"},
                            out.path);
    EXPECT_EQ(r.exitCode, 0);
    // The message counts the points and describes the first, with its coordinates rounded to three
    // decimals: 45.0123 is shown as 45.012. It is a warning only, so the exit code stays 0.
    EXPECT_EQ(r.err, "ll.CRD: 1 of 1 point lies outside the area of EPSG:32615 (WGS 84 / UTM zone 15N); the first is "
                     "point 1, northing 45.012, easting -93.046, which look like latitude and longitude: check that "
                     "the coordinates are in this CRS\n");
    // The same on import, of a file whose coordinates have no CRS of their own.
    Shell("cd " + out.path + " && printf 'x,y\\n-93.0456,45.0123\\n' > ll.csv");
    r = RunTessal({"import", "--format", "csv", "ll.csv", "--crs", "EPSG:32615"}, out.path);
    EXPECT_EQ(r.exitCode, 0);
    // Only the start is held to here; the full wording was compared on export above.
    EXPECT_NE(r.err.find("ll.csv: 1 of 1 point lies outside the area of EPSG:32615"), std::string::npos) << r.err;
}

// Blocks are drawn where they are inserted; polylines give points only when
// asked for their vertices; texts are never points.
TEST(ExchangeCommands, DxfWithBlocksAndPolylines)
{
    RunResult r = RunTessal({"import", "--format", "dxf", "gis_blocks.dxf"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "1,2000,1000,50,\r\n2,2500,1500,10,\r\n");
    EXPECT_EQ(r.err, "gis_blocks.dxf: 3 lines and 0 polygons were left out: take their vertices as points with --vertices\n"
                     "gis_blocks.dxf: 2 points had no label beside them with their id and were numbered by their "
                     "place in the file: name the field to take with --id-field NAME\n");

    r = RunTessal({"import", "--format", "dxf", "gis_blocks.dxf", "--vertices", "--description-field", "Layer"});
    EXPECT_EQ(r.exitCode, 0);
    // The vertices take their places among the points, so the numbers shift: the point at
    // 2500,1500 was 2 and is 4 now. The BOUNDARY vertices have no elevation and leave it empty,
    // and the Layer field gives the descriptions.
    EXPECT_EQ(r.out, "1,2000,1000,50,STRUCTURES\r\n2,2000,999,50,STRUCTURES\r\n3,2000,1001,50,STRUCTURES\r\n"
                     "4,2500,1500,10,CTRL\r\n5,0,0,,BOUNDARY\r\n6,0,100,,BOUNDARY\r\n7,100,100,,BOUNDARY\r\n"
                     "8,20,10,1,ROAD\r\n9,40,30,2,ROAD\r\n");

    // ctrl finds the layer CTRL, so case does not count here. Numbering runs over the points
    // taken: the same point is 1 now.
    r = RunTessal({"import", "--format", "dxf", "gis_blocks.dxf", "--layer", "ctrl"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "1,2500,1500,10,\r\n");
    r = RunTessal({"import", "--format", "dxf", "gis_blocks.dxf", "--layer", "NOTES"});
    // NOTES exists but holds no points, which has a message of its own, apart from that for a
    // layer name that is not there.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "gis_blocks.dxf: its layer \"NOTES\" holds no point features\n");
}

// A layer's fields are told apart by the names the layout detector of text
// files goes by: "Point ID" is the id, "Elev (m)" the elevation, "Feature
// Code" the description, in a GeoPackage as in the CSV file it came from.
TEST(ExchangeCommands, FieldsAreNamedAsTheColumnsOfATextFile)
{
    Folder out;
    // Date is a sixth column that a coordinate file has no field for; it must be left out of the
    // result whichever way the file is read.
    Shell("printf 'Point ID,northing,easting,Elev (m),Feature Code,Date\\n"
          "P1,4982950.4,500000.125,261.375,KERB,2024-05-01\\nP2,4983100.25,500150.5,262.5,TREE,2024-05-01\\n' > "
          + out / "named.csv");
    int status = -1;
    Shell("ogr2ogr -f GPKG " + out / "named.gpkg" + " " + out / "named.csv"
              + " -oo X_POSSIBLE_NAMES=easting -oo Y_POSSIBLE_NAMES=northing",
          &status);
    ASSERT_EQ(status, 0);
    // One expected result serves both roads, GeoPackage fields and text columns, so the two ways
    // of telling columns apart cannot drift from each other unnoticed.
    const std::string points = "P1,4982950.4,500000.125,261.375,KERB\r\nP2,4983100.25,500150.5,262.5,TREE\r\n";
    RunResult r = RunTessal({"import", "--format", "gpkg", "named.gpkg"}, out.path);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, points);
    r = RunTessal({"import", "--detect", "named.csv"}, out.path);
    // --detect prints its options on the first line. The order has one letter for each column, six
    // in all, and the X stands at the place of Date, which is not in the points.
    const std::string options = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(options, "--skip-lines 1 --type comma --order PNEZDX") << r.out;
    r = RunTessal({"import", "--skip-lines", "1", "--type", "comma", "--order", "PNEZDX", "named.csv"}, out.path);
    EXPECT_EQ(r.out, points) << r.err;
}

namespace fs = std::filesystem;

// The staging folder of an export under way: a ".tessal-" folder other than
// `except` that holds a file GDAL has begun to write.
bool StagedFileIn(const std::string& folder, const std::string& except)
{
    std::error_code ignored;
    // The export makes and removes entries while this looks, so errors are passed over: a folder
    // that cannot be opened simply counts as having no entries.
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".tessal-", 0) != 0 || name == except || !entry.is_directory(ignored))
            continue;
        // A size above 0 shows that GDAL has written something, and not merely that the folder or
        // the file was made.
        for (const auto& staged : fs::directory_iterator(entry.path(), ignored))
            if (staged.is_regular_file(ignored) && staged.file_size(ignored) > 0)
                return true;
    }
    return false;
}

// GDAL writes into a folder of its own beside the target, under names of its
// choosing: Ctrl+C, a kill or a closed terminal meanwhile removes the folder
// with what is in it, and leaves the old file as it was. A staging folder a
// killed export left (untouched for a minute, its process gone) goes with
// the next export into its folder.
TEST(ExchangeCommands, AnInterruptedExportLeavesNoStagingFolder)
{
    // Input and output stand apart so that the listing of out at the end can be compared with a
    // single name.
    Folder in;
    Folder out;
    std::string points;
    // A hundred thousand points keep the export busy long enough for a signal to reach it while it
    // writes. The first line reads 1,50001.125,40001.5,100.25,PT.
    for (int i = 1; i <= 100000; ++i)
        points += std::to_string(i) + ",5000" + std::to_string(i % 1000) + ".125,4000" + std::to_string(i % 997)
                  + ".5,100.25,PT\r\n";
    ASSERT_TRUE(std::ofstream(in / "BIG.CRD", std::ios::binary) << points);
    ASSERT_TRUE(std::ofstream(out / "OUT.gpkg", std::ios::binary) << "the old export");
    // The folder's name carries the number of the process that made it, so the test needs one that
    // has ended: the folder of a running process might still be in use.
    const long long dead = EndedProcessId();
    ASSERT_GT(dead, 0);
    const std::string stale = ".tessal-" + std::to_string(dead) + "-k9Lm2N";
    ASSERT_TRUE(fs::create_directory(out / stale));
    ASSERT_TRUE(std::ofstream(out / (stale + "/OUT.gpkg")) << "what a killed export left");
    // The times are set after the file is written, as making it renews the folder's own time. Two
    // minutes lie clearly beyond the one that must have passed.
    for (const std::string& path : {out / (stale + "/OUT.gpkg"), out / stale})
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(2));

    // The stale folder is there for the first signal only and must be gone after it; the later
    // rounds start from a folder with just OUT.gpkg.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // The last argument is the condition for sending the signal. The stale folder is left out
        // of it, because its file is there from the start and would meet the condition before GDAL
        // had written anything.
        const InterruptedRunResult run =
            RunTessalAndSignal({"export", "--format", "gpkg", in / "BIG.CRD", "-o", out / "OUT.gpkg"}, signalNumber,
                               [&] { return StagedFileIn(out.path, stale); });
        // This and the next check give the rest its meaning: an export that never reached its
        // staging folder, or had already ended, leaves nothing for the signal to interrupt.
        ASSERT_TRUE(run.reached) << "GDAL began to write in the staging folder";
        ASSERT_TRUE(run.stillRunning) << "the export was still running when the signal came";
        // The process must die of the signal itself, so that a shell or script that started it
        // sees an interruption and not an ordinary exit code.
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signalNumber) << "ended by the signal";
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(out.path))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"OUT.gpkg"}) << "no staging folder, the stale one gone too";
        EXPECT_EQ(Shell("cat " + out / "OUT.gpkg"), "the old export");
    }
}

#if defined(TESSAL_GIS_INSTALLED)
// `tessal` itself is built without GDAL and hands the command lines that
// need it to `tessal-gis`: beside it in the build folder (every test above
// runs that way), and, as installed, in the package's folder of helper
// programs. Without the helper, those command lines say what is missing and
// the text conversions go on working.
TEST(ExchangeCommands, GisCommandLinesReachTheHelperAsInstalled)
{
    namespace fs = std::filesystem;
    Folder root;
    ASSERT_FALSE(root.path.empty());
    // Rebuilds the installed layout in a temporary folder. TESSAL_GIS_INSTALLED has to be relative
    // to the program's folder, as an absolute path would replace bin altogether when joined with
    // /.
    const fs::path bin = fs::path(root.path) / "bin";
    const fs::path helpers = bin / TESSAL_GIS_INSTALLED;
    ASSERT_TRUE(fs::create_directories(helpers));
    // A copy is run because in the build folder the helper stands beside tessal and would be found
    // there.
    fs::copy_file(TESSAL_BINARY_DIR "/src/cli/tessal", bin / "tessal");
    RunOptions options;
    options.folder = Fixtures;
    const std::vector<std::string> crs = {"crs", "EPSG:26915"};
    const std::vector<std::string> help = {"--help"};
    const std::vector<std::string> text = {"export", "--order", "NEZPD", "crd_site.CRD"};
    // This text export by the usual program is the measure for both rounds below, without and with
    // the helper.
    const RunResult expectedText = RunTessalWith(text, options);
    ASSERT_EQ(expectedText.exitCode, 0) << expectedText.err;

    {
        SCOPED_TRACE("without the helper");
        const RunResult run = RunProgram((bin / "tessal").string(), crs, options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "cannot start tessal-gis, the part of tessal that reads and writes CAD and GIS files: No "
                           "such file or directory. Reinstalling the program puts it back.\n");
        // The text layouts need no GDAL, so the missing helper must make no difference to them,
        // down to the byte.
        const RunResult converted = RunProgram((bin / "tessal").string(), text, options);
        EXPECT_EQ(converted.exitCode, 0);
        EXPECT_EQ(converted.out, expectedText.out);
    }
    // Adding this one file is the only change between the two rounds, so the different outcome
    // comes from finding the helper in the installed folder.
    fs::copy_file(TESSAL_BINARY_DIR "/src/cli/tessal-gis", helpers / "tessal-gis");
    {
        SCOPED_TRACE("installed");
        const RunResult run = RunProgram((bin / "tessal").string(), crs, options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind("EPSG:26915: NAD83 / UTM zone 15N\n", 0), 0u) << run.out;
        const RunResult listed = RunProgram((bin / "tessal").string(), help, options);
        EXPECT_EQ(listed.exitCode, 0);
        EXPECT_NE(listed.out.find("\n  crs "), std::string::npos) << "the help is the helper's, crs and all";
        EXPECT_EQ(RunProgram((bin / "tessal").string(), text, options).out, expectedText.out);
    }
}
#endif

} // namespace
