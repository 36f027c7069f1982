#include "exchange/GdalSupport.h"

#include "coords/NumberText.h"
#include "records/FileNames.h"
#include "records/PlatformFiles.h"
#include "records/TextFields.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

thread_local GdalReports* currentReports = nullptr;

void CPL_STDCALL CollectReport(CPLErr level, CPLErrorNum, const char* text)
{
    // Debug and informational output is dropped; warnings are GDAL's notes
    // about what it adjusted (a field name cut to ten letters), which the
    // exchange checks for itself where it matters.
    if (currentReports && (level == CE_Failure || level == CE_Fatal))
        currentReports->Add(true, text);
}

// Bytes 0x80..0x9F of code page 1252. The five it leaves unassigned map to
// the C1 controls of the same number, as Windows maps them, so every byte
// comes back as it was. A table of our own: GDAL's recoding opens iconv on
// every call, which a million descriptions cannot afford, and iconv refuses
// those five bytes.
constexpr char16_t HighCodes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int ByteForCode(unsigned code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (HighCodes[i] == code)
            return 0x80 + i;
    return -1;
}

// The length of the UTF-8 sequence at `s` and its code, or 0 when the bytes
// there are not one.
std::size_t DecodeUtf8(const unsigned char* s, unsigned& code)
{
    unsigned char c = s[0];
    std::size_t length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (length == 0)
        return 0;
    code = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    return length;
}

bool ParseCode(const std::string& text, std::string& authority, std::string& number)
{
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size())
        return false;
    authority = text.substr(0, colon);
    for (char& c : authority)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    number = text.substr(colon + 1);
    if (authority != "EPSG" && authority != "ESRI")
        return false;
    return number.size() <= 9 && number.find_first_not_of("0123456789") == std::string::npos;
}

std::string StemOf(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Holds back the signals that end the program (their handlers remove the
// staging folder) while it lives, on this thread; they are delivered as it
// goes.
class DeferEndingSignals {
public:
    DeferEndingSignals()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&ending, signalNumber);
        ::pthread_sigmask(SIG_BLOCK, &ending, &saved_);
    }
    ~DeferEndingSignals() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    DeferEndingSignals(const DeferEndingSignals&) = delete;
    DeferEndingSignals& operator=(const DeferEndingSignals&) = delete;

private:
    sigset_t saved_ {};
};

bool SyncPath(const std::string& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

void EnsureGdal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CPLSetErrorHandler(CollectReport);
        GDALAllRegister();
    });
}

GdalReports::GdalReports() : outer_(currentReports) { currentReports = this; }

GdalReports::~GdalReports() { currentReports = outer_; }

void GdalReports::Add(bool failure, const char* text)
{
    if (failure)
        failure_ = text ? text : "";
}

std::string GdalReports::Detail() const
{
    if (failure_.empty())
        return std::string();
    return " (GDAL: " + failure_ + ")";
}

void GdalReports::Rename(const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (std::size_t at = failure_.find(from); at != std::string::npos; at = failure_.find(from, at + to.size()))
        failure_.replace(at, from.size(), to);
}

std::string Utf8FromFileText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (unsigned char c : text) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            AppendUtf8(out, c < 0xA0 ? HighCodes[c - 0x80] : c);
    }
    return out;
}

std::string FileTextFromUtf8(const char* utf8, bool& lossy)
{
    std::string out;
    if (!utf8)
        return out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        if (*s < 0x80) {
            out += static_cast<char>(*s++);
            continue;
        }
        unsigned code = 0;
        std::size_t length = DecodeUtf8(s, code);
        if (length == 0) {
            out += static_cast<char>(*s++);
            continue;
        }
        int byte = ByteForCode(code);
        if (byte < 0) {
            lossy = true;
            byte = '?';
        }
        out += static_cast<char>(byte);
        s += length;
    }
    return out;
}

std::string MessageNumber(double value)
{
    std::string text;
    if (std::fabs(value) < 1e15) {
        AppendFixed(text, value, 3);
        return text;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

bool CrsFromCode(const std::string& code, OGRSpatialReference& srs)
{
    std::string authority;
    std::string number;
    if (!ParseCode(code, authority, number))
        return false;
    EnsureGdal();
    GdalReports reports;
    // Only the checked form reaches GDAL: a user's text is never taken as a
    // file name, a URL or a definition of its own.
    if (srs.SetFromUserInput((authority + ":" + number).c_str(),
                             OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS)
        != OGRERR_NONE)
        return false;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return true;
}

OGRSpatialReference Wgs84LonLat()
{
    // The CRS that GeoJSON and KML are defined in; PROJ then takes the same
    // way to it from a national datum as cs2cs does.
    OGRSpatialReference srs;
    srs.SetFromUserInput("OGC:CRS84");
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

std::string CrsLabel(const OGRSpatialReference& srs)
{
    const char* authority = srs.GetAuthorityName(nullptr);
    const char* code = srs.GetAuthorityCode(nullptr);
    if (authority && code)
        return std::string(authority) + ":" + code;
    const char* name = srs.GetName();
    return name ? name : "a CRS without a name";
}

bool StagedOutput::Open(const std::string& target, std::string& error)
{
    folder_.Remove();
    target_ = target;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved) != nullptr)
            target_ = resolved;
    }
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    if (!folder_.Open(FolderOf(target_), error))
        return false;
    stagedPath_ = PathInFolder(folder_.Path(), FileNamePart(target_));
    return true;
}

bool StagedOutput::Commit(const std::vector<std::string>& sidecars, std::string& error)
{
    const std::string targetFolder = FolderOf(target_);
    const std::string name = FileNamePart(target_);
    const std::string stem = StemOf(name);
    struct stat st {};
    mode_t mode;
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // The staged file and its companions: the target's name, or its stem
    // followed by another extension. Anything else GDAL left is not ours.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder_.Path().c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string file = entry->d_name;
            if (file == name || (file.size() > stem.size() + 1 && file.compare(0, stem.size() + 1, stem + ".") == 0))
                names.push_back(file);
        }
        ::closedir(dir);
    }
    if (names.empty()) {
        error = std::strerror(ENOENT);
        return false;
    }
    for (const std::string& file : names) {
        const std::string staged = PathInFolder(folder_.Path(), file);
        if (::chmod(staged.c_str(), mode) != 0 || !SyncPath(staged, O_RDONLY)) {
            error = std::strerror(errno);
            return false;
        }
    }
    // The main file goes last, so that until it is in place no program
    // finds a new companion beside an old file.
    std::vector<std::string> order;
    for (const std::string& file : names)
        if (file != name)
            order.push_back(file);
    order.push_back(name);
    // The set is moved whole: Ctrl+C or a kill meanwhile would leave new
    // companions beside the old main file (a Shapefile whose records no
    // longer match its shapes), so those signals wait until it is done.
    DeferEndingSignals deferred;
    for (const std::string& file : order) {
        if (::rename(PathInFolder(folder_.Path(), file).c_str(), PathInFolder(targetFolder, file).c_str()) != 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    for (const std::string& extension : sidecars) {
        bool written = false;
        for (const std::string& file : names)
            written = written || strcasecmp(file.c_str(), (stem + extension).c_str()) == 0;
        if (!written) {
            ::unlink((targetFolder + "/" + stem + extension).c_str());
            std::string upper = extension;
            for (char& c : upper)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            ::unlink((targetFolder + "/" + stem + upper).c_str());
        }
    }
    SyncPath(targetFolder, O_RDONLY | O_DIRECTORY);
    folder_.Remove();
    return true;
}
