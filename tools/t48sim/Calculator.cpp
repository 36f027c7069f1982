#include "Calculator.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

constexpr std::uint8_t SOH = 1;
constexpr std::uint8_t EOT = 4;
constexpr std::uint8_t ACK = 6;
constexpr std::uint8_t NAK = 21;
constexpr std::uint8_t CAN = 24;
constexpr std::uint8_t WrongByte = '?';

constexpr std::size_t MaxText = 251;
constexpr std::size_t XmodemData = 128;

// Waits, in milliseconds. The PC gives up on a byte after 15.1 s, so the
// calculator waits longer and the PC's time-out is what a test sees.
constexpr int AnswerMs = 20000;
constexpr int ByteMs = 1000;          // between the bytes of one packet
constexpr int HandshakeMs = 1000;     // for the PC's ACK after it read ours
constexpr int AnswerAfterFlushMs = 500;  // and after it flushed: its handshake try waits 1.1 s
constexpr int PcFirstMoveMs = 1500;   // a sending PC speaks at once after the handshake
constexpr int InstallerMs = 1000;     // an uploading PC sends its first block after the NAK
constexpr int NakRepeatMs = 3000;
constexpr int ProjectEndMs = 2000;    // a project that ends inside a list just stops
constexpr int XmodemBlockMs = 12000;  // the uploader waits 10 s for each answer

std::string Hex(std::uint8_t b)
{
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", b);
    return s;
}

std::string Show(const std::string& text)
{
    return text == EotText ? "EOT" : "\"" + EscapeText(text) + "\"";
}

unsigned Checksum(const std::string& data)
{
    unsigned sum = 0;
    for (unsigned char c : data)
        sum = (sum + c) & 0xFFFF;
    return sum;
}

// From the calculator the checksum's low byte comes first.
std::string Frame(const std::string& text)
{
    unsigned sum = Checksum(text);
    std::string frame{static_cast<char>(SOH), static_cast<char>(text.size()), static_cast<char>(sum & 0xFF),
                      static_cast<char>(sum >> 8)};
    return frame + text;
}

bool Hits(const Fault& fault, int number, int& used)
{
    if (fault.at != number || used >= fault.times)
        return false;
    ++used;
    return true;
}

// A received file name becomes a file in the folder: a bare name only.
bool SafeName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

std::vector<std::string> KeptFiles(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec) && KindOfName(entry.path().filename().string()) != FileKind::None)
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool LoadOutgoingFile(const std::string& path, OutgoingFile& file, std::string& error)
{
    const std::string suffix = ".packets";
    std::string name = std::filesystem::path(path).filename().string();
    TextLines lines;
    if (!ReadTextLines(path, lines, error)) {
        error = path + ": " + error;
        return false;
    }
    file = OutgoingFile{};
    file.script = name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (file.script) {
        file.name = name.substr(0, name.size() - suffix.size());
        file.kind = KindOfName(file.name);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string text;
            if (!UnescapeText(lines[i], text)) {
                error = path + ": line " + std::to_string(i + 1) + ": a backslash that is not \\\\ or \\xHH";
                return false;
            }
            file.packets.push_back(text);
        }
    } else {
        file.name = name;
        file.kind = KindOfName(name);
        if (!EncodeFile(file.kind, lines, file.packets, error)) {
            error = path + ": " + error;
            return false;
        }
    }
    for (const std::string& text : file.packets)
        if (text.size() > MaxText) {
            error = path + ": a packet of " + std::to_string(text.size()) + " bytes (at most 251)";
            return false;
        }
    if (file.name.size() > MaxText) {
        error = path + ": the name is too long for a packet";
        return false;
    }
    return true;
}

Calculator::Calculator(Line& line, SimOptions options) : line_(line), options_(std::move(options)), parent_(getppid())
{
    auto limit = std::chrono::duration<double>(options_.timeoutSeconds > 0 ? options_.timeoutSeconds : 1e9);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
}

void Calculator::Log(const std::string& text)
{
    std::fprintf(stderr, "t48sim: %s\n", text.c_str());
}

