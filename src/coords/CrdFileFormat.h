// The layout of a coordinate interchange file (field order, separator, text
// delimiter, null-elevation text, column widths, decimals) and the two
// routines that read one line into a point and write a point as one line.
// The default layout is also the line form of every coordinate file.
#pragma once

#include "coords/SurveyPoint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Letters of Order: P id, N northing, E easting, Z elevation, D description,
// I an ignored field (delimited) or one ignored column (fixed width), X one
// whole field of a delimited line passed over, whatever it holds. Any other
// letter reads nothing and writes an empty field (so does X).
struct CrdFileFormat {
    std::string Order = "PNEZD";
    std::string StringDelim;    // any one of its characters opens and closes a quoted id or description
    std::string DataDelim = ","; // empty: fixed width; otherwise any one of its characters ends a field
    std::string NullElevStrg;   // the text of an absent elevation
    std::int32_t Pwidth = 12;   // column widths, fixed width only
    std::int32_t Nwidth = 16;
    std::int32_t Ewidth = 16;
    std::int32_t Zwidth = 12;
    std::int32_t Dwidth = 20;
    std::int32_t NEprec = 9;    // decimals written
    std::int32_t Zprec = 9;

    // Not stored with the layout; their defaults are the program's own form.
    // With a StringDelim: a field that does not begin with one is read as it
    // stands, as in files that quote only some fields (ids, descriptions and
    // numbers alike), and a doubled delimiter inside a quoted text is one, on
    // reading and on writing. Without this, an id or description must be
    // quoted, and nothing is doubled.
    bool OptionalQuotes = false;
    // Points take the ids NumberFrom, NumberFrom + 1, ... in the order they
    // are read; only for an Order without P.
    std::optional<std::uint64_t> NumberFrom;
    // A delimited layout writes every decimal of the precision ("5000.000")
    // instead of dropping the zeros that only pad.
    bool KeepZeros = false;
    // Written after each line of a file in this layout.
    std::string LineEnd = "\r\n";
};

// Why `format` cannot serve for reading a file, or the empty text when it
// can: an X in the fixed-width layout (it has no fields to pass over), or
// numbered points with a P in the order.
std::string LayoutProblem(const CrdFileFormat& format);

// Why a line was not read: which field, what it held, what was expected.
enum class PointFault : std::uint8_t {
    None,
    EmptyLine,      // the line is empty
    BlankLine,      // the line holds only blanks
    EmptyField,     // the field is there and holds nothing
    MissingField,   // the line ends before the field
    NotInOrder,     // the layout's order has no letter for the field
    NotANumber,     // a northing, easting or elevation that is no number (nor the null text)
    NoOpeningQuote, // an id or description without its opening text delimiter
    NoClosingQuote, // ... or without its closing one
};

struct PointReason {
    PointFault fault = PointFault::None;
    char field = 0;            // the letter of the field: P, N, E, Z or D
    std::string_view held;     // what the field held: a view into the line read
    std::size_t fields = 0;    // MissingField, delimited: the fields the line has
    std::size_t column = 0;    // fixed width: the 1-based column where the field starts
    std::size_t width = 0;     // fixed width: the field's width
    bool fixedWidth = false;
};

// The reason as the user reads it, on the line after "Error at line N":
// "northing: "N_GNSS" is not a number", "no easting: the line has 2 fields",
// "empty point id". A text quoted from the line is cut after 40 characters,
// control characters shown as '?'. Valid while the line read is.
std::string PointReasonText(const PointReason& reason, const CrdFileFormat& format);

// Reads one line under `format`. False (the point reset) for an empty line, an
// empty id, a northing or easting that is empty or not wholly a number, or an
// elevation that is neither the null text nor a number. Surplus fields are
// ignored and missing ones stay empty. Widths outside 0..255 are taken as the
// nearest end.
bool ParsePoint(SurveyPoint& point, std::string_view line, const CrdFileFormat& format);
// The same, saying why a line is not read; `reason` is left alone when it is.
// With NumberFrom set and no P in the order the point is read without an id:
// the list that takes it gives it its number (CCrdEngine::AddLine).
bool ReadPoint(SurveyPoint& point, std::string_view line, const CrdFileFormat& format, PointReason& reason);

// A point as a line gives it, for work on many lines where a SurveyPoint of
// its own for each would cost more than the reading: the id and description
// are views into the line read (valid while it is), and with optional
// quotes they may still hold doubled text delimiters, which the flags tell.
struct PointView {
    double northing = 0.0;
    double easting = 0.0;
    double elevation = NullValue;
    bool hasElevation = false;
    bool idDoubled = false;          // pointId holds doubled delimiters ("12"" OAK")
    bool descriptionDoubled = false;
    std::string_view pointId;
    std::string_view description;
};

// ParsePoint and ReadPoint into a view; on failure `point` is left as it was.
bool ReadPointView(PointView& point, std::string_view line, const CrdFileFormat& format);
bool ReadPointView(PointView& point, std::string_view line, const CrdFileFormat& format, PointReason& reason);

