// Points from CAD and GIS files through GDAL's readers.
#include "coords/NumberText.h"
#include "coords/PointFieldNames.h"
#include "exchange/GdalSupport.h"
#include "exchange/PointExchange.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// Where this program's DXF export puts a point's labels (see the export).
constexpr double LabelGap = 0.5;
// Positions in a drawing are decimal text and may be rounded, so a label is matched within this
// distance on each axis. It also sets the cell size of TextPlaces.
constexpr double LabelTolerance = 1e-4;

// The calculator takes point ids of at most this many characters.
constexpr std::size_t CalculatorIdLength = 30;

// One position taken from a geometry, x being easting or longitude. Without hasZ the z is a filler
// of 0.0 and must not be read as a height.
struct Vertex {
    double x;
    double y;
    double z;
    bool hasZ;
};

// Counts parts rather than features: a multi-line of three lines adds 3 to lines.
struct Skipped {
    std::uint64_t lines = 0;
    std::uint64_t polygons = 0;
    std::uint64_t other = 0;
};

// Appends the positions of a geometry to out and counts what it leaves out. It does not clear out,
// so that the recursive calls for rings and parts can add to one list; the caller clears it
// between features.
void Collect(const OGRGeometry* geometry, bool vertices, std::vector<Vertex>& out, Skipped& skipped)
{
    // A missing or empty geometry gives no vertex and is not counted as skipped either.
    if (!geometry || geometry->IsEmpty())
        return;
    std::unique_ptr<OGRGeometry> linear;
    // Arcs are replaced by a line approximation, whose vertices are then the ones taken. The smart
    // pointer owns that replacement and has to live until the switch is done with it.
    if (geometry->hasCurveGeometry()) {
        linear.reset(geometry->getLinearGeometry());
        geometry = linear.get();
        if (!geometry)
            return;
    }
    const bool hasZ = geometry->Is3D() != 0;
    // Flattening drops the Z and M variants of a type, so that one case serves them all; hasZ was
    // read before for that reason.
    switch (wkbFlatten(geometry->getGeometryType())) {
    case wkbPoint: {
        const OGRPoint* point = geometry->toPoint();
        out.push_back({point->getX(), point->getY(), hasZ ? point->getZ() : 0.0, hasZ});
        return;
    }
    case wkbLineString: {
        if (!vertices) {
            ++skipped.lines;
            return;
        }
        const OGRLineString* line = geometry->toLineString();
        // A square stored as five vertices, the last equal to the first, gives four points. A line
        // of a single vertex keeps it.
        int count = line->getNumPoints();
        // A closed line's last vertex is its first again.
        if (count > 1 && line->get_IsClosed())
            --count;
        for (int i = 0; i < count; ++i)
            out.push_back({line->getX(i), line->getY(i), hasZ ? line->getZ(i) : 0.0, hasZ});
        return;
    }
    case wkbPolygon: {
        // Counted here once, whatever its number of holes; the rings are not visited, so they do
        // not add to the lines.
        if (!vertices) {
            ++skipped.polygons;
            return;
        }
        const OGRPolygon* polygon = geometry->toPolygon();
        // A ring has the type of a line string and takes that branch, which drops its closing
        // vertex.
        for (const OGRLinearRing* ring : *polygon)
            Collect(ring, vertices, out, skipped);
        return;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
        // The multi types derive from the collection, so one loop handles the four. Each part is
        // judged by itself: a collection of a point and a line can give a point and one skipped
        // line.
        for (const OGRGeometry* part : *geometry->toGeometryCollection())
            Collect(part, vertices, out, skipped);
        return;
    default:
        ++skipped.other;
        return;
    }
}

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

std::string FieldList(const OGRFeatureDefn& definition)
{
    std::string list;
    for (int i = 0; i < definition.GetFieldCount(); ++i)
        list += (i ? ", " : "") + std::string(definition.GetFieldDefn(i)->GetNameRef());
    return list.empty() ? "none" : list;
}

// Adds the plural s for every count but one: "0 lines", "1 line", "2 lines".
std::string Counted(std::uint64_t count, const char* thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// Text of nothing but blanks returns early, because substr would throw when given npos as its
// start.
std::string Trimmed(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Texts of a DXF drawing by where they stand, to find a point's labels.
class TextPlaces {
public:
    // Texts that fall into the same cell are all kept, as the map allows equal keys; At then
    // compares the exact positions.
    void Add(double x, double y, std::string text) { texts_.emplace(Key(x, y), Entry{x, y, std::move(text)}); }
    // The text standing at (x, y), or null.
    const std::string* At(double x, double y) const
    {
        // Neighbouring cells are searched too, since rounding can part close positions: 100.00049
        // and 100.00051 are 0.00002 apart but fall into cells 100000 and 100001. The pointer
        // returned leads into the map and is good only while the map's entry exists.
        const auto key = Key(x, y);
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                auto range = texts_.equal_range({key.first + dx, key.second + dy});
                for (auto it = range.first; it != range.second; ++it)
                    if (std::fabs(it->second.x - x) <= LabelTolerance && std::fabs(it->second.y - y) <= LabelTolerance)
                        return &it->second.text;
            }
        }
        return nullptr;
    }
    bool empty() const { return texts_.empty(); }

private:
    struct Entry {
        double x;
        double y;
        std::string text;
    };
    // The standard library has no hash for pairs. Multiplying the first number keeps swapped pairs
    // apart: (1, 2) gives 1000001 and (2, 1) gives 2000007.
    struct KeyHash {
        std::size_t operator()(const std::pair<long long, long long>& k) const
        {
            return std::hash<long long>()(k.first * 1000003LL ^ k.second);
        }
    };
    // Cells are ten tolerances wide, 0.001 units, so x = 100.5 falls into cell 100500. Being wider
    // than the tolerance, a cell and its direct neighbours hold every possible match.
    static std::pair<long long, long long> Key(double x, double y)
    {
        return {std::llround(x / (LabelTolerance * 10)), std::llround(y / (LabelTolerance * 10))};
    }
    std::unordered_multimap<std::pair<long long, long long>, Entry, KeyHash> texts_;
};

// Holds the state of one import. Run calls the steps in a fixed order, each relying on members set
// by the ones before: the dataset gives the layer, the layer its fields and CRS, and those are
// used to turn features into points.
class Importer {
public:
    Importer(const std::string& path, const ImportOptions& options, CCrdEngine& engine, const ExchangeProgress& progress)
        : path_(path), options_(options), engine_(engine), progress_(progress),
          title_(ExchangeFormatTitle(options.format)), dxf_(options.format == ExchangeFormat::Dxf)
    {
    }

    bool Run();

private:
    bool Open();
    bool ChooseLayer();
    bool ChooseFields();
    bool SetUpCrs();
    bool ReadFeatures();
    bool AddPoints(OGRFeature& feature, std::uint64_t number, const std::vector<Vertex>& vertices);
    std::string CleanText(const char* utf8, bool id);
    void NameDxfPoints();
    void Report();

    const std::string& path_;
    const ImportOptions& options_;
    CCrdEngine& engine_;
    const ExchangeProgress& progress_;
    const std::string title_;
    const bool dxf_;

    GdalReports reports_;
    // Owns the open file. The layer pointer below belongs to it, so the dataset must stay open for
    // as long as the layer is used.
    GdalDatasetPtr dataset_;
    OGRLayer* layer_ = nullptr;
    // Fields in the order they are tried: a feature's value comes from the
    // first that holds one (KML readers give every placemark a name and a
    // description field, empty when it has other fields for them).
    std::vector<int> idFields_;
    std::vector<int> descriptionFields_;
    std::vector<int> elevationFields_;
    int textField_ = -1;       // DXF: the text of a label
    int drawingLayerField_ = -1; // DXF: the drawing layer
    bool pairLabels_ = false;  // DXF: ids and descriptions from the labels beside the points

    // Null when the file names no CRS that can be used.
    std::unique_ptr<OGRSpatialReference> source_;
    // Holds a CRS only while hasTarget_ is true.
    OGRSpatialReference target_;
    bool hasTarget_ = false;
    // Null when the coordinates are taken as they stand.
    std::unique_ptr<OGRCoordinateTransformation> transform_;

    TextPlaces labels_;
    TextPlaces descriptions_;
    // Runs parallel to the engine's points: AddPoints appends to both, and NameDxfPoints relies on
    // equal indexes.
    std::vector<bool> unnamed_; // points whose id is to come from a label or a number
    Skipped skipped_;
    std::uint64_t numbered_ = 0;
    std::uint64_t longIds_ = 0;
    std::string firstLongId_;
    bool lossy_ = false;
    bool controls_ = false;
    std::uint64_t badElevations_ = 0;
};

bool Importer::Open()
{
    struct stat st {};
    // Done before GDAL sees the path, so that a missing file is reported with the system's own
    // reason.
    if (::stat(path_.c_str(), &st) != 0) {
        ShowError(std::string("cannot read the file: ") + std::strerror(errno));
        return false;
    }
    // GDAL would wait for a pipe's writer for ever, and read a device such
    // as /dev/zero without end. (A folder is left to GDAL: a folder of
    // Shapefiles is one source of layers.)
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ShowError(std::string("cannot read the file: ") + NotRegularFileText);
        return false;
    }
    // GDAL's libkml reader also gives a placemark's extended data as fields.
    const char* drivers[] = {GdalDriverName(options_.format), nullptr, nullptr};
    // The list ends at its first null, so other formats allow just the one driver and KML allows
    // two.
    if (options_.format == ExchangeFormat::Kml)
        drivers[1] = "LIBKML";
    CPLStringList openOptions;
    if (options_.format == ExchangeFormat::Csv) {
        // Column names of grid coordinates; every value stays text, so that
        // an id such as 007 keeps its zeros.
        openOptions.SetNameValue("X_POSSIBLE_NAMES", "x,easting,east,e");
        openOptions.SetNameValue("Y_POSSIBLE_NAMES", "y,northing,north,n");
        openOptions.SetNameValue("Z_POSSIBLE_NAMES", "z,elevation,elev,height,h");
        // Columns that were taken as coordinates are not offered again as fields, so ChooseFields
        // sees the remaining ones.
        openOptions.SetNameValue("KEEP_GEOM_COLUMNS", "NO");
    }
    // Restricting the drivers means that a file of another format is refused instead of being
    // opened as what it is.
    dataset_.reset(GDALDataset::Open(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, openOptions.List()));
    if (!dataset_) {
        ShowError("cannot read it as a " + title_ + " file" + reports_.Detail()
                  + ": check that it is one, or give its format " + options_.choices.format);
        return false;
    }
    return true;
}

