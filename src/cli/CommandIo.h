// Standard input and output in place of files, for every command: "-" names
// them. Standard input is read with the same size limit as a file; what goes
// to standard output is written in pieces as it is made, never held whole.
#pragma once

#include "records/TextFile.h"

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

inline constexpr const char* StandardStreamName = "-";

bool IsStandardStream(const std::string& name);

// The name messages give an input: "standard input" for "-".
std::string InputDisplayName(const std::string& name);

// The lines of `name`, a file or standard input, as ReadTextLines reads them.
bool ReadInputLines(const std::string& name, TextLines& lines, std::string& error);
// The whole of `name` and its lines as views into it, as ReadTextLineViews.
bool ReadInputLineViews(const std::string& name, std::string& contents, TextLineViews& lines, std::string& error);
// Opens `name` for reading line by line.
bool OpenInput(const std::string& name, TextLineReader& reader, std::string& error);

// Standard output as a sink: pieces are gathered into a buffer and written
// out whenever it fills. A failed write is remembered; later pieces are
// dropped and Flush reports it.
class StandardOutputSink final : public TextSink {
public:
    using TextSink::Append;
    void Append(const char* data, std::size_t size) override;
    // Writes what is held back; false, with the reason, after any failure.
    bool Flush(std::string& error);

private:
    void WriteOut(const char* data, std::size_t size);

    std::vector<char> buffer_;
    int failure_ = 0;
};

// Where a command's text goes: standard output for an empty name or "-",
// otherwise a file that is replaced only once the text is complete.
class CommandOutput {
public:
    // False after the message saying why the file cannot be written, which
    // `beforeMessage`, when given, is called just before.
    bool Open(const std::string& name, const std::function<void()>& beforeMessage = {});
    TextSink& Sink();
    bool ToStandardOutput() const { return standard_; }
    // Puts the file in place, or lets the last of standard output go; false
    // after the message. Without Finish a file is never replaced.
    bool Finish();

private:
    std::string name_;
    bool standard_ = true;
    AtomicFileWriter file_;
    StandardOutputSink out_;
};

// A file that a command writes while it still reads its input: created at
// the first piece (or at Finish), replaced only by a Finish after all went
// well. A file that cannot be written is not told of at once but by Finish,
// so that, as when the output is written at the end, what is wrong with the
// input is said first and a bad input never leads to a message about the
// output.
class StreamedFileOutput final : public TextSink {
public:
    explicit StreamedFileOutput(std::string name) : name_(std::move(name)) {}
    using TextSink::Append;
    void Append(const char* data, std::size_t size) override;
    // Once everything is appended: starts flushing the file to disk on a
    // thread of its own, while the caller checks what it wrote.
    void StartFlush();
    // Puts the file in place; false after the message saying why it could
    // not be. Without Finish the file is never replaced.
    bool Finish();
    // Without Finish nothing is put in place: nothing to do.
    void Discard() {}
    ~StreamedFileOutput() override;

private:
    bool Open();

    std::string name_;
    bool tried_ = false;
    std::string openError_;
    AtomicFileWriter file_;
    std::thread flushing_;
};

// Standard output while the command still reads its input, where that is
// safe to undo: a regular file written at its end that standard error does
// not also go to (their order would change). When the command ends without
// output, what went out is cut off again, so that the file is as it was,
// as when nothing is written before the input is all read.
class StreamedStandardOutput final : public TextSink {
public:
    static bool Possible();
    StreamedStandardOutput();
    using TextSink::Append;
    void Append(const char* data, std::size_t size) override { out_.Append(data, size); }
    void StartFlush() {}
    // Lets the last of it go; false after the message saying why it could not.
    bool Finish();
    // Takes back what was written.
    void Discard();

private:
    StandardOutputSink out_;
    long long start_ = 0;
};