// A text read between text delimiters (`quotes`) with each doubled one made
// single: its length, and the text written into `out`, returning its end.
std::size_t UndoubledLength(std::string_view text, std::string_view quotes);
char* PutUndoubled(char* out, std::string_view text, std::string_view quotes);

// The line of `point` under `format`, without a line terminator. Nothing in
// an id or description is escaped. A number is written as the shortest text
// that reads back as the same number when that has no more decimals than the
// precision (padded with zeros to it), and rounded to the precision otherwise:
// 9102352.781 stays "9102352.781", not "9102352.780999999". Precisions are taken within 0..17 and
// widths within 0..255, so an edited settings store cannot make absurd lines.
std::string FormatPoint(const SurveyPoint& point, const CrdFileFormat& format);
// The same, appended to `out`.
void AppendPoint(std::string& out, const SurveyPoint& point, const CrdFileFormat& format);
// The same written into `out`, which has room for at least PointLineBound
// characters; returns the end of the line.
char* WritePoint(char* out, const SurveyPoint& point, const CrdFileFormat& format);
std::size_t PointLineBound(const SurveyPoint& point, const CrdFileFormat& format);
// The same for a point whose texts hold no doubled delimiters.
char* WritePoint(char* out, const PointView& point, const CrdFileFormat& format);
std::size_t PointLineBound(const PointView& point, const CrdFileFormat& format);

// Reads lines under one layout and writes their points under another: what
// ParsePoint and then WritePoint give, in one go, and without the values of
// the numbers wherever their texts settle what is written (the numbers of
// most files), which is several times less work.
class PointLineConverter {
public:
    PointLineConverter(const CrdFileFormat& from, const CrdFileFormat& to);
    ~PointLineConverter();
    PointLineConverter(const PointLineConverter&) = delete;
    PointLineConverter& operator=(const PointLineConverter&) = delete;

    // The room Convert needs for a line of `length` bytes.
    std::size_t BoundFor(std::size_t length) const { return bound_ + boundPerByte_ * length; }
    // The line read and its point written under the second layout into
    // `out` (room for BoundFor), without a line end: its end, or nullptr
    // where ParsePoint fails; `id` is then the point's id (doubled text
    // delimiters made single), valid until the next line. The bytes from the
    // line up to `readable` may be read (the rest of its block): most fields
    // are then scanned and copied sixteen bytes at a time. Not for a layout
    // that numbers its points.
    char* Convert(std::string_view line, const char* readable, char* out, std::string_view& id);

private:
    struct Converted;
    // The reading of the plainest lines (see the constructor): true where
    // read, false for a line it does not settle, which the full reading is
    // to read. InOrder: the order is the first InOrder letters of PNEZD (the
    // coordinate file's own layout and its shorter forms), 0 any other.
    template <std::size_t InOrder>
    bool ReadPlainLine(std::string_view line, const char* readable);
    // The writing of a point so read under a layout without text
    // delimiters and of at most one delimiter byte (see the constructor).
    // Slots: the layout's fields, where they are known here (the most
    // usual orders); none, any layout.
    template <bool Fixed, bool KeepZeros, std::uint8_t... Slots>
    char* WritePlainLine(char* out) const;
    // One field of the layout written, with its settings taken once.
    struct Step {
        std::uint8_t slot;   // the field, or SlotCount for a column passed over
        std::uint8_t places; // of a number
        std::uint16_t width; // of a fixed-width field
    };
    // One field of such a point, after the delimiter where it is not the first.
    template <bool Fixed, bool KeepZeros, std::uint8_t Slot>
    char* WritePlainField(char* out, const Step& step, bool first) const;

    const CrdFileFormat& from_;
    const CrdFileFormat& to_;
    std::unique_ptr<Converted> point_;
    std::uint8_t scan_; // how the lines of `from` are scanned
    std::uint8_t plainSlots_[5] = {}; // the fields of `from` in order, where ReadPlainLine serves
    std::uint8_t plainCount_ = 0;     // 0 where it does not
    std::uint8_t inOrder_ = 0;        // plainCount_ where its fields are those of PNEZD in order, or 0
    std::vector<Step> steps_;         // empty where WritePlainLine does not serve
    // The usual orders steps_ may be in: each is written without a choice of field.
    enum class StepOrder : std::uint8_t { Other, CoordinateFile, NorthingsFirst };
    StepOrder stepOrder_ = StepOrder::Other;
    std::size_t bound_ = 0;           // BoundFor: the room of any line, and more for each byte
    std::size_t boundPerByte_ = 0;
    std::string id_;
    std::string description_;
};

// Removes leading and trailing blanks (space, tab, line feed, carriage return).
void TrimWhitespace(std::string& text);
std::string_view TrimWhitespace(std::string_view text);

// Removes trailing zeros after a decimal point, then a trailing point:
// "100.500" -> "100.5", "0.000" -> "0", "-0.000" -> "-0"; "12300" stays.
void StripTrailingZeros(std::string& text);