// Picks the layer to read without ever guessing: a named layer must exist, and without a name the
// source must hold exactly one.
bool Importer::ChooseLayer()
{
    const int count = dataset_->GetLayerCount();
    std::string names;
    for (int i = 0; i < count; ++i)
        names += (i ? ", " : "") + std::string(dataset_->GetLayer(i)->GetName());
    // For a DXF the option names a drawing layer, which is no layer to GDAL; ReadFeatures filters
    // by it instead.
    if (!options_.layer.empty() && !dxf_) {
        layer_ = dataset_->GetLayerByName(options_.layer.c_str());
        if (!layer_) {
            ShowError("it has no layer named \"" + options_.layer + "\": its layers are " + names);
            return false;
        }
        return true;
    }
    if (count == 0) {
        ShowError("it holds no layer of features");
        return false;
    }
    if (count > 1) {
        ShowError("it holds " + std::to_string(count) + " layers (" + names + "): choose one " + options_.choices.layer);
        return false;
    }
    layer_ = dataset_->GetLayer(0);
    return true;
}

// Fills the lists of fields to try. A field named in the options is the only one tried for its
// role; otherwise the names are classified, except in a DXF, whose lists stay empty so that the
// labels can serve.
bool Importer::ChooseFields()
{
    OGRFeatureDefn& definition = *layer_->GetLayerDefn();
    auto named = [&](const std::string& name, const char* what, std::vector<int>& fields) {
        int index = definition.GetFieldIndex(name.c_str());
        if (index < 0)
            ShowError("it has no field named \"" + name + "\" for the " + what + ": its fields are "
                      + FieldList(definition));
        else
            fields.push_back(index);
        return index >= 0;
    };
    // The fields named like ids, descriptions or elevations (as the layout
    // detector of text files names its columns), the likeliest name first,
    // then in the layer's order.
    auto like = [&](PointFieldRole role, std::vector<int>& fields) {
        // Lower ranks go first and the stable sort keeps the layer's order among equals: fields 0,
        // 1, 2 with ranks 2, 1, 1 are tried as 1, 2, 0.
        std::vector<std::pair<int, int>> ranked; // rank, field
        for (int i = 0; i < definition.GetFieldCount(); ++i) {
            const PointFieldName name = ClassifyPointFieldName(definition.GetFieldDefn(i)->GetNameRef());
            if (name.role == role)
                ranked.emplace_back(name.rank, i);
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& field : ranked)
            fields.push_back(field.second);
    };
    if (dxf_) {
        // Either index is -1 if the layer lacks the field, and later uses test for that.
        textField_ = definition.GetFieldIndex("Text");
        drawingLayerField_ = definition.GetFieldIndex("Layer");
    }
    if (!options_.idField.empty()) {
        if (!named(options_.idField, "ids", idFields_))
            return false;
    } else if (!dxf_) {
        like(PointFieldRole::Id, idFields_);
    }
    if (!options_.descriptionField.empty()) {
        if (!named(options_.descriptionField, "descriptions", descriptionFields_))
            return false;
    } else if (!dxf_) {
        like(PointFieldRole::Description, descriptionFields_);
    }
    // There is no option for this field, so elevations depend on the names alone, besides the
    // heights in the geometries.
    if (!dxf_)
        like(PointFieldRole::Elevation, elevationFields_);
    // A drawing has no attributes: this program's own export writes a
    // point's id and description as texts beside it.
    pairLabels_ = dxf_ && textField_ >= 0 && (options_.idField.empty() || options_.descriptionField.empty());
    return true;
}

