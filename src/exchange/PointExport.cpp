// Points to CAD and GIS files through GDAL's writers.
#include "exchange/GdalSupport.h"
#include "exchange/PointExchange.h"
#include "records/UserMessages.h"

#include <cpl_conv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace {

// Labels of a DXF drawing, in drawing units: the id sits up and to the
// right of its point, the description below the id's line, so that neither
// covers the point's mark.
constexpr double LabelHeight = 1.0;
// With a height of 1.0 this is 0.5 drawing units. The importer looks for labels at the same
// offset, so a change here or in LabelHeight without one there leaves exported drawings read back
// without their ids and descriptions.
constexpr double LabelGap = LabelHeight / 2;
// The importer recognises labels by these two layer names, ignoring case. A renamed layer would
// make its texts go unused on reading.
constexpr const char* LabelLayer = "LABELS";
constexpr const char* DescriptionLayer = "DESCRIPTIONS";
// Values for the p: part of the OGR label style. The id's text rests on its anchor and the
// description's hangs from it, so the two lines grow away from each other.
constexpr int AnchorBottomLeft = 1;
constexpr int AnchorTopLeft = 7;

// A Shapefile's text fields are at most 254 bytes.
constexpr int ShapefileTextLimit = 254;

// The file's name without folder and last extension: "/data/site.v2.shp" gives "site.v2". A
// leading dot starts no extension, so ".shp" stays ".shp" rather than becoming empty.
std::string StemOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The length test must come first: with a text shorter than the ending, the subtraction would wrap
// round and point outside the string.
bool EndsWithIgnoringCase(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && strcasecmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

// A label as an OGR style: the text quoted, with its quotes and backslashes
// escaped, its height in ground units written the C way.
std::string LabelStyle(const std::string& utf8, int anchor)
{
    std::string quoted;
    // Going byte by byte does not harm UTF-8, because the bytes of a multi-byte character are all
    // 0x80 or above and cannot equal a quote or a backslash.
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return "LABEL(f:\"Arial\",t:\"" + quoted + "\",s:" + MessageNumber(LabelHeight) + "g,p:" + std::to_string(anchor)
           + ")";
}

// GDAL's DXF header template declares AutoCAD 2004; the entities it writes
// are those of AutoCAD 2000 (R2000) as well, so the copy it is given here
// declares that, and readers of R2000 drawings take the file.
bool WriteR2000Header(const std::string& path)
{
    // Finding no template is not an error of the export: the caller then leaves the HEADER option
    // unset and GDAL uses its own.
    const char* found = CPLFindFile("gdal", "header.dxf");
    if (!found)
        return false;
    std::ifstream in(found, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string header = text.str();
    // The version is searched from $ACADVER onwards, so that the same characters earlier in the
    // template stay as they are. If either text is absent, no copy is written.
    std::size_t at = header.find("$ACADVER");
    at = at == std::string::npos ? at : header.find("AC1018", at);
    if (at == std::string::npos)
        return false;
    header.replace(at, 6, "AC1015");
    std::ofstream out(path, std::ios::binary);
    out << header;
    // Flushing before the state is read makes a full disk show up here; a stream that could not be
    // opened also gives false.
    return static_cast<bool>(out.flush());
}

bool ValidDxfLayerName(const std::string& name)
{
    return !name.empty() && name.size() <= 255 && name.find_first_of("<>/\\\":;?*|=`,") == std::string::npos;
}

// Holds the state of one export. Prepare settles the options and CRS, CreateFields finds the field
// indexes that the writing methods use, and Run drives them and closes the dataset before
// committing the staged output.
class Exporter {
public:
    Exporter(const CCrdEngine& engine, const std::string& path, const ExportOptions& options,
             const ExchangeProgress& progress)
        : engine_(engine), path_(path), options_(options), progress_(progress),
          title_(ExchangeFormatTitle(options.format))
    {
    }

    bool Run();

private:
    bool Prepare();
    bool CreateFields(OGRLayer& layer);
    bool WritePoints(OGRLayer& layer);
    bool WriteDxfPoint(OGRLayer& layer, const SurveyPoint& point);
    bool Failed(const std::string& what);

    // These four are references, so the caller's objects must outlive the exporter; ExportPoints
    // keeps it just for the length of one call.
    const CCrdEngine& engine_;
    const std::string& path_;
    const ExportOptions& options_;
    const ExchangeProgress& progress_;
    const std::string title_;

    GdalReports reports_;
    StagedOutput stage_;
    OGRSpatialReference grid_;
    OGRSpatialReference lonLat_ = Wgs84LonLat();
    // Null unless the format is geographic, so it also serves as the flag for conversion:
    // WritePoints tests it for every point and Run for the layer's CRS.
    std::unique_ptr<OGRCoordinateTransformation> toLonLat_;
    bool hasCrs_ = false;
    // True if at least one point has an elevation; it decides the geometry type of the whole
    // layer.
    bool hasElevation_ = false;
    int idField_ = -1;
    int descriptionField_ = -1;
    int elevationField_ = -1;
    int layerField_ = -1;
    std::string pointLayer_ = "POINTS";
    bool cancelled_ = false;
};

// Returns false so that a caller can report and leave in one statement. The staging folder is
// exchanged for the destination's folder, or "." for a bare file name, before the detail is read
// into the message.
bool Exporter::Failed(const std::string& what)
{
    reports_.Rename(stage_.Folder(), path_.find('/') == std::string::npos ? "." : path_.substr(0, path_.rfind('/')));
    ShowError(what + reports_.Detail());
    return false;
}

// Checks that need no output yet. Run calls this before it opens the staging area, so an
// unsuitable option is turned down before anything is written.
bool Exporter::Prepare()
{
    const ExchangeFormat format = options_.format;
    if (!options_.crs.empty()) {
        CrsInfo info;
        if (!LookUpCrs(options_.crs, info) || !CheckSurveyCrs(info))
            return false;
        CrsFromCode(options_.crs, grid_);
        hasCrs_ = true;
    }
    if (ExchangeFormatIsGeographic(format)) {
        if (!hasCrs_) {
            ShowError(title_ + " holds longitude and latitude: name the CRS of the northings and eastings "
                      + options_.choices.crs + " so that they can be converted");
            return false;
        }
        // From the survey's grid to longitude and latitude; WritePoints passes easting as x and
        // northing as y.
        toLonLat_.reset(OGRCreateCoordinateTransformation(&grid_, &lonLat_));
        if (!toLonLat_)
            return Failed("cannot convert " + options_.crs + " to longitude and latitude");
    }
    if (format == ExchangeFormat::Shapefile && !EndsWithIgnoringCase(path_, ".shp")) {
        ShowError("a Shapefile is a set of files named NAME.shp, NAME.shx, NAME.dbf...: give the output as NAME.shp");
        return false;
    }
    // A layer equal to the file's stem is accepted because it asks for nothing different: "site"
    // with "/out/site.csv" passes, "site" with "/out/points.csv" does not.
    if ((format == ExchangeFormat::Shapefile || format == ExchangeFormat::Csv) && !options_.layer.empty()
        && options_.layer != StemOf(path_)) {
        ShowError("a " + title_ + " holds one layer, named after its file: name the file " + options_.layer
                  + (format == ExchangeFormat::Csv ? ".csv" : ".shp") + " instead of giving a layer");
        return false;
    }
    // For a DXF the layer option names the drawing layer of the points, not the OGR layer. The
    // labels keep their own two layers whatever is given here.
    if (format == ExchangeFormat::Dxf && !options_.layer.empty()) {
        if (!ValidDxfLayerName(options_.layer)) {
            ShowError("\"" + options_.layer + "\" cannot name a DXF layer: leave out the characters <>/\\\":;?*|=`,");
            return false;
        }
        pointLayer_ = options_.layer;
    }
    hasElevation_ = std::any_of(engine_.begin(), engine_.end(), [](const SurveyPoint& p) { return p.hasElevation; });
    return true;
}

bool Exporter::CreateFields(OGRLayer& layer)
{
    const ExchangeFormat format = options_.format;
    if (format == ExchangeFormat::Dxf) {
        // GDAL's DXF layer comes with its own fixed fields, so none are created; the one naming
        // the drawing layer just has to be found.
        layerField_ = layer.GetLayerDefn()->GetFieldIndex("Layer");
        return layerField_ >= 0 || Failed("cannot write the DXF file");
    }
    // KML has a place for a name and a description of its own, which is
    // what a globe viewer shows: the id and the description go there.
    const bool kml = format == ExchangeFormat::Kml;
    // A width of 0 tells OGR that no width is set, which is what the formats other than Shapefile
    // get.
    int idWidth = 0;
    int descriptionWidth = 0;
    if (format == ExchangeFormat::Shapefile) {
        std::size_t longest = 0;
        std::size_t longestId = 0;
        // Lengths are taken after conversion to UTF-8, since the limit counts bytes as written and
        // an accented letter takes more than one.
        for (const SurveyPoint& point : engine_) {
            longest = std::max(longest, Utf8FromFileText(point.description).size());
            longestId = std::max(longestId, Utf8FromFileText(point.pointId).size());
        }
        if (longest > static_cast<std::size_t>(ShapefileTextLimit) || longestId > static_cast<std::size_t>(ShapefileTextLimit))
            ShowWarning("a Shapefile holds at most 254 bytes of text in a field: longer ids and descriptions are cut");
        // The lower bound keeps the width from becoming 0, the unset value, when no point has any
        // text. Longest texts of 0, 40 and 300 bytes give widths of 1, 40 and 254.
        idWidth = static_cast<int>(std::clamp<std::size_t>(longestId, 1, ShapefileTextLimit));
        descriptionWidth = static_cast<int>(std::clamp<std::size_t>(longest, 1, ShapefileTextLimit));
    }
    struct Field {
        const char* name;
        OGRFieldType type;
        int width;
        int* index;
    };
    // The fields are created in this order, and each entry says which member receives the index
    // that WritePoints later sets values by.
    const Field fields[] = {
        {kml ? "Name" : "id", OFTString, idWidth, &idField_},
        {kml ? "Description" : "description", OFTString, descriptionWidth, &descriptionField_},
        {"elevation", OFTReal, 0, &elevationField_},
    };
    for (const Field& field : fields) {
        OGRFieldDefn definition(field.name, field.type);
        definition.SetWidth(field.width);
        if (layer.CreateField(&definition) != OGRERR_NONE)
            return Failed("cannot write the " + title_ + " file");
        // The index, not the name: a Shapefile cuts "description" to ten letters.
        *field.index = layer.GetLayerDefn()->GetFieldCount() - 1;
    }
    return true;
}

// Writes up to three entities for a point. One at easting 100, northing 200 gets its id at (100.5,
// 200.5) and its description at (100.5, 199.5); an empty text is left out. The first failure stops
// the rest.
bool Exporter::WriteDxfPoint(OGRLayer& layer, const SurveyPoint& point)
{
    // Without a label the feature becomes a point entity; with one, the LABEL style makes GDAL
    // write a text. Both take the elevation of the survey point.
    auto write = [&](const char* drawingLayer, double east, double north, const std::string* label, int anchor) {
        OGRFeature feature(layer.GetLayerDefn());
        feature.SetField(layerField_, drawingLayer);
        if (label)
            feature.SetStyleString(LabelStyle(Utf8FromFileText(*label), anchor).c_str());
        OGRPoint geometry(east, north);
        if (point.hasElevation)
            geometry.setZ(point.elevation);
        feature.SetGeometry(&geometry);
        return layer.CreateFeature(&feature) == OGRERR_NONE;
    };
    const double e = point.easting;
    const double n = point.northing;
    return write(pointLayer_.c_str(), e, n, nullptr, 0)
           && (point.pointId.empty() || write(LabelLayer, e + LabelGap, n + LabelGap, &point.pointId, AnchorBottomLeft))
           && (point.description.empty()
               || write(DescriptionLayer, e + LabelGap, n - LabelGap, &point.description, AnchorTopLeft));
}

// False means that the points are not complete. A failed conversion or write has then shown its
// message, while a cancellation shows none.
bool Exporter::WritePoints(OGRLayer& layer)
{
    const bool dxf = options_.format == ExchangeFormat::Dxf;
    // One feature is reused for the points of the other formats, so each pass must set every field
    // again, or the values of the point before would stay in it.
    OGRFeature feature(layer.GetLayerDefn());
    const std::uint64_t total = engine_.size();
    std::uint64_t done = 0;
    for (const SurveyPoint& point : engine_) {
        // Asked before points 1, 8193, 16385 and so on, with the number already done; a false
        // answer cancels the export.
        if (progress_ && done % 8192 == 0 && !progress_(done, total)) {
            cancelled_ = true;
            return false;
        }
        ++done;
        if (dxf) {
            if (!WriteDxfPoint(layer, point))
                return Failed("cannot write the DXF file");
            continue;
        }
        double x = point.easting;
        double y = point.northing;
        // Transform works in place on x and y. The results are also tested for being finite, so
        // that an infinity does not end up as a coordinate.
        if (toLonLat_ && (!toLonLat_->Transform(1, &x, &y) || !std::isfinite(x) || !std::isfinite(y))) {
            reports_.Clear();
            ShowError("point " + point.pointId + " (northing " + MessageNumber(point.northing) + ", easting "
                      + MessageNumber(point.easting) + ") cannot be converted from " + options_.crs
                      + " to longitude and latitude: check that the points are in this CRS");
            return false;
        }
        OGRPoint geometry(x, y);
        if (point.hasElevation)
            geometry.setZ(point.elevation);
        // CreateFeature stores the new id in the feature. Without this reset the next point would
        // ask for the same id again.
        feature.SetFID(OGRNullFID);
        feature.SetField(idField_, Utf8FromFileText(point.pointId).c_str());
        feature.SetField(descriptionField_, Utf8FromFileText(point.description).c_str());
        if (point.hasElevation)
            feature.SetField(elevationField_, point.elevation);
        else
            feature.SetFieldNull(elevationField_);
        feature.SetGeometry(&geometry);
        if (layer.CreateFeature(&feature) != OGRERR_NONE)
            return Failed("cannot write the " + title_ + " file");
    }
    // The last call reports completion and can still cancel: the comma expression sets the flag
    // and yields false, so Run does not commit.
    return !progress_ || progress_(total, total) || (cancelled_ = true, false);
}

// The order matters: options, staging area, driver, dataset, layer, fields, points, closing,
// commit. Each early return leaves before the commit.
bool Exporter::Run()
{
    EnsureGdal();
    if (!Prepare())
        return false;
    std::string error;
    // GDAL writes to the staged path. The destination is not handed to it, and Commit at the end
    // is what puts the result in place.
    if (!stage_.Open(path_, error)) {
        ShowError("cannot write the file: " + error);
        return false;
    }
    const ExchangeFormat format = options_.format;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(GdalDriverName(format));
    if (!driver) {
        ShowError(std::string("this installation of GDAL cannot write ") + title_ + " files");
        return false;
    }
    CPLStringList datasetOptions;
    CPLStringList layerOptions;
    switch (format) {
    case ExchangeFormat::Dxf: {
        // The copy sits beside the staged output, in the staging folder, and not in the user's
        // destination folder.
        const std::string header = stage_.Folder() + "/.r2000-header.dxf";
        if (WriteR2000Header(header))
            datasetOptions.SetNameValue("HEADER", header.c_str());
        break;
    }
    // Matches CreateFields, which sizes the text fields by their length in UTF-8.
    case ExchangeFormat::Shapefile:
        layerOptions.SetNameValue("ENCODING", "UTF-8");
        break;
    case ExchangeFormat::GeoJson:
        // Twelve decimals of a degree are a tenth of a micrometre on the
        // ground; with ten GDAL's writer takes a run of nines in them for
        // noise and rounds it away, a tenth of a millimetre.
        layerOptions.SetNameValue("RFC7946", "YES");
        layerOptions.SetNameValue("COORDINATE_PRECISION", "12");
        break;
    case ExchangeFormat::Csv:
        // AS_XY writes X and Y columns but no height, which goes into the elevation column. The
        // importer looks for these column names.
        layerOptions.SetNameValue("GEOMETRY", "AS_XY");
        layerOptions.SetNameValue("LINEFORMAT", "CRLF");
        break;
    case ExchangeFormat::GeoPackage:
    case ExchangeFormat::Kml:
        break;
    }
    // Declared outside the block because the result is needed after the dataset has been closed at
    // the block's end.
    bool written;
    {
        GdalDatasetPtr dataset(driver->Create(stage_.Path().c_str(), 0, 0, 0, GDT_Unknown, datasetOptions.List()));
        if (!dataset)
            return Failed("cannot create the " + title_ + " file");
        // The name comes from the destination, not from the staged file, whose name would
        // otherwise end up in formats that store a layer name.
        const std::string layerName = options_.layer.empty() || format == ExchangeFormat::Dxf ? StemOf(path_) : options_.layer;
        // The CRS must describe the coordinates as WritePoints writes them: longitude and latitude
        // after a conversion, else the named grid, else none.
        OGRSpatialReference* srs = toLonLat_ ? &lonLat_ : hasCrs_ ? &grid_ : nullptr;
        OGRLayer* layer = dataset->CreateLayer(layerName.c_str(), format == ExchangeFormat::Dxf ? nullptr : srs,
                                               hasElevation_ ? wkbPoint25D : wkbPoint, layerOptions.List());
        if (!layer)
            return Failed("cannot create the " + title_ + " file");
        if (!CreateFields(*layer))
            return false;
        // Formats without transactions refuse this and are written directly. With one, an
        // incomplete write is never committed.
        const bool transaction = dataset->StartTransaction() == OGRERR_NONE;
        written = WritePoints(*layer);
        if (transaction && written && dataset->CommitTransaction() != OGRERR_NONE)
            return Failed("cannot write the " + title_ + " file");
    }
    // Closing writes what GDAL still held; a failure there counts as well.
    if (!written)
        return false;
    if (reports_.Failed())
        return Failed("cannot write the " + title_ + " file");
    // A Shapefile's companions of an old set would describe the new one.
    std::vector<std::string> sidecars;
    // An old .prj, for example, would give a CRS to points now written without one.
    if (format == ExchangeFormat::Shapefile)
        sidecars = {".prj", ".cpg", ".qix", ".sbn", ".sbx"};
    if (!stage_.Commit(sidecars, error)) {
        ShowError("cannot write the file: " + error);
        return false;
    }
    return true;
}

} // namespace

// Returns true only once the output has been committed. Each call builds a new Exporter, so
// nothing carries over from one export to the next.
bool ExportPoints(const CCrdEngine& engine, const std::string& path, const ExportOptions& options,
                  const ExchangeProgress& progress)
{
    Exporter exporter(engine, path, options, progress);
    return exporter.Run();
}
