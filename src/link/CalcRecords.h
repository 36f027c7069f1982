// The calculator's form of survey records: field and coordinate records are
// sent as object texts (lists in braces of quoted strings and real numbers)
// and received object texts are turned back into file lines.
#pragma once

#include "records/SurveyRecords.h"

#include <string>

// One number as the calculator reads it: fixed point with 11 decimals, cut
// (not rounded) to 13 characters, 14 when negative, trailing zeros removed
// (whole numbers keep their point: "90. "), then one space. NullValue gives
// the empty text, so an absent value is simply left out of a record.
// Magnitudes of 10^12 or more do not survive the cut.
std::string FormatCalcNumber(double x);

// True when FormatCalcNumber keeps the value's magnitude: NullValue, or a
// finite number whose text keeps its decimal point (at most 12 integer digits
// after rounding). A sender checks this so that 10^12 is never sent as "1 ".
bool FitsCalcNumber(double x);

// The one-letter code of a backsight (A, B, C) or shot (H, I, J, K, L) record
// telling which optional numbers follow; lower case when X-marked.
// A: angle only; B: with distance and zenith; C: and target height.
// H, I, J likewise for a shot; K: an offset without target height; L: with.
// The type decides backsight ("B", "BS") or shot (any other type).
char ShotCode(const FldRecType& record);

// The object text of a parsed field-file record: a setup ("OCC", "OC"), a
// backsight ("B", "BS"), a shot ("S", "FS") or, for any other type, a note.
// Never fails; the caller checks the 251-byte packet limit.
std::string EncodeFldRecord(const FldRecType& record);

// The object text of a parsed coordinate-file record.
std::string EncodeCrdRecord(const CrdRecType& record);

// One received object text, read under the name of its record group ("CRD…",
// "SSHDR" for the first record of a setup group, "OCC", "NTE", "NT"), as one
// file line. Numbers are copied as received. `success` is false when a quoted
// text lacks its closing quote; the line is then empty. An unknown name gives
// an empty line with `success` true.
std::string DecodeCalcRecord(const std::string& name, const std::string& text, bool& success);
