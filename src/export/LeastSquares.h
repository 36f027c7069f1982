// The input files of the least-squares adjustment program, written from the
// observations of a checked field file: "CMM LSA (2D)" (horizontal distances
// and directions) and "CMM LS3 (3D)" (slope distances, zenith angles,
// instrument and target heights, and the same directions). Also the d.mmss
// angle routines these files are computed with; they carry their own rounding
// nudges and are not the coordinate engine's angle classes.
#pragma once

#include "records/TextFile.h"

#include <string>
#include <string_view>
#include <vector>

enum class LeastSquaresLayout { Lsa2D, Ls3D };

// The name the export offers for a field file: the name part of
// `fieldFileName` up to and including its first ".", then "LSA" or "LS3".
// "NONAME1.FLD" gives "NONAME1.LSA", "A.B.FLD" gives "A.LSA", and a name
// without a point gives "LSA" or "LS3" alone. No folder is kept ('/' and '\\'
// both end one, and so does a drive's "C:").
std::string LeastSquaresFileName(const std::string& fieldFileName, LeastSquaresLayout layout);

// Converts the lines of a field file (line 1 is its header and is not read;
// blank lines and notes are skipped; X-marked observations are left out)
// into the whole export text, CR LF after every line. Returns false, with
// `text` unchanged, after a line failed to parse (the parser has shown why)
// or gave a number too large to be written (shown as "Error at line N" and
// "Value out of range!"). The caller runs the document check first.
bool BuildLeastSquaresText(const std::vector<std::string>& lines, LeastSquaresLayout layout, std::string& text);
// The same from lines held as views, the text handed to `out` piece by piece
// as it is made rather than built whole. After a failure `out` may have had
// part of the text.
bool BuildLeastSquaresText(const std::vector<std::string_view>& lines, LeastSquaresLayout layout, TextSink& out);

// The document check of `fileName` and then BuildLeastSquaresText, with the
// same messages and the same text, in one reading of the lines: each line is
// converted as the check passes it. False after the check or the conversion
// failed; `out` is then not to be kept.
bool CheckAndBuildLeastSquaresText(const std::string& fileName, const std::vector<std::string_view>& lines,
                                   LeastSquaresLayout layout, TextSink& out);

// The export itself, as the desktop program's menu command runs it after the
// document check: the text goes into a temporary file as it is made, which
// replaces `fileName` once complete, then "Conversion Complete!" or
// "File Error" as WriteLeastSquaresText. After a conversion failure nothing is
// written and only the conversion's message is shown, even when the file
// could not have been written either.
bool WriteLeastSquaresFile(const std::vector<std::string>& lines, LeastSquaresLayout layout, const std::string& fileName);
bool WriteLeastSquaresFile(const std::vector<std::string_view>& lines, LeastSquaresLayout layout,
                           const std::string& fileName);

// Ends an export streamed into `writer` (opened on the output file, or not
// opened at all when it could not be): commits it and shows
// "Conversion Complete!", or shows "File Error" and returns false.
bool CommitLeastSquaresFile(AtomicFileWriter& writer);

// Replaces `fileName` with a built export text in one step, so that a failure
// leaves no partial file and any old file as it was. Shows
// "Conversion Complete!" and returns true on success; shows "File Error" and
// returns false when the file cannot be written.
bool WriteLeastSquaresText(const std::string& text, const std::string& fileName);

// d.mmss (degrees, two digits of minutes, then seconds) to decimal degrees.
// Minutes and seconds are not range-checked: 10.75 reads as 11 deg 15 min.
double DmsToDegrees(double dms);

// Decimal degrees to d.mmss, the sign kept in front.
double DegreesToDms(double degrees);

// Brings an angle into [0, 360] by whole turns: a negative angle into
// [0, 360), one above 360 into (0, 360] (720 gives 360); 0 to 360 stay as
// they are. Works on degrees, and on d.mmss values above 360. Non-finite
// values come back unchanged.
double Normalize360(double angle);

// A d.mmss angle as 12 characters: degrees right-aligned in 3, minutes in 2,
// seconds with two decimals in 5, single spaces between ("120  5 30.00").
// Seconds that print as 60.00 are left so; nothing carries into the minutes.
// A negative angle is first brought into [0, 360) as an angle. A non-finite
// value gives 12 spaces.
std::string DmsText(double dms);