bool Calculator::Expired()
{
    if (stopped_)
        return true;
    if (std::chrono::steady_clock::now() >= deadline_)
        Log("time limit reached");
    else if (getppid() != parent_)
        Log("the program that started the simulator has ended");
    else if (line_.Closed())
        Log("the line was closed");
    else
        return false;
    stopped_ = true;
    return true;
}

bool Calculator::Read(std::uint8_t& byte, int ms)
{
    // In slices, so that the time limit and a vanished parent are noticed.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Expired()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        if (line_.ReadByte(byte, static_cast<int>(std::min<long long>(left, 200))))
            return true;
    }
    return false;
}

bool Calculator::ReadBytes(std::string& bytes, std::size_t count)
{
    bytes.clear();
    std::uint8_t b;
    while (bytes.size() < count) {
        if (!Read(b, ByteMs))
            return false;
        bytes += static_cast<char>(b);
    }
    return true;
}

// Drops the rest of a garbled packet: everything until the line is quiet.
void Calculator::Purge()
{
    std::uint8_t b;
    while (Read(b, 100)) {
    }
}

bool Calculator::Abandon(const std::string& reason)
{
    Log(reason + "; sending CAN");
    line_.WriteByte(CAN);
    return false;
}

void Calculator::GoSilent()
{
    Log("silent after " + std::to_string(packets_) + " packets (fault)");
    std::uint8_t b;
    while (!Expired())
        if (Read(b, 1000) && b == CAN) {
            Log("the PC cancelled (CAN)");
            return;
        }
}

void Calculator::Count(const std::string& what)
{
    ++packets_;
    Log(std::to_string(packets_) + " " + what);
}

bool Calculator::AfterPacket()
{
    if (packets_ == options_.cancelAfter) {
        Log("sending CAN after " + std::to_string(packets_) + " packets (fault)");
        line_.WriteByte(CAN);
        return false;
    }
    if (packets_ == options_.silentAfter) {
        GoSilent();
        return false;
    }
    return true;
}

// Puts one byte on the line for the PC to read. On a pseudo-terminal it
// waits until the PC has read it, so that bytes never pile up in the PC's
// input while nobody listens; a byte left unread for `staleMs` is taken back.
// On a device nothing tells, and the caller simply offers again later.
//
// A flush notice is the PC's only sign of throwing its input away, and it
// tells nothing of when: a flush just before the byte was written (the PC
// opening its port or starting a handshake try) leaves a notice although
// the byte is still there, and a PC that reads the byte at once and then
// flushes leaves the same traces as one that flushed it unread. So a byte
// is Flushed only when it was seen waiting and the notice came as it went;
// gone with a notice before it was ever seen is Gone, for the caller to
// take as its dialogue needs.
Calculator::Offered Calculator::Offer(std::uint8_t byte, int staleMs)
{
    line_.TakeFlushNotice();
    line_.WriteByte(byte);
    if (!line_.CanTellUnread())
        return Offered::Taken;
    auto start = std::chrono::steady_clock::now();
    bool seen = false;
    bool noticed = false;
    while (!Expired()) {
        // The notice first: a flush after it shows in the next look.
        noticed = line_.TakeFlushNotice() || noticed;
        const int unread = line_.Unread();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (unread > 0) {
            // Still waiting: any flush noticed so far came before it.
            seen = true;
            noticed = false;
        } else {
            // Gone from the input, perhaps by a flush just now.
            noticed = line_.TakeFlushNotice() || noticed;
            if (noticed)
                return seen ? Offered::Flushed : Offered::Gone;
            // A byte just written may take a moment to show as unread.
            if (seen || ms >= 200)
                return Offered::Taken;
        }
        if (staleMs > 0 && ms >= staleMs) {
            TakeBack();
            return Offered::Stale;
        }
        // Quick at first, gently while the calculator sits idle for long.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms < 500 ? 10 : 50));
    }
    return Offered::Stale;
}

