// The serial port over the Win32 communications interface. Reads and writes
// are overlapped, one byte per read, so that a read returns the moment its
// byte arrives and the driver's own time-outs (SetCommTimeouts) end a silent
// wait; CancelWait sets an event that wakes a waiting read at once, which
// then withdraws its request with CancelIoEx.
#include "link/CommPort.h"

#include "records/WideText.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace {

// A one-byte read waits this long plus the constant part; so does each byte
// of a write.
constexpr DWORD PerByteTimeoutMs = 100;
// Between two bytes of one read; with one byte per read it never applies,
// but the driver is given the whole set.
constexpr DWORD ReadIntervalTimeoutMs = 200;
// Longest time-out accepted, in seconds (keeps the milliseconds in an int).
constexpr double MaxTimeoutSeconds = 2000000.0;
// How much longer than its own time-out a request may take before it is
// withdrawn: a driver that never times out must not hang the program.
constexpr DWORD DriverGraceMs = 2000;

std::string DecimalText(unsigned long value)
{
    char buf[24];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, rounded up so that a wait never ends a
// little early; 0 once it has passed.
DWORD MillisecondsLeft(Clock::time_point deadline)
{
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
}

} // namespace

CommPort::CommPort()
{
    cancelEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ioEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CommPort::~CommPort()
{
    ClosePort();
    if (cancelEvent_)
        CloseHandle(AsHandle(cancelEvent_));
    if (ioEvent_)
        CloseHandle(AsHandle(ioEvent_));
}

std::string CommPort::DeviceForPortNumber(std::uint16_t portNumber)
{
    if (portNumber == 0)
        return {};
    // The \\.\ form names every port: a bare "COM10" and above is not found.
    return "\\\\.\\COM" + DecimalText(portNumber);
}

void CommPort::SetPortNumber(std::uint16_t portNumber)
{
    devicePath_ = DeviceForPortNumber(portNumber);
}

void CommPort::SetDevice(const std::string& path)
{
    devicePath_ = path;
}

bool CommPort::IsOpen() const
{
    return handle_ != nullptr;
}

bool CommPort::OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds)
{
    ClosePort();

    // A cancel belongs to the transfer that asked for it; a new open starts
    // listening again.
    cancelled_ = false;
    if (cancelEvent_)
        ResetEvent(AsHandle(cancelEvent_));

    std::wstring device;
    if (devicePath_.empty() || !cancelEvent_ || !ioEvent_ || !WidePath(devicePath_, device))
        return false;
    // Not shared: a port another program has open fails here. Not inherited
    // by programs this one starts, which must not keep the port open.
    HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    handle_ = handle;
    // Bytes left in the driver from before (a calculator that was already
    // talking, a previous program) are not part of this transfer.
    bool ok = SetPortState(baudRate) && SetPortTimeouts(timeoutSeconds) && SetPortQueues(inQueueSize, outQueueSize)
        && PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    if (!ok)
        ClosePort();
    return ok;
}

void CommPort::DiscardInput()
{
    // What the driver holds; nothing is read ahead here (a read takes one
    // byte), so that is all there is.
    if (handle_)
        PurgeComm(AsHandle(handle_), PURGE_RXCLEAR);
}

void CommPort::SetReadDeadline(double seconds)
{
    hasReadDeadline_ = true;
    readDeadline_ = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
}

void CommPort::ClearReadDeadline() { hasReadDeadline_ = false; }

bool CommPort::SetPortState(int baudRate)
{
    if (baudRate <= 0)
        return false;
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(AsHandle(handle_), &dcb))
        return false;
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    return SetCommState(AsHandle(handle_), &dcb) != 0;
}

bool CommPort::SetPortQueues(int inQueueSize, int outQueueSize)
{
    if (inQueueSize <= 0 || outQueueSize <= 0)
        return false;
    return SetupComm(AsHandle(handle_), static_cast<DWORD>(inQueueSize), static_cast<DWORD>(outQueueSize)) != 0;
}