// Decides between the file's CRS and the one named in the options. Where both exist and differ,
// points are converted; where the file has none, the named CRS is taken to describe its
// coordinates unchanged.
bool Importer::SetUpCrs()
{
    if (!options_.crs.empty()) {
        CrsInfo info;
        if (!LookUpCrs(options_.crs, info) || !CheckSurveyCrs(info))
            return false;
        CrsFromCode(options_.crs, target_);
        hasTarget_ = true;
    }
    // Belongs to the layer, which is why a clone is made below before anything is altered.
    const OGRSpatialReference* own = layer_->GetSpatialRef();
    // A GeoPackage written without a CRS records one of its two undefined
    // systems: the coordinates are then of no known CRS.
    if (own && !own->GetAuthorityCode(nullptr) && own->GetName() && std::strncmp(own->GetName(), "Undefined ", 10) == 0)
        own = nullptr;
    if (own) {
        source_.reset(own->Clone());
        // Elevations are kept as they are: a 3-D CRS (GeoJSON with heights)
        // is taken as its horizontal part, or PROJ would convert through
        // ellipsoidal heights.
        if (source_->IsGeographic() && source_->GetAxesCount() == 3)
            source_->DemoteTo2D(nullptr);
        // Makes x the easting or longitude even for systems whose official order puts the northing
        // or latitude first; AddPoints stores x as easting.
        source_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }
    // The engine holds northings and eastings, so angles cannot be taken over as they are, and a
    // projected CRS to convert to has to be named.
    if (source_ && !source_->IsProjected() && !hasTarget_) {
        ShowError("its points are in " + CrsLabel(*source_) + " (" + (source_->GetName() ? source_->GetName() : "")
                  + "), longitude and latitude: name the projected CRS they are to have "
                  + options_.choices.crs);
        return false;
    }
    // Equal systems get no transformation, so their coordinates are not put through a needless
    // calculation.
    if (source_ && hasTarget_ && !source_->IsSame(&target_)) {
        transform_.reset(OGRCreateCoordinateTransformation(source_.get(), &target_));
        if (!transform_) {
            ShowError("its points cannot be converted from " + CrsLabel(*source_) + " to " + options_.crs
                      + reports_.Detail());
            return false;
        }
    }
    return true;
}

