// The calculator's side of the file contents: the object texts of field and
// coordinate records, the order in which the calculator sends a file's
// packets, and the PC lines it makes of the records it receives.
#pragma once

#include <string>
#include <vector>

#include "records/TextFile.h"

using Texts = std::vector<std::string>;

// A bare EOT byte in place of a packet, written as the one-byte text.
inline const std::string EotText = "\x04";

enum class FileKind { None, Field, Coordinate, Project };

// By the name's extension, compared in capitals: .FLD, .CRD, .PRJ.
FileKind KindOfName(const std::string& name);

// A number as the calculator's object text carries it: fixed point with 11
// decimals, cut (not rounded) to 13 characters, 14 when negative, trailing
// zeros dropped, then one space: 90 gives "90. ", 120.55 gives "120.55 ".
std::string CalcNumber(double value);
// A number text of a PC file: optional sign, digits with at most one point,
// optional exponent; nothing else, not even a trailing space.
bool ReadNumber(const std::string& text, double& value);

// The packets that follow the count n when the calculator sends the file
// `lines` (PC format) of the given kind: setup groups and note groups each
// closed by "<end>" then EOT for a field file, one record a point then EOT
// for a coordinate file, the three "<end>"-closed sections of a project
// file. `error` names the line that cannot be sent.
bool EncodeFile(FileKind kind, const TextLines& lines, Texts& body, std::string& error);
// The count n the calculator announces: twice the steps the PC's progress
// bar takes (one per group and the EOT; one per point), the number of
// packets for a project.
std::string CountText(FileKind kind, const Texts& body);

// Received records back into PC lines, in the forms the PC itself writes
// when it receives a file: "OC,..." for the first record of a setup group,
// "BS,..."/"FS,..." (with "x" in front when X-marked) for its observations,
// "NT,..." for a note, "label,N,E,Z,description" for a point. False when a
// quoted text is not closed or a required part is missing.
bool DecodeSetup(const std::string& text, std::string& line);
bool DecodeObservation(const std::string& text, std::string& line);
bool DecodeNote(const std::string& text, std::string& line);
bool DecodePoint(const std::string& text, std::string& line);

// One packet text as a line of a kept packet file: printable ASCII as it
// is, a backslash doubled, every other byte as \xHH.
std::string EscapeText(const std::string& text);
bool UnescapeText(const std::string& line, std::string& text);
