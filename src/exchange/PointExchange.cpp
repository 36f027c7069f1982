/*
 * Ties each exchange format to its command-line name, title, GDAL driver and file extensions
 * through one constant table. Lookups from a name or path walk the table and report a miss by
 * false; those from a format go through EntryOf. The geographic test and the dataset closer do not
 * use it.
 */
#include "exchange/PointExchange.h"

#include "exchange/GdalSupport.h"

#include <cstring>
#include <strings.h>

namespace {

struct FormatEntry {
    ExchangeFormat format;
    const char* name;
    const char* title;
    const char* driver;
    // An unused second place is null and must be skipped before comparing.
    const char* extensions[2];
};

constexpr FormatEntry Formats[] = {
    {ExchangeFormat::Dxf, "dxf", "DXF", "DXF", {".dxf", nullptr}},
    {ExchangeFormat::GeoPackage, "gpkg", "GeoPackage", "GPKG", {".gpkg", nullptr}},
    {ExchangeFormat::Shapefile, "shp", "Shapefile", "ESRI Shapefile", {".shp", nullptr}},
    {ExchangeFormat::GeoJson, "geojson", "GeoJSON", "GeoJSON", {".geojson", ".json"}},
    {ExchangeFormat::Kml, "kml", "KML", "KML", {".kml", nullptr}},
    {ExchangeFormat::Csv, "csv", "CSV", "CSV", {".csv", nullptr}},
};

const FormatEntry& EntryOf(ExchangeFormat format)
{
    for (const FormatEntry& entry : Formats)
        if (entry.format == format)
            return entry;
    // A value without a row falls back to the first one, DXF, so a new format needs its row in the
    // table.
    return Formats[0];
}

bool EndsWith(const std::string& path, const char* extension)
{
    std::size_t length = std::strlen(extension);
    // The path must be longer than the extension, so ".dxf" alone does not match.
    return path.size() > length && strcasecmp(path.c_str() + path.size() - length, extension) == 0;
}

} // namespace

bool ExchangeFormatFromName(const std::string& name, ExchangeFormat& format)
{
    for (const FormatEntry& entry : Formats) {
        // Exact case is needed here, unlike for extensions: "DXF" is refused. On false, `format`
        // is left as it was.
        if (name == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

const char* ExchangeFormatName(ExchangeFormat format) { return EntryOf(format).name; }

const char* ExchangeFormatTitle(ExchangeFormat format) { return EntryOf(format).title; }

bool ExchangeFormatFromPath(const std::string& path, ExchangeFormat& format)
{
    for (const FormatEntry& entry : Formats) {
        for (const char* extension : entry.extensions) {
            if (extension && EndsWith(path, extension)) {
                format = entry.format;
                return true;
            }
        }
    }
    return false;
}

bool ExchangeFormatIsGeographic(ExchangeFormat format)
{
    return format == ExchangeFormat::GeoJson || format == ExchangeFormat::Kml;
}

const char* GdalDriverName(ExchangeFormat format) { return EntryOf(format).driver; }

void GdalDatasetCloser::operator()(GDALDataset* dataset) const
{
    if (dataset)
        GDALClose(dataset);
}