// Waits up to `ms` for the PC's next byte, and no longer than its next
// flush of its input.
Calculator::Heard Calculator::Listen(std::uint8_t& byte, int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Expired()) {
        if (line_.TakeFlushNotice())
            return Heard::Flush;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return Heard::Nothing;
        // In short slices, so that a flush is seen as it comes.
        if (line_.ReadByte(byte, static_cast<int>(std::min<long long>(left, 20))))
            return Heard::Byte;
    }
    return Heard::Nothing;
}

// Throws away what the PC has not read of what was offered, so that an offer
// made again never finds the one before it still waiting (or still on its
// way): two ACKs, and the PC reads the second as the start of a packet.
void Calculator::TakeBack()
{
    line_.DiscardUnread();
    line_.TakeFlushNotice();
}

// The calculator opens a transfer by sending ACK until the PC answers ACK.
//
// A PC that read an ACK may still flush its input before it answers: one
// that looked for the calculator on several ports read the ACK there, and
// starts its transfer on that port with a flush, then answers the ACK it
// read. An ACK offered again on that flush would wait in its input after
// its answer, to be read as the start of the calculator's first packet. So
// once an ACK may have been read, a flush is given a while for the answer
// before a new ACK is offered; a PC that flushed the ACK away unread waits
// for a new one for over a second meanwhile. A PC that flushes twice
// without answering is trying its handshake again, and gets one at once.
bool Calculator::AwaitHandshake()
{
    if (options_.silentAfter == 0) {
        GoSilent();
        return false;
    }
    Log("waiting for the PC");
    bool mayAnswer = false;  // an ACK offered so far may have been read
    while (!Expired()) {
        const Offered offered = Offer(ACK, 0);
        // Flushed: seen waiting, then thrown away; this one was not read.
        // Gone unseen with a flush: read at once, or flushed away.
        if (offered != Offered::Flushed)
            mayAnswer = true;
        else if (!mayAnswer)
            continue;
        const auto now = std::chrono::steady_clock::now();
        auto until = now + std::chrono::milliseconds(offered == Offered::Taken ? HandshakeMs : AnswerAfterFlushMs);
        bool flushSeen = offered != Offered::Taken;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            std::uint8_t b;
            const Heard heard = Listen(b, static_cast<int>(left));
            if (heard == Heard::Nothing)
                break;
            if (heard == Heard::Byte) {
                if (b == ACK)
                    return Connected();
                Log("ignored byte " + Hex(b) + " while waiting for the PC");
            } else if (!flushSeen) {
                flushSeen = true;
                until = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerAfterFlushMs));
            } else {
                // Flushing again without an answer: trying its handshake.
                break;
            }
        }
        // No answer: a PC that read the ACK answers at once (after its flush,
        // within the while given), so this one tries again and gets a new one.
        TakeBack();
    }
    return false;
}

bool Calculator::Connected()
{
    // An ACK offered again while the PC's answer was on its way must not be
    // read by the PC as the answer to its first packet.
    line_.DiscardUnread();
    Log("handshake done");
    if (options_.cancelAfter == 0 && packets_ == 0) {
        Log("sending CAN after the handshake (fault)");
        line_.WriteByte(CAN);
        return false;
    }
    return true;
}

