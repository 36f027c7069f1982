// The texts of a port description that are the same on every platform.
#include "link/PortInfo.h"

#include <cstring>

// Turns the fields of a PortInfo into short English texts without asking the system anything.
// PortLabel builds on PortDescription, and PortStateText on HoldersText; they share no state, so
// the order of calls is free.
std::string PortDescription(const PortInfo& info)
{
    if (info.pseudoTerminal)
        return "pseudo-terminal";
    if (!info.friendlyName.empty())
        return info.friendlyName;
    if (!info.usbId.empty()) {
        if (info.maker.empty() && info.product.empty())
            return "USB serial adapter " + info.usbId;
        // The product cannot be empty here, since the case with both texts missing has already
        // returned.
        if (info.maker.empty())
            return info.product;
        // Some adapters repeat their maker in the product string.
        if (info.product.empty() || info.product.compare(0, info.maker.size(), info.maker) == 0)
            return info.product.empty() ? info.maker : info.product;
        return info.maker + " " + info.product;
    }
    if (info.builtIn)
        return "built-in serial port";
    return {};
}

// The COM name goes before the description: /dev/ttyS0 with COM1 gives "/dev/ttyS0 (COM1, built-in
// serial port)". With neither, the device stands without parentheses.
std::string PortLabel(const PortInfo& info)
{
    std::string inside = info.comName;
    const std::string description = PortDescription(info);
    if (!description.empty())
        inside += (inside.empty() ? "" : ", ") + description;
    return inside.empty() ? info.device : info.device + " (" + inside + ")";
}

std::string HoldersText(const std::vector<PortHolder>& holders)
{
    std::string text;
    for (const auto& holder : holders) {
        if (!text.empty())
            text += ", ";
        text += holder.program + " (pid " + std::to_string(holder.pid) + ")";
    }
    return text;
}

std::string PortStateText(const PortInfo& info)
{
    switch (info.state) {
    case PortState::Free:
        // A nonzero openError means an open failed for a reason no other state covers, so its
        // errno text replaces "free".
        return info.openError != 0 ? std::string("cannot be opened: ") + std::strerror(info.openError) : "free";
    case PortState::InUse:
        // A busy port can have no known holder, as when an open fails with EBUSY.
        return info.holders.empty() ? "in use by another program" : "in use by " + HoldersText(info.holders);
    case PortState::NoPermission:
        return "no permission";
    case PortState::NoSuchDevice:
        return "no such device";
    case PortState::NotSerial:
        return "not a serial device";
    }
    return {};
}
