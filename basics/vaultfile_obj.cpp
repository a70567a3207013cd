#include "basics/vaultfile_obj.h"

#include "basics/Vaultis.h"
#include "kernel/exception.h"

#include <cstring>
#include <string>

namespace {

// Full names reach the pack layer, which takes fewer than VT::NAME_LIMIT (260) bytes: a longer
// data directory would leave the data's own names (32 characters at most today) no room, and
// every file would fail to open under a message that hides why. The limits count bytes, and the
// messages say so: the game's own names are cp1251, a byte a character, but a directory from the
// command line or the file system comes in UTF-8, two bytes a Cyrillic letter.
constexpr size_t DATA_DIR_MAX = 200;

char g_data_directory[DATA_DIR_MAX + 1] = "data";

std::string joined_name(const char *name, int flags)
{
    return (flags & VFILE_AS_IS) ? std::string(name) : std::string(g_data_directory) + "/" + name;
}

// The full name; one the pack layer would refuse is refused here, saying so, rather than as a
// file that cannot be opened although it is there.
std::string full_name(const char *name, int flags)
{
    const std::string full = joined_name(name, flags);
    if (full.size() >= VT::NAME_LIMIT)
        ENGINE_THROW(file_io_exception_c, "File name is too long: '" + full + "' has " + std::to_string(full.size()) +
                                              " bytes, at most " + std::to_string(VT::NAME_LIMIT - 1));
    return full;
}

char *copy_text(const std::string &s)
{
    char *out = new char[s.size() + 1];
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

} // namespace

vaultfile_c::vaultfile_c() : m_handle(0), m_name(nullptr)
{
}

vaultfile_c::vaultfile_c(const char *name, int flags) : m_handle(0), m_name(nullptr)
{
    if (name)
        open(name, flags);
}

vaultfile_c::~vaultfile_c()
{
    delete[] m_name;
    if (m_handle)
        VT::close(m_handle);
    m_handle = 0;
}

void vaultfile_c::open(const char *name, int flags)
{
    if (m_handle)
        ENGINE_THROW(exception_c, "File already opened");
    delete[] m_name;
    m_name = nullptr;
    if (((flags & VFILE_READ) != 0) == ((flags & VFILE_CREATE) != 0))
        ENGINE_THROW(exception_c, "Invalid flags");
    std::string full = full_name(name ? name : "", flags);
    if (flags & VFILE_READ) {
        m_handle = VT::open(full.c_str());
        if (!m_handle)
            ENGINE_THROW(file_io_exception_c,
                         "Could not open file '" + full + "': " +
                             (vaultfile_where(name ? name : "", flags).empty()
                                  ? "there is no such file on disk or in a pack"
                                  : "it is there but could not be opened"));
    } else {
        m_handle = VT::rewrite(full.c_str());
        if (!m_handle)
            ENGINE_THROW(file_io_exception_c, "Could not create file '" + full + "'");
    }
    if (!(flags & VFILE_NO_NAME))
        m_name = copy_text(full);
}

unsigned long vaultfile_c::size()
{
    return VT::size(m_handle);
}

void vaultfile_c::read(void *buf, int len)
{
    if (len < 0 || !VT::read(m_handle, buf, static_cast<unsigned long>(len)))
        ENGINE_THROW(file_io_exception_c, std::string("Could not read data from file") +
                                              (m_name ? std::string(" '") + m_name + "'" : ""));
}

void vaultfile_c::seek(int pos)
{
    if (pos < 0 || !VT::seek(m_handle, static_cast<unsigned long>(pos)))
        ENGINE_THROW(file_io_exception_c,
                     std::string("Could not seek in file") + (m_name ? std::string(" '") + m_name + "'" : ""));
}

void vaultfile_c::close()
{
    if (!m_handle)
        ENGINE_THROW(file_io_exception_c, "File already closed");
    if (!VT::close(m_handle))
        ENGINE_THROW(file_io_exception_c,
                     std::string("Could not close file") + (m_name ? std::string(" '") + m_name + "'" : ""));
    m_handle = 0;
    delete[] m_name;
    m_name = nullptr;
}

int vaultfile_exists(const char *name, int flags)
{
    return VT::exist(full_name(name ? name : "", flags).c_str());
}

std::string vaultfile_where(const char *name, int flags)
{
    const std::string full = joined_name(name ? name : "", flags);
    std::string file, pack;
    if (full.size() >= VT::NAME_LIMIT)
        return "";
    switch (VT::where(full.c_str(), &file, &pack)) {
    case 1:
        return "'" + file + "'";
    case 2:
        return "'" + file + "' in pack '" + pack + "'";
    default:
        return "";
    }
}

std::string vaultfile_quoted_name(const char *name, int flags)
{
    return "'" + joined_name(name ? name : "", flags) + "'";
}

void set_data_directory(const char *dir)
{
    if (!dir)
        return;
    const size_t len = std::strlen(dir);
    // Cut, it would name another folder than the user's: refused whole instead.
    if (len > DATA_DIR_MAX)
        ENGINE_THROW(file_io_exception_c, "Data directory '" + std::string(dir) + "' is too long: " +
                                              std::to_string(len) + " bytes, at most " +
                                              std::to_string(DATA_DIR_MAX));
    std::memcpy(g_data_directory, dir, len + 1);
}

const char *data_directory()
{
    return g_data_directory;
}

const char *file_extension(const char *name)
{
    if (!name)
        return "";
    const char *dot = std::strchr(name, '.');
    return dot ? dot + 1 : "";
}

int path_directory(char *out, const char *path)
{
    std::strcpy(out, path);
    char *cut = nullptr;
    for (char *p = out; *p; ++p)
        if (*p == '/' || *p == '\\')
            cut = p;
    if (!cut)
        return 0;
    cut[1] = 0;
    return 1;
}