// Turns a field's or label's text into what a coordinate file can hold, and notes for Report what
// had to change. The control characters go before the trimming, so a line break at the end leaves
// no trailing space.
std::string Importer::CleanText(const char* utf8, bool id)
{
    std::string text = FileTextFromUtf8(utf8, lossy_);
    // A line break or a tab inside a field would break the coordinate
    // file's lines apart.
    for (char& c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // accented letters would turn into spaces.
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
            controls_ = true;
        }
    }
    text = Trimmed(text);
    // Ids of 30 characters pass and one of 31 is counted. Long ids are kept whole; the first is
    // remembered as an example for the warning.
    if (id && text.size() > CalculatorIdLength && longIds_++ == 0)
        firstLongId_ = text;
    return text;
}

// Makes one point for each vertex of a feature, sharing its id, description and field elevation.
// The number counts features from 1 and serves the error messages. False stops the whole import,
// with the message already shown.
bool Importer::AddPoints(OGRFeature& feature, std::uint64_t number, const std::vector<Vertex>& vertices)
{
    // The first of the fields that holds a value, or -1.
    auto first = [&](const std::vector<int>& fields) {
        // A field that is set but holds an empty text is passed over, so the next candidate gets
        // its turn.
        for (int i : fields)
            if (feature.IsFieldSetAndNotNull(i) && *feature.GetFieldAsString(i) != '\0')
                return i;
        return -1;
    };
    std::string id;
    if (int field = first(idFields_); field >= 0)
        id = CleanText(feature.GetFieldAsString(field), true);
    if (id.find_first_of(",\"") != std::string::npos) {
        ShowError("feature " + std::to_string(number) + ": its id \"" + id + "\" holds a "
                  + (id.find(',') != std::string::npos ? "comma" : "double quote")
                  + ", which a coordinate file cannot hold in an id: choose another field "
                  + options_.choices.idField);
        return false;
    }
    std::string description;
    if (int field = first(descriptionFields_); field >= 0)
        description = CleanText(feature.GetFieldAsString(field), false);
    const int elevationField = first(elevationFields_);
    // True when the layer has elevation fields and none of them holds a value for this feature,
    // which makes a zero height in the geometry doubtful.
    const bool elevationNull = !elevationFields_.empty() && elevationField < 0;
    // NullValue marks that no elevation was found in the fields.
    double fieldElevation = NullValue;
    if (elevationField >= 0) {
        const OGRFieldType type = feature.GetFieldDefnRef(elevationField)->GetType();
        // Numeric fields are read directly. Others, such as the columns of a CSV file, are parsed;
        // text that is no number is counted for the warning, blank text is not.
        if (type == OFTReal || type == OFTInteger || type == OFTInteger64) {
            fieldElevation = feature.GetFieldAsDouble(elevationField);
        } else {
            const std::string text = Trimmed(feature.GetFieldAsString(elevationField));
            double value = 0.0;
            if (!text.empty() && ReadNumberText(text, value))
                fieldElevation = value;
            else if (!text.empty())
                ++badElevations_;
        }
    }

    std::size_t part = 0;
    // The vertex is a copy, so the conversion in place leaves the caller's list unchanged.
    for (Vertex vertex : vertices) {
        ++part;
        if (transform_ && (!transform_->Transform(1, &vertex.x, &vertex.y) || !std::isfinite(vertex.x)
                           || !std::isfinite(vertex.y))) {
            reports_.Clear();
            ShowError("feature " + std::to_string(number) + (id.empty() ? "" : " (" + id + ")")
                      + " cannot be converted from " + CrsLabel(*source_) + " to " + options_.crs
                      + ": check the CRS named " + options_.choices.crs);
            return false;
        }
        SurveyPoint point;
        point.northing = vertex.y;
        point.easting = vertex.x;
        // Several points of one feature need ids of their own: "P7" with three vertices gives
        // P7-1, P7-2 and P7-3, while a single vertex keeps "P7".
        if (!id.empty())
            point.pointId = vertices.size() == 1 ? id : id + "-" + std::to_string(part);
        point.description = description;
        // Where a format must give every point of a layer a height, one
        // written without an elevation carries zero and a null elevation
        // field: that zero is no height.
        if (vertex.hasZ && !(elevationNull && vertex.z == 0.0)) {
            // The height in the geometry goes before the one in a field. A zero also counts as a
            // height if the layer has no elevation field or the field holds a value.
            point.elevation = vertex.z;
            point.hasElevation = true;
        } else if (fieldElevation != NullValue) {
            point.elevation = fieldElevation;
            point.hasElevation = true;
        }
        engine_.points.push_back(std::move(point));
        // Must follow every point added, or the indexes of the two lists would drift apart.
        unnamed_.push_back(id.empty());
    }
    return true;
}