bool CommPort::SetPortTimeouts(double seconds)
{
    if (!handle_ || !(seconds >= 0.0) || seconds > MaxTimeoutSeconds)
        return false;
    int constantMs = static_cast<int>(std::trunc(seconds * 1000.0));
    COMMTIMEOUTS timeouts {};
    timeouts.ReadIntervalTimeout = ReadIntervalTimeoutMs;
    timeouts.ReadTotalTimeoutMultiplier = PerByteTimeoutMs;
    timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(constantMs);
    timeouts.WriteTotalTimeoutMultiplier = PerByteTimeoutMs;
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(constantMs);
    if (!SetCommTimeouts(AsHandle(handle_), &timeouts))
        return false;
    readTotalConstantMs_ = constantMs;
    writeTotalConstantMs_ = constantMs;
    return true;
}

// Waits for the overlapped request `overlapped` (on ioEvent_) to end, at most
// `limitMs`, and when `cancellable` also for CancelWait. A request that does
// not end by itself is withdrawn, and waited for, since the driver writes
// into our buffer until it has ended. False when it was withdrawn or failed.
bool CommPort::WaitForTransfer(void* overlapped, unsigned long& transferred, unsigned long limitMs, bool cancellable)
{
    HANDLE handle = AsHandle(handle_);
    auto* request = static_cast<OVERLAPPED*>(overlapped);
    HANDLE events[2] = {AsHandle(ioEvent_), AsHandle(cancelEvent_)};
    DWORD woken = WaitForMultipleObjects(cancellable ? 2 : 1, events, FALSE, limitMs);
    DWORD done = 0;
    if (woken != WAIT_OBJECT_0) {
        CancelIoEx(handle, request);
        GetOverlappedResult(handle, request, &done, TRUE);
        transferred = done;
        return false;
    }
    bool ok = GetOverlappedResult(handle, request, &done, FALSE) != 0;
    transferred = done;
    return ok;
}

bool CommPort::ReadByte(std::uint8_t& byte)
{
    if (!handle_ || cancelled_)
        return false;
    OVERLAPPED request {};
    request.hEvent = AsHandle(ioEvent_);
    ResetEvent(request.hEvent);
    std::uint8_t received = 0;
    if (!ReadFile(AsHandle(handle_), &received, 1, nullptr, &request) && GetLastError() != ERROR_IO_PENDING)
        return false;
    unsigned long transferred = 0;
    DWORD limit = PerByteTimeoutMs + static_cast<DWORD>(readTotalConstantMs_) + DriverGraceMs;
    // A packet's deadline ends the wait before the driver's time-out would;
    // a byte already there is still taken.
    if (hasReadDeadline_)
        limit = std::min(limit, MillisecondsLeft(readDeadline_));
    // No byte within the driver's time-out: the read ends with none.
    if (!WaitForTransfer(&request, transferred, limit, true) || transferred != 1)
        return false;
    byte = received;
    return true;
}

bool CommPort::WriteAll(const std::uint8_t* data, std::size_t size)
{
    if (!handle_)
        return false;
    if (size == 0)
        return true;
    OVERLAPPED request {};
    request.hEvent = AsHandle(ioEvent_);
    ResetEvent(request.hEvent);
    if (!WriteFile(AsHandle(handle_), data, static_cast<DWORD>(size), nullptr, &request)
        && GetLastError() != ERROR_IO_PENDING)
        return false;
    unsigned long transferred = 0;
    const DWORD limit = PerByteTimeoutMs * static_cast<DWORD>(size) + static_cast<DWORD>(writeTotalConstantMs_)
        + DriverGraceMs;
    // A cancel must not stop a write: the CAN that follows it has to leave.
    return WaitForTransfer(&request, transferred, limit, false) && transferred == size;
}

bool CommPort::WriteByte(std::uint8_t byte)
{
    return WriteAll(&byte, 1);
}

bool CommPort::WriteText(const std::string& text)
{
    // The driver is handed the text itself in one write; no buffer is needed
    // since each write has ended before this returns.
    if (text.size() > MaxWriteText)
        return false;
    return WriteAll(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void CommPort::ClosePort()
{
    // Every write has ended before it returned, so the last byte of a
    // transfer is with the driver, which sends it before the port closes.
    if (handle_)
        CloseHandle(AsHandle(handle_));
    handle_ = nullptr;
}

void CommPort::CancelWait()
{
    cancelled_ = true;
    if (cancelEvent_)
        SetEvent(AsHandle(cancelEvent_));
}
