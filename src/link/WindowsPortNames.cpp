/*
 * Turns the spellings a port name may come in into one form, upper case with no device prefix, and
 * builds everything else on that form. Both MergedPortNames and AddListedNames pass names through
 * ComNameOf first, so plain string comparison is enough afterwards. Text that does not fit a
 * pattern gives an empty string, which callers take as "not one of ours"; nothing here reports an
 * error.
 */
#include "link/WindowsPortNames.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string UpperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The four hexadecimal digits after `key` ("VID_") in `id`, lower case;
// empty when they are not there.
std::string HexAfter(const std::string& id, const std::string& key)
{
    const std::size_t at = id.find(key);
    // The four digits may end the text: in "USB\VID_067B" the key is at 4, and 4 + 4 + 4 = 12 is
    // just the length.
    if (at == std::string::npos || id.size() < at + key.size() + 4)
        return {};
    std::string digits = id.substr(at + key.size(), 4);
    for (char& c : digits) {
        // Only upper-case letters count as digits, so `id` has to come through UpperCase first.
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!(c >= '0' && c <= '9'))
            return {};
    }
    return digits;
}

} // namespace

std::string ComNameOf(const std::string& name)
{
    std::string upper = UpperCase(name);
    if (upper.compare(0, 4, "\\\\.\\") == 0)
        upper.erase(0, 4);
    // Four to six characters allow COM1 to COM999. Refusing a leading zero leaves each number one
    // spelling, on which MergedPortNames relies.
    if (upper.size() < 4 || upper.size() > 6 || upper.compare(0, 3, "COM") != 0 || upper[3] == '0')
        return {};
    for (std::size_t i = 3; i < upper.size(); ++i)
        if (upper[i] < '0' || upper[i] > '9')
            return {};
    return upper;
}

unsigned long ComNumber(const std::string& comName)
{
    return comName.empty() ? 0 : std::strtoul(comName.c_str() + 3, nullptr, 10);
}

std::string UsbIdOfHardwareId(const std::string& hardwareId)
{
    const std::string id = UpperCase(hardwareId);
    const std::string vendor = HexAfter(id, "VID_");
    const std::string product = HexAfter(id, "PID_");
    return vendor.empty() || product.empty() ? std::string() : vendor + ":" + product;
}

std::vector<std::string> MergedPortNames(const std::vector<std::string>& registered,
                                         const std::vector<ListedPort>& listed)
{
    std::vector<std::string> names;
    for (const std::string& name : registered)
        if (const std::string com = ComNameOf(name); !com.empty())
            names.push_back(com);
    for (const ListedPort& port : listed)
        if (const std::string com = ComNameOf(port.portName); !com.empty())
            names.push_back(com);
    // By number, as text order would put COM10 before COM2. Equal numbers mean equal names here,
    // so duplicates end up side by side, as std::unique needs.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ComNumber(a) < ComNumber(b); });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void AddListedNames(PortInfo& info, const std::vector<ListedPort>& listed)
{
    if (info.comName.empty())
        return;
    for (const ListedPort& port : listed) {
        // `info.comName` must already be in ComNameOf's form; "com5" would match nothing.
        if (ComNameOf(port.portName) != info.comName)
            continue;
        std::string name = port.friendlyName;
        // The Device Manager adds the port to the name; the label has it.
        const std::string suffix = " (" + info.comName + ")";
        if (name.size() >= suffix.size() && UpperCase(name.substr(name.size() - suffix.size())) == suffix)
            name.erase(name.size() - suffix.size());
        info.friendlyName = name;
        info.usbId = UsbIdOfHardwareId(port.hardwareId);
        info.driver = port.service;
        return;
    }
}