// One packet (or EOT) from the PC, answering every transmission: NAK for a
// bad one, ACK for a good one unless a fault says otherwise.
Calculator::In Calculator::Receive(std::string& text, int waitMs)
{
    for (;;) {
        text.clear();
        std::uint8_t b;
        if (!Read(b, waitMs))
            return Expired() ? In::Stopped : In::Silence;
        if (b == CAN) {
            Log("the PC cancelled (CAN)");
            return In::Cancel;
        }
        if (b != SOH && b != EOT) {
            Log("ignored byte " + Hex(b));
            continue;
        }
        if (b == SOH) {
            // From the PC the checksum's high byte comes first.
            std::string head;
            if (!ReadBytes(head, 3) || !ReadBytes(text, static_cast<unsigned char>(head[0]))) {
                Log("packet cut short; NAK");
                Purge();
                line_.WriteByte(NAK);
                continue;
            }
            unsigned expected = static_cast<unsigned char>(head[1]) << 8 | static_cast<unsigned char>(head[2]);
            if (Checksum(text) != expected) {
                Log("bad checksum on " + Show(text) + "; NAK");
                Purge();
                line_.WriteByte(NAK);
                continue;
            }
        } else {
            text = EotText;
        }
        int number = packets_ + 1;
        if (Hits(options_.nak, number, nakUsed_)) {
            Log("NAK for " + Show(text) + " (fault)");
            line_.WriteByte(NAK);
            continue;
        }
        if (Hits(options_.wrongByte, number, wrongUsed_)) {
            Log("answering " + Show(text) + " with " + Hex(WrongByte) + " (fault)");
            line_.WriteByte(WrongByte);
            continue;
        }
        line_.WriteByte(ACK);
        Count("from PC " + Show(text));
        if (!AfterPacket())
            return In::Stopped;
        return b == EOT ? In::Eot : In::Packet;
    }
}

Calculator::In Calculator::Next(Texts& got, std::string& text, int waitMs)
{
    In result = Receive(text, waitMs);
    if (result == In::Packet || result == In::Eot)
        got.push_back(text);
    return result;
}

bool Calculator::NextPacket(Texts& got, std::string& text, const std::string& what)
{
    In result = Next(got, text, AnswerMs);
    return result == In::Packet || Lost(result, what);
}

// Ends a dialogue that did not get what it waited for; always false.
bool Calculator::Lost(In result, const std::string& what)
{
    switch (result) {
    case In::Silence:
        return Abandon("the PC went silent where " + what + " belongs");
    case In::Eot:
        return Abandon("EOT where " + what + " belongs");
    case In::Packet:
        return Abandon("unexpected packet where " + what + " belongs");
    case In::Cancel:
    case In::Stopped:
        break;
    }
    return false;
}

bool Calculator::Send(const std::string& text)
{
    bool eot = text == EotText;
    std::string frame = eot ? text : Frame(text);
    int number = packets_ + 1;
    int refusals = 0;
    for (;;) {
        std::string out = frame;
        bool corrupt = !eot && Hits(options_.badChecksum, number, corruptUsed_);
        if (corrupt) {
            out[2] = static_cast<char>(out[2] ^ 0xFF);
            Log("corrupting the checksum of " + Show(text) + " (fault)");
        }
        if (!line_.Write(out)) {
            Log("cannot write to the line");
            return false;
        }
        std::uint8_t answer;
        if (!Read(answer, AnswerMs))
            return Expired() ? false : Abandon("no answer to " + Show(text));
        if (answer == ACK)
            break;
        if (answer == CAN) {
            Log("the PC cancelled (CAN)");
            return false;
        }
        if (answer != NAK)
            return Abandon("answer " + Hex(answer) + " to " + Show(text));
        Log("NAK for " + Show(text));
        if (!corrupt && ++refusals == 5)
            return Abandon(Show(text) + " refused five times");
    }
    Count("to PC " + Show(text));
    return AfterPacket();
}

bool Calculator::ReceiveFiles(const std::string& dir)
{
    for (;;) {
        bool more = false;
        if (!AwaitHandshake() || !ReceiveFile(dir, more))
            return false;
        if (!more)
            return true;
    }
}

// The PC's send, from the handshake on: "0" or "1", our version, the name,
// our identifier, "OK", then the body by the name's extension.
bool Calculator::ReceiveFile(const std::string& dir, bool& more)
{
    Texts got;
    std::string text, name;
    if (!NextPacket(got, text, "\"0\" or \"1\""))
        return false;
    more = text == "1";
    if (!Send(options_.version) || !NextPacket(got, name, "the file name"))
        return false;
    FileKind kind = KindOfName(name);
    if (!SafeName(name))
        return Abandon("refusing the file name " + Show(name) + ": not a bare name");
    if (kind == FileKind::None)
        return Abandon("refusing " + Show(name) + ": not a .FLD, .CRD or .PRJ name");
    if (!Send(options_.id) || !NextPacket(got, text, "\"OK\""))
        return false;
    if (text != "OK")
        return Abandon(Show(text) + " where \"OK\" belongs");
    TextLines lines;
    bool ok = kind == FileKind::Field        ? ReceiveField(got, lines)
              : kind == FileKind::Coordinate ? ReceivePoints(got, lines)
                                             : ReceiveProject(got, lines);
    return ok && Keep(dir, name, got, lines);
}

