// What the exchange unit needs around GDAL: registering it once, keeping
// its reports from the terminal so that they can be told in the program's
// words, the 8-bit text of coordinate files against GDAL's UTF-8, spatial
// references with easting first, and output staged beside its target.
#pragma once

#include "records/TextFile.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <ogr_spatialref.h>

#include <memory>
#include <string>
#include <vector>

// Registers GDAL's drivers and its error handler, once.
void EnsureGdal();

// Collects what GDAL reports while it lives; GDAL itself prints nothing.
// Collectors nest: the innermost collects.
class GdalReports {
public:
    GdalReports();
    ~GdalReports();
    GdalReports(const GdalReports&) = delete;
    GdalReports& operator=(const GdalReports&) = delete;

    bool Failed() const { return !failure_.empty(); }
    // GDAL's text of the last failure, for the end of a message: " (GDAL: ...)".
    std::string Detail() const;
    // Replaces `from` by `to` in what is collected (a temporary folder by
    // the file the user named).
    void Rename(const std::string& from, const std::string& to);
    void Clear() { failure_.clear(); }

    void Add(bool failure, const char* text);

private:
    GdalReports* outer_;
    std::string failure_;
};

// The text of a coordinate file (the Windows Latin code page, 1252) to UTF-8
// and back. Back: a character the code page lacks becomes '?' and sets
// `lossy`; bytes that are not UTF-8 are taken as they are.
std::string Utf8FromFileText(const std::string& text);
std::string FileTextFromUtf8(const char* utf8, bool& lossy);

// A coordinate in a message, millimetres shown, the C way whatever the
// user's locale ("5000.000"); a huge one in exponent form ("1e+300").
std::string MessageNumber(double value);

// "EPSG:N" or "ESRI:N" into a spatial reference whose first axis is the
// easting (or longitude) whatever the authority's order; false when the text
// is not of that form or the code is unknown.
bool CrsFromCode(const std::string& code, OGRSpatialReference& srs);
// WGS 84 longitude and latitude (OGC:CRS84), longitude first.
OGRSpatialReference Wgs84LonLat();
// "EPSG:N" for a spatial reference, or its name when it has no code.
std::string CrsLabel(const OGRSpatialReference& srs);

// A folder beside the target in which GDAL writes the file (or the set of
// files of a Shapefile) under the target's own name; Commit moves them over
// the target, each replaced whole. Whatever is not committed is removed,
// on Ctrl+C or a kill too (a TemporaryFolder).
class StagedOutput {
public:
    StagedOutput() = default;
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // False, with the reason in `error`, when the target is not a file (a
    // folder, a device) or no folder can be made beside it. A link is
    // followed: the file it names is replaced.
    bool Open(const std::string& target, std::string& error);
    // Where GDAL is to write.
    const std::string& Path() const { return stagedPath_; }
    const std::string& Folder() const { return folder_.Path(); }

    // Moves the staged file and its companions (the target's name with
    // another extension) into place, flushed to disk, with the permissions
    // of the file they replace. Companions of an old set that the new one
    // lacks (`sidecars`, e.g. ".prj") are removed, so that no stale one
    // describes the new file. False, with the reason, when a move fails.
    bool Commit(const std::vector<std::string>& sidecars, std::string& error);

private:
    TemporaryFolder folder_;
    std::string target_;
    std::string stagedPath_;
};

enum class ExchangeFormat;

// The name of the GDAL driver that writes the format.
const char* GdalDriverName(ExchangeFormat format);

// Closes a GDAL dataset when it goes out of scope.
struct GdalDatasetCloser {
    void operator()(GDALDataset* dataset) const;
};
using GdalDatasetPtr = std::unique_ptr<GDALDataset, GdalDatasetCloser>;

class CCrdEngine;

// The area check of WarnPointsOutsideCrsArea for a spatial reference at
// hand, named `label` in the message.
void WarnPointsOutsideArea(const CCrdEngine& engine, const OGRSpatialReference& srs, const std::string& label);
