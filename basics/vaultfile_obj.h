// The file object through which every loader of the main program reads its data, over the
// built-in pack-file reader (basics/Vaultis.h): disk first, then the packs. Every failure
// throws, so loaders never test results:
//   - misuse ("File already opened", "Invalid flags") throws exception_c;
//   - everything that depends on the files ("File name is too long: '<full name>' has <n>
//     bytes, at most 259", could not open, create, read, seek, close, "File already closed")
//     throws file_io_exception_c. "Could not open file '<full name>'" goes on with the cause:
//     ": there is no such file on disk or in a pack", or ": it is there but could not be
//     opened" (all 64 handles in use, the file held open already, its pack gone or changed).
// A relative name gets the data directory (at most 200 bytes, "data" at start) and "/" in front
// unless VFILE_AS_IS is given; the full name must be shorter than the pack layer's
// VT::NAME_LIMIT (260 bytes), the one limit of a name from here down. Lengths are bytes: a
// cp1251 name has a byte a character, a UTF-8 one two for each Cyrillic letter. Exactly one of VFILE_READ and
// VFILE_CREATE must be given. A file made with VFILE_CREATE is created empty and can only be
// closed. The object owns its handle: it cannot be copied, and its destructor closes silently.
#pragma once

#include <string>

enum
{
    VFILE_READ = 1,     // an existing file, for reading (disk first, then the packs)
    VFILE_CREATE = 2,   // a new or emptied disk file
    VFILE_NO_NAME = 4,  // keep no name: errors of read, seek and close carry none
    VFILE_AS_IS = 8     // the name as given, without the data directory
};

class vaultfile_c
{
public:
    vaultfile_c();
    vaultfile_c(const char *name, int flags);
    ~vaultfile_c();
    vaultfile_c(const vaultfile_c &) = delete;
    vaultfile_c &operator=(const vaultfile_c &) = delete;

    void open(const char *name, int flags);
    // The size of the open file; 0 when none is open.
    unsigned long size();
    // Exactly len bytes, or throws (a negative len too).
    void read(void *buf, int len);
    // Positions below 0 throw.
    void seek(int pos);
    void close();

    int handle() const { return m_handle; }
    // The full name kept for messages, or null.
    const char *name() const { return m_name; }

private:
    int m_handle;
    char *m_name;
};

// 1 when the file (its full name built as open builds it) is on disk or in a pack.
int vaultfile_exists(const char *name, int flags);
// For messages: where open finds that file, quoted: "'data/Textures/x.tga'" as the disk spells
// it, or "'data\textures\x.tga' in pack '/games/data.vfs'" with the entry's own name; "" when
// it is nowhere (or its name is too long). Nothing is opened.
std::string vaultfile_where(const char *name, int flags);
// For messages: the full name open would try, quoted ("'data/x.tga'"), also when too long.
std::string vaultfile_quoted_name(const char *name, int flags);
// Takes dir whole as the data directory. One over 200 bytes is refused with
// file_io_exception_c "Data directory '<dir>' is too long: <n> bytes, at most 200" and the
// data directory stays as it was: a cut one would be another folder.
void set_data_directory(const char *dir);
const char *data_directory();
// The text after the first '.' of name, or "" when it has none.
const char *file_extension(const char *name);
// Copies path into out (which must hold strlen(path) + 1 bytes) and cuts it after the last
// '/' or '\'; 1 when there was one, else 0 with the whole path kept.
int path_directory(char *out, const char *path);
