// Points of a coordinate file to and from CAD and GIS files (DXF,
// GeoPackage, Shapefile, GeoJSON, KML, CSV) and the coordinate reference
// systems that place them. GDAL and PROJ stay behind this unit: nothing
// else of the program includes them. Problems are shown through the
// program's messages (ShowError, ShowWarning) and reported by a false result;
// nothing GDAL says reaches the user in its own words.
#pragma once

#include "coords/CrdEngine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ExchangeFormat { Dxf, GeoPackage, Shapefile, GeoJson, Kml, Csv };

// "dxf", "gpkg", "shp", "geojson", "kml", "csv": the names the command line
// takes; false for any other.
bool ExchangeFormatFromName(const std::string& name, ExchangeFormat& format);
const char* ExchangeFormatName(ExchangeFormat format);
// What a user calls it: "DXF", "GeoPackage", "Shapefile", ...
const char* ExchangeFormatTitle(ExchangeFormat format);
// The format a file name's extension stands for (any case: .dxf, .gpkg,
// .shp, .geojson or .json, .kml, .csv); false for any other.
bool ExchangeFormatFromPath(const std::string& path, ExchangeFormat& format);
// Whether the format holds longitude and latitude, so that the points'
// own CRS must be known to write it.
bool ExchangeFormatIsGeographic(ExchangeFormat format);

// A coordinate reference system as a user picks it: "EPSG:26915".
struct CrsInfo {
    std::string code;       // "EPSG:26915"
    std::string name;       // "NAD83 / UTM zone 15N"
    std::string unitName;   // "metre", "US survey foot", "degree"...
    double metresPerUnit = 0.0;
    bool projected = false; // northings and eastings (else it is geographic or other)
    std::string areaName;   // where it may be used; empty when PROJ does not say
};

// Looks up "EPSG:N" (also "ESRI:N", any case) in PROJ's database. False, with
// the message shown, when the text is not of that form or the code is unknown.
bool LookUpCrs(const std::string& text, CrsInfo& info);
// Whether northings and eastings can be in this CRS: a projected CRS in
// metres or US survey feet. False, with the message shown, otherwise.
bool CheckSurveyCrs(const CrsInfo& info);

// One line of a CRS search.
struct CrsEntry {
    std::string code;     // "EPSG:26915"
    std::string name;
    std::string areaName;
};

// Projected CRSs of PROJ's database, for a search box: a code ("26915",
// "EPSG:269") gives those whose code starts with it; words give those whose
// name holds every one of them, letters' case ignored ("utm 15n nad83").
// Deprecated entries are left out. At most `limit` entries, by code.
std::vector<CrsEntry> SearchCrs(const std::string& query, std::size_t limit);

// Warns once, naming the first such point, when points lie beyond the area
// where the CRS `code` is used (with a margin of a tenth of its size), and
// says so when they look like latitude and longitude. Nothing when the
// CRS's area is not known. The points are northings and eastings in it.
void WarnPointsOutsideCrsArea(const CCrdEngine& engine, const std::string& code);

// Called now and then with the points done and the points in all; returning
// false stops the work, which then fails with "Cancelled." and writes nothing.
using ExchangeProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Where the user makes each choice, as the messages' hints name it after a
// verb ("choose one " + layer): the command line's options, unless the
// caller has controls of its own to name ("in the Layer box").
struct ExchangeChoiceNames {
    std::string format = "with --format";
    std::string crs = "with --crs EPSG:N";
    std::string layer = "with --layer NAME";
    std::string idField = "with --id-field NAME";
    std::string vertices = "with --vertices";
};

struct ExportOptions {
    ExchangeFormat format = ExchangeFormat::GeoPackage;
    std::string crs;   // the CRS of the northings and eastings; empty: not known
    std::string layer; // the layer's name; DXF: the points' layer (default "POINTS")
    ExchangeChoiceNames choices;
};

// Writes every point as a point feature with the attributes id, description
// and elevation (null when absent; KML: the placemark's name and
// description), 3-D where it has an elevation. GeoJSON and KML get WGS 84
// longitude and latitude and need `crs`; the others keep the grid
// coordinates and record `crs` where the format can. DXF: a POINT on the
// points' layer, the id as a text beside it on "LABELS" and the description
// below it on "DESCRIPTIONS". The file (for a Shapefile, the set of files)
// is replaced whole or not at all. False after a message.
bool ExportPoints(const CCrdEngine& engine, const std::string& path, const ExportOptions& options,
                  const ExchangeProgress& progress = {});

struct ImportOptions {
    ExchangeFormat format = ExchangeFormat::GeoPackage;
    std::string crs;              // the CRS the points are to have; empty: as they are
    std::string layer;            // the layer to read (DXF: the drawing layer); empty: the only one
    std::string idField;          // empty: a field named like an id, else numbers
    std::string descriptionField; // empty: a field named like a description
    bool vertices = false;        // the vertices of lines and polygons become points too
    ExchangeChoiceNames choices;
};

// Reads the points of a CAD or GIS file into `engine` (cleared first),
// reprojected to `crs` when the file's own CRS is known and differs. A file
// this program exported comes back as the same points. False after a
// message, with the list empty.
bool ImportPoints(const std::string& path, const ImportOptions& options, CCrdEngine& engine,
                  const ExchangeProgress& progress = {});