// Per setup: "OCC", the setup record, its observations, "<end>"; per note:
// "NTE" and the note; then EOT.
bool Calculator::ReceiveField(Texts& got, TextLines& lines)
{
    lines = {options_.version};
    std::string text, line;
    for (;;) {
        In result = Next(got, text, AnswerMs);
        if (result == In::Eot)
            return true;
        if (result != In::Packet)
            return Lost(result, "a group name");
        if (text == "OCC" || text == "OC") {
            if (!NextPacket(got, text, "a setup record"))
                return false;
            if (!DecodeSetup(text, line))
                return Abandon("the setup record " + Show(text) + " does not decode");
            lines.push_back("");
            lines.push_back(line);
            for (;;) {
                if (!NextPacket(got, text, "an observation or \"<end>\""))
                    return false;
                if (text == "<end>")
                    break;
                if (!DecodeObservation(text, line))
                    return Abandon("the observation " + Show(text) + " does not decode");
                lines.push_back(line);
            }
        } else if (text == "NTE" || text == "NT") {
            if (!NextPacket(got, text, "a note record"))
                return false;
            if (!DecodeNote(text, line))
                return Abandon("the note " + Show(text) + " does not decode");
            lines.push_back("");
            lines.push_back(line);
        } else {
            return Abandon(Show(text) + " where a group name belongs");
        }
    }
}

bool Calculator::ReceivePoints(Texts& got, TextLines& lines)
{
    std::string text, line;
    for (;;) {
        In result = Next(got, text, AnswerMs);
        if (result == In::Eot)
            return true;
        if (result != In::Packet)
            return Lost(result, "a point");
        if (!DecodePoint(text, line))
            return Abandon("the point " + Show(text) + " does not decode");
        lines.push_back(line);
    }
}

// The two file names and "<end>", label and number per point index item and
// "<end>", the traverse labels and "<end>"; no EOT. A project file that ends
// inside a list is sent as far as it goes, so silence there ends it too.
bool Calculator::ReceiveProject(Texts& got, TextLines& lines)
{
    std::string fieldFile, coordinateFile, text, number;
    if (!NextPacket(got, fieldFile, "the field file name") || !NextPacket(got, coordinateFile, "the coordinate file name") ||
        !NextPacket(got, text, "\"<end>\""))
        return false;
    if (text != "<end>")
        return Abandon(Show(text) + " where \"<end>\" belongs");
    lines = {options_.version, "[Files]", "FLDFILE=" + fieldFile, "CRDFILE=" + coordinateFile, "[end]", "[Point Index]"};
    bool ended = false;
    for (;;) {
        In result = Next(got, text, ProjectEndMs);
        if (result == In::Silence) {
            ended = true;
            break;
        }
        if (result != In::Packet)
            return Lost(result, "a point index label");
        if (text == "<end>")
            break;
        if (!NextPacket(got, number, "a point index number"))
            return false;
        lines.push_back(text + "," + number);
    }
    lines.push_back("[end]");
    lines.push_back("[Traverse Labels]");
    while (!ended) {
        In result = Next(got, text, ProjectEndMs);
        if (result == In::Silence)
            ended = true;
        else if (result != In::Packet)
            return Lost(result, "a traverse label");
        else if (text == "<end>")
            break;
        else
            lines.push_back(text);
    }
    if (ended)
        Log("the PC stopped sending: the project ends here");
    lines.push_back("[end]");
    return true;
}