bool Importer::ReadFeatures()
{
    // FALSE asks for the count only if it is cheap to get. An unknown count is negative and
    // becomes a total of 0, which the progress callback must expect.
    const GIntBig count = layer_->GetFeatureCount(FALSE);
    const std::uint64_t total = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    if (total > 0)
        engine_.points.reserve(static_cast<std::size_t>(total));
    std::vector<Vertex> vertices;
    std::uint64_t number = 0;
    layer_->ResetReading();
    for (;;) {
        // The caller owns each feature read, so the smart pointer frees it at the end of the pass,
        // including on the early exits.
        std::unique_ptr<OGRFeature> feature(layer_->GetNextFeature());
        if (!feature)
            break;
        ++number;
        // A cancelled import returns false without a message; Run then empties the engine.
        if (progress_ && number % 8192 == 0 && !progress_(number, total))
            return false;
        OGRGeometry* geometry = feature->GetGeometryRef();
        // Texts are handled before the filter by drawing layer below. The labels sit on layers of
        // their own, so choosing the layer of the points would otherwise discard their ids.
        if (dxf_ && textField_ >= 0 && feature->IsFieldSetAndNotNull(textField_)) {
            // A text of the drawing: a label, never a point.
            if (pairLabels_ && drawingLayerField_ >= 0 && geometry && wkbFlatten(geometry->getGeometryType()) == wkbPoint) {
                const OGRPoint* at = geometry->toPoint();
                const char* layer = feature->GetFieldAsString(drawingLayerField_);
                if (SameName(layer, "LABELS"))
                    labels_.Add(at->getX(), at->getY(), feature->GetFieldAsString(textField_));
                else if (SameName(layer, "DESCRIPTIONS"))
                    descriptions_.Add(at->getX(), at->getY(), feature->GetFieldAsString(textField_));
            }
            continue;
        }
        // Features on other drawing layers are passed over without being counted as left out.
        if (dxf_ && !options_.layer.empty() && drawingLayerField_ >= 0
            && !SameName(feature->GetFieldAsString(drawingLayerField_), options_.layer.c_str()))
            continue;
        vertices.clear();
        Collect(geometry, options_.vertices, vertices, skipped_);
        if (!vertices.empty() && !AddPoints(*feature, number, vertices))
            return false;
    }
    // The number read is given as the total too, since the count asked for at the start may have
    // been unknown or inexact.
    if (progress_ && !progress_(number, number))
        return false;
    // GetNextFeature returns null at the end and also after an error, so only the reports tell a
    // complete reading from a broken one.
    if (reports_.Failed()) {
        ShowError("cannot read all of it" + reports_.Detail() + ": the file may be damaged");
        return false;
    }
    return true;
}

