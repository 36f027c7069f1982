// Which serial ports the COM Port menu offers, in words a person recognises:
// COM1..COM4 by number, every other serial device the system lists (USB
// adapters and the like), and a device chosen earlier by its path; each with
// its description, and greyed with the reason when it cannot be used now.
#pragma once

#include "link/PortInfo.h"
#include "link/PortSearch.h"

#include <functional>
#include <string>
#include <vector>

// The device that port number n (1..4) names on this platform.
std::string comDeviceName(int portNumber);

// Where the menu learns about the ports; every part can be replaced, so the
// menu can be shown for a made-up machine.
struct PortScanner {
    // True when the device opens as a transfer would open it (with the short
    // 0.01 s time-out); the port is closed again at once.
    std::function<bool(const std::string& device)> probe;
    // Every serial port the system has, described (ListSerialPorts).
    std::function<std::vector<PortInfo>()> listPorts;
    // One device by any of its names (DescribePort).
    std::function<PortInfo(const std::string& device)> describePort;
    // Why a device that just failed to open did so (ExplainOpenFailure).
    std::function<PortInfo(const std::string& device)> explainFailure;
    // The ports an automatic search listens on, and those it passes over
    // (AutomaticCandidates).
    std::function<AutomaticPorts()> automaticCandidates;
};

// The probe, descriptions and candidates of this machine.
PortScanner systemPortScanner();

bool probeSerialDevice(const std::string& device);

// One port as the menu offers it.
struct PortMenuItem {
    int comNumber = 0;     // 1..4 for COM1..COM4; 0 for any other device
    // What a transfer opens and the settings keep: an adapter's stable
    // /dev/serial/by-id name when it has one (its ttyUSB number may change
    // from one plugging-in to the next), else the device.
    std::string device;
    PortInfo info;
    // "COM1: /dev/ttyS0 (built-in serial port)",
    // "/dev/ttyUSB0 (Prolific Technology Inc. USB-Serial Controller)".
    std::string text;
    bool enabled = false;
    // For a greyed port: its state and what to do about it, as sentences.
    std::string toolTip;
};

// COM1..COM4 (each opened once, as the start-up probe does, unless another
// program uses it), then the other serial ports in the system's order, then
// `chosenDevice` (a device chosen by its path earlier; empty for none) when
// no item stands for it and it exists. A port that another program uses, or
// that this user may not open, is not opened: its item is greyed.
std::vector<PortMenuItem> scanPortMenu(const PortScanner& scanner, const std::string& chosenDevice);

// Whether `item` stands for `device`, by any of its names.
bool itemNamesDevice(const PortMenuItem& item, const std::string& device);

// "In use by ModemManager (pid 812). Close that program and try again.": a
// port's state as a sentence, with what to do about it.
std::string portStateSentence(const PortInfo& info);
