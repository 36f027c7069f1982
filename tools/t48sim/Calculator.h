// The calculator's half of the link over one line: taking files from the PC
// (the PC's send), offering files to it (the PC's receive), taking the
// program upload by XMODEM, or any of them in a row, with the faults a test
// may ask for. Every event is reported on standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Line.h"
#include "Records.h"

// Acts on the packet numbered `at` (counted from 1), `times` times in a row;
// `at` 0 is off.
struct Fault {
    int at = 0;
    int times = 1;
};

struct SimOptions {
    std::string version = "Tessal 1.05";
    std::string id = "123456";
    // Packets are numbered in both directions together, from 1.
    Fault nak;          // refuse the Nth packet, one received (a block, EOT), with NAK
    Fault badChecksum;  // corrupt the checksum of the Nth packet, one sent
    Fault wrongByte;    // answer the Nth packet, one received, with a wrong byte
    int silentAfter = -1;  // stop answering after N packets (0: never connect)
    int cancelAfter = -1;  // send CAN after N packets (0: right after the handshake)
    double timeoutSeconds = 0;  // 0: no limit
};

// A file the calculator sends: from a PC-format file, the body that follows
// the count n; from a packet script, every packet the calculator sends.
struct OutgoingFile {
    std::string name;
    FileKind kind = FileKind::None;
    Texts packets;
    bool script = false;
};

// Reads a .FLD, .CRD or .PRJ file and encodes it, or reads a .packets script.
bool LoadOutgoingFile(const std::string& path, OutgoingFile& file, std::string& error);

class Calculator {
public:
    Calculator(Line& line, SimOptions options);

    // Each returns true when its dialogue completed.
    bool ReceiveFiles(const std::string& dir);
    bool SendFiles(const std::vector<OutgoingFile>& files);
    bool Install(const std::string& dir);
    // Serves one dialogue after another until the time limit; true unless
    // the line was lost.
    bool Serve(const std::string& dir);

private:
    enum class In { Packet, Eot, Cancel, Silence, Stopped };
    enum class Offered { Taken, Flushed, Gone, Stale };
    enum class AfterNak { Uploads, TriesAgain, Other, Quiet };
    enum class Heard { Byte, Flush, Nothing };

    bool Expired();
    bool Read(std::uint8_t& byte, int ms);
    bool ReadBytes(std::string& bytes, std::size_t count);
    void Purge();
    void Log(const std::string& text);
    bool Abandon(const std::string& reason);
    void GoSilent();
    void Count(const std::string& what);
    bool AfterPacket();

    Offered Offer(std::uint8_t byte, int staleMs);
    void TakeBack();
    Heard Listen(std::uint8_t& byte, int ms);
    bool AwaitHandshake();
    AfterNak WatchAfterNak();
    bool Connected();

    In Receive(std::string& text, int waitMs);
    In Next(Texts& got, std::string& text, int waitMs);
    bool NextPacket(Texts& got, std::string& text, const std::string& what);
    bool Lost(In result, const std::string& what);
    bool Send(const std::string& text);

    bool ReceiveFile(const std::string& dir, bool& more);
    bool ReceiveField(Texts& got, TextLines& lines);
    bool ReceivePoints(Texts& got, TextLines& lines);
    bool ReceiveProject(Texts& got, TextLines& lines);
    bool Keep(const std::string& dir, const std::string& name, const Texts& got, const TextLines& lines);
    bool SendFile(const OutgoingFile& file, bool more);
    bool ReceiveProgram(const std::string& dir);

    Line& line_;
    SimOptions options_;
    std::chrono::steady_clock::time_point deadline_;
    int parent_;
    bool stopped_ = false;
    int packets_ = 0;  // both directions, in order: the number faults refer to
    int nakUsed_ = 0, wrongUsed_ = 0, corruptUsed_ = 0;
};