// Runs after the whole file has been read, because a label may come before or after its point. For
// a point at (100, 200) the id is sought at (100.5, 200.5) and the description at (100.5, 199.5).
void Importer::NameDxfPoints()
{
    // Labels are looked up where the export puts them, in the points' own
    // coordinates: before any reprojection, which the source of a DXF
    // never has.
    for (std::size_t i = 0; i < engine_.points.size(); ++i) {
        SurveyPoint& point = engine_.points[i];
        if (options_.idField.empty() && unnamed_[i]) {
            if (const std::string* text = labels_.At(point.easting + LabelGap, point.northing + LabelGap)) {
                point.pointId = CleanText(text->c_str(), true);
                // A label of nothing but blanks gives an empty id, so the point stays unnamed and
                // is numbered by Run.
                unnamed_[i] = point.pointId.empty();
            }
        }
        if (options_.descriptionField.empty() && point.description.empty())
            if (const std::string* text = descriptions_.At(point.easting + LabelGap, point.northing - LabelGap))
                point.description = CleanText(text->c_str(), false);
    }
}

// Shows the warnings gathered during a successful import. It must come after the numbering, which
// sets numbered_ and completes the ids checked for duplicates.
void Importer::Report()
{
    // Both counts stay 0 when vertices are taken, because Collect counts lines and polygons only
    // when they are not.
    const std::uint64_t leftOut = skipped_.lines + skipped_.polygons;
    if (leftOut > 0)
        ShowWarning(Counted(skipped_.lines, "line") + " and " + Counted(skipped_.polygons, "polygon")
                    + " were left out: take their vertices as points " + options_.choices.vertices);
    if (skipped_.other > 0)
        ShowWarning(std::to_string(skipped_.other) + " features of other geometries (surfaces, meshes) were left out");
    if (numbered_ > 0) {
        // The reason depends on where ids were sought: in fields that were empty for these points,
        // in labels that were not found, or nowhere because no field looked like an id.
        std::string why = !idFields_.empty() ? "had no id"
                          : pairLabels_ ? "had no label beside them with their id"
                                        : "have no id field (the fields are " + FieldList(*layer_->GetLayerDefn()) + ")";
        ShowWarning(std::to_string(numbered_) + " points " + why
                    + " and were numbered by their place in the file: name the field to take "
                    + options_.choices.idField);
    }
    if (lossy_)
        ShowWarning("some ids or descriptions held characters that a coordinate file cannot hold: they became '?'");
    if (controls_)
        ShowWarning("line breaks and tabs inside ids or descriptions became spaces");
    if (badElevations_ > 0)
        ShowWarning(std::to_string(badElevations_) + " elevations were not numbers: those points have no elevation");
    if (longIds_ > 0)
        ShowWarning(std::to_string(longIds_) + " point ids are longer than 30 characters, which the calculator does not "
                                               "take; the first is " + firstLongId_);
    // Numbers given by the import can clash too: an unnamed third point becomes "3" even if the
    // file has another point called "3".
    std::vector<std::string> duplicates;
    if (engine_.FindDuplicateIds(duplicates))
        ShowWarning("Duplicate points!");
}