bool Calculator::Keep(const std::string& dir, const std::string& name, const Texts& got, const TextLines& lines)
{
    std::string path = dir + "/" + name, error;
    TextLines packetLines;
    for (const std::string& text : got)
        packetLines.push_back(EscapeText(text));
    if (!WriteTextLines(path + ".packets", packetLines, error) || !WriteTextLines(path, lines, error)) {
        Log("cannot keep " + path + ": " + error);
        return false;
    }
    Log("kept " + path + " (" + std::to_string(lines.size()) + " lines) and " + path + ".packets");
    return true;
}

bool Calculator::SendFiles(const std::vector<OutgoingFile>& files)
{
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!AwaitHandshake() || !SendFile(files[i], i + 1 < files.size()))
            return false;
    return true;
}

// The PC's receive, from the handshake on: version, "1" while more files
// follow, name, identifier, the PC's "OK", the count n, the body. A script
// gives every packet itself; the PC's "OK" is awaited after its fourth.
bool Calculator::SendFile(const OutgoingFile& file, bool more)
{
    Log("sending " + file.name);
    Texts packets = file.packets;
    if (!file.script) {
        packets.insert(packets.begin(), {options_.version, more ? "1" : "0", file.name, options_.id,
                                         CountText(file.kind, file.packets)});
    }
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (!Send(packets[i]))
            return false;
        if (i == 3) {
            std::string text;
            In result = Receive(text, AnswerMs);
            if (result != In::Packet)
                return Lost(result, "\"OK\"");
            if (text != "OK")
                return Abandon(Show(text) + " where \"OK\" belongs");
        }
    }
    Log("sent " + file.name);
    return true;
}

// The uploader waits for NAK, then sends 132-byte blocks (SOH, number, 255
// minus the number, 128 bytes, their sum modulo 256) and finally EOT.
bool Calculator::Install(const std::string& dir)
{
    if (options_.silentAfter == 0) {
        GoSilent();
        return false;
    }
    Log("waiting for the upload");
    while (!Expired()) {
        // Gone unseen: most likely read at once; a block follows if so.
        if (Offer(NAK, 0) == Offered::Flushed)
            continue;
        std::uint8_t b;
        if (Read(b, NakRepeatMs)) {
            if (b == SOH || b == EOT) {
                line_.PutBack(b);
                return ReceiveProgram(dir);
            }
            Log("ignored byte " + Hex(b) + " while waiting for the upload");
        } else {
            TakeBack();
        }
    }
    return false;
}

bool Calculator::ReceiveProgram(const std::string& dir)
{
    Log("upload started");
    std::string program;
    std::uint8_t expected = 1;
    for (;;) {
        std::uint8_t b;
        if (!Read(b, XmodemBlockMs))
            return Expired() ? false : Abandon("no block from the PC");
        if (b == CAN) {
            Log("the PC cancelled (CAN)");
            return false;
        }
        if (b != SOH && b != EOT) {
            Log("ignored byte " + Hex(b));
            continue;
        }
        std::string block, what = "EOT";
        if (b == SOH) {
            if (!ReadBytes(block, XmodemData + 3)) {
                Log("block cut short; NAK");
                Purge();
                line_.WriteByte(NAK);
                continue;
            }
            auto number = static_cast<std::uint8_t>(block[0]);
            auto complement = static_cast<std::uint8_t>(block[1]);
            std::string data = block.substr(2, XmodemData);
            unsigned sum = 0;
            for (unsigned char c : data)
                sum = (sum + c) & 0xFF;
            if (number + complement != 255 || sum != static_cast<unsigned char>(block[2 + XmodemData])) {
                Log("bad block; NAK");
                line_.WriteByte(NAK);
                continue;
            }
            // Our ACK was lost or came late: the uploader repeats the block.
            if (number == static_cast<std::uint8_t>(expected - 1)) {
                Log("block " + std::to_string(number) + " again; ACK");
                line_.WriteByte(ACK);
                continue;
            }
            if (number != expected)
                return Abandon("block " + std::to_string(number) + " where block " + std::to_string(expected) + " belongs");
            block = data;
            what = "block " + std::to_string(number);
        }
        int index = packets_ + 1;
        if (Hits(options_.nak, index, nakUsed_)) {
            Log("NAK for " + what + " (fault)");
            line_.WriteByte(NAK);
            continue;
        }
        if (Hits(options_.wrongByte, index, wrongUsed_)) {
            Log("answering " + what + " with " + Hex(WrongByte) + " (fault)");
            line_.WriteByte(WrongByte);
            continue;
        }
        line_.WriteByte(ACK);
        Count("from PC " + what);
        if (b == EOT)
            break;
        program += block;
        ++expected;
        if (!AfterPacket())
            return false;
    }
    std::string path = dir + "/T48", error;
    if (!WriteFileAtomically(path, program, error)) {
        Log("cannot keep " + path + ": " + error);
        return false;
    }
    Log("kept " + path + " (" + std::to_string(program.size()) + " bytes)");
    return true;
}

