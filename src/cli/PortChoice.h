// The --port option of the transfer commands and of check-link: one device,
// a list of candidates ("A,B,..."), or "auto" for every free serial port
// there is. COMn (1 to 256) names a port by its number.
#pragma once

#include "link/PortInfo.h"
#include "link/PortSearch.h"

#include <string>
#include <vector>

struct PortChoice {
    // The one device to use, or the candidates to find the calculator among.
    std::vector<std::string> devices;
    bool search = false;  // a list or auto: the calculator is looked for
    bool automatic = false;
    // Auto only: ports found but not tried (in use by another program, or
    // this user may not open them), to be reported.
    std::vector<PortInfo> passedOver;
};

// Reads `option`; an empty one means the port chosen in the desktop program
// (or, with `emptyMeansAuto`, auto). 0, or the exit status after a message.
int ChoosePorts(const std::string& option, bool emptyMeansAuto, PortChoice& choice);

// The device one port name stands for: COMn (1 to 256) names the port of
// that number, anything else is a path. Empty after a message for another
// COM name; `origin` says where the name came from.
std::string PortDeviceName(const std::string& name, const std::string& origin = "--port");

// "Cannot open the serial port X: why. What to do." for a port that failed
// to open.
std::string OpenFailureText(const std::string& device);