// The engine is emptied at the start and again after a failed step, so it never keeps part of a
// file. The chain stops at the first step that fails.
bool Importer::Run()
{
    engine_.Clear();
    EnsureGdal();
    if (!Open() || !ChooseLayer() || !ChooseFields() || !SetUpCrs() || !ReadFeatures()) {
        engine_.Clear();
        return false;
    }
    if (engine_.empty()) {
        // With nothing but lines or polygons in the file, the message points to the vertices
        // option instead of just saying that there are no points.
        const std::uint64_t leftOut = skipped_.lines + skipped_.polygons;
        if (leftOut > 0 && !options_.vertices)
            ShowError("it holds no point features, only " + Counted(skipped_.lines, "line") + " and "
                      + Counted(skipped_.polygons, "polygon") + ": take their vertices as points "
                      + options_.choices.vertices);
        else
            ShowError(options_.layer.empty() || !dxf_ ? "it holds no point features"
                                                       : "its layer \"" + options_.layer + "\" holds no point features");
        return false;
    }
    // Labels come before the numbering, so that only points still without an id are numbered and
    // counted.
    if (pairLabels_)
        NameDxfPoints();
    for (std::size_t i = 0; i < engine_.points.size(); ++i) {
        if (engine_.points[i].pointId.empty()) {
            // The number is the point's place among the points read, not a running count of
            // unnamed ones: if just the third lacks an id, it becomes "3".
            engine_.points[i].pointId = std::to_string(i + 1);
            ++numbered_;
        }
    }
    Report();
    // The points are in the named CRS if there is one, converted or not, and otherwise in the
    // file's own. Without either there is no area to check against.
    if (hasTarget_)
        WarnPointsOutsideArea(engine_, target_, options_.crs);
    else if (source_)
        WarnPointsOutsideArea(engine_, *source_, CrsLabel(*source_));
    return true;
}

} // namespace

// Replaces the engine's contents. On false the engine is left empty, so a caller that needs its
// earlier points must import into another engine.
bool ImportPoints(const std::string& path, const ImportOptions& options, CCrdEngine& engine,
                  const ExchangeProgress& progress)
{
    Importer importer(path, options, engine, progress);
    return importer.Run();
}