// What the PC did after it read the NAK offered, within the time an
// uploader takes to send its first block. A send or receive flushes its
// input before each handshake try: it tries again, waiting for ACK.
Calculator::AfterNak Calculator::WatchAfterNak()
{
    std::uint8_t b;
    switch (Listen(b, InstallerMs)) {
    case Heard::Flush:
        return AfterNak::TriesAgain;
    case Heard::Nothing:
        return AfterNak::Quiet;
    case Heard::Byte:
        break;
    }
    if (b != SOH && b != EOT)
        return AfterNak::Other;
    line_.PutBack(b);
    return AfterNak::Uploads;
}

// The PC's first move tells the dialogues apart. An uploader waits for NAK
// and fails on any other byte; a send or receive waits for ACK and ignores
// other bytes. So the idle calculator offers NAK, and only when the PC has
// read it without starting an upload does it offer ACK. After the
// handshake a sending PC speaks at once, a receiving one waits.
//
// A port flushes its input when it opens, so a NAK flushed away is offered
// again for an uploader; but a send or receive also flushes before each of
// its handshake tries, right after the try that read the NAK, and the two
// can look alike. An uploader flushes only once, on opening: a NAK flushed
// away twice running is a PC trying its handshake again, and gets ACK.
bool Calculator::Serve(const std::string& dir)
{
    Log("serving " + dir + ": send, receive or install");
    std::vector<std::string> offering;
    std::size_t next = 0;
    int naksFlushed = 0;
    while (!Expired()) {
        // A NAK gone unseen with a flush is counted as flushed: for an
        // uploader it may have been, and a PC that read it tries again.
        const Offered nak = Offer(NAK, 0);
        const bool flushed = nak == Offered::Flushed || nak == Offered::Gone;
        if (nak == Offered::Stale || (flushed && ++naksFlushed < 2))
            continue;
        naksFlushed = 0;
        if (nak == Offered::Taken) {
            const AfterNak after = WatchAfterNak();
            if (after == AfterNak::Uploads)
                ReceiveProgram(dir);
            if (after == AfterNak::Uploads || after == AfterNak::Other)
                continue;
        }
        const Offered ack = Offer(ACK, InstallerMs + 500);
        if (ack == Offered::Flushed || ack == Offered::Stale)
            continue;
        std::uint8_t b;
        if (!Read(b, HandshakeMs)) {
            TakeBack();
            continue;
        }
        if (b != ACK || !Connected())
            continue;
        if (Read(b, PcFirstMoveMs)) {
            if (b == SOH) {
                line_.PutBack(b);
                offering.clear();
                bool more = false;
                ReceiveFile(dir, more);
            }
            continue;
        }
        // The PC receives: offer what is kept, one file per transfer.
        if (next >= offering.size()) {
            offering = KeptFiles(dir);
            next = 0;
        }
        OutgoingFile file;
        std::string error;
        while (next < offering.size() && !LoadOutgoingFile(offering[next], file, error)) {
            Log("skipping " + error);
            ++next;
        }
        if (next >= offering.size()) {
            Abandon("nothing kept to send");
            continue;
        }
        bool more = next + 1 < offering.size();
        next = SendFile(file, more) && more ? next + 1 : offering.size();
    }
    return !line_.Closed();
}
