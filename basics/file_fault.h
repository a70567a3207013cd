// What is wrong with a data file, in words that a loader puts after its own message and ": ",
// so that a player who reads it knows which file to mend and why. The file is named as the
// file layer finds it (vaultfile_where: the disk's spelling, or the entry and its pack); a file
// that is nowhere is named by the full names that were tried. The causes and their texts:
//   missing     "there is no file 'data/a.bmp', 'data/a.tga' or 'data/a.jpg' on disk or in a pack"
//   unreadable  "'data/a.bmp' is there but could not be read"
//   empty       "'data/a.bmp' is empty"
//   cut         "'data/a.bmp' is cut short: <detail>"  (it ends before its own header or format
//               says it does)
//   wrong_kind  "'data/a.bmp' is not <kind>: <detail>"  (its signature or format is not that
//               of the kind the loader reads)
//   unusable    "'data/a.bmp' cannot be used: <detail>"  (read whole, but not as the game needs)
// The importers, which decode bytes in memory, fill in the cause and its words; the code that
// read the file from disk adds where it is.
#pragma once

#include "kernel/exception.h"

#include <string>
#include <vector>

enum class file_fault_e
{
    none,
    missing,
    unreadable,
    empty,
    cut,
    wrong_kind,
    unusable
};

struct file_fault_s
{
    file_fault_e cause = file_fault_e::none;
    std::string file;               // where it was found, quoted (vaultfile_where)
    std::vector<std::string> tried; // missing: the quoted full names tried, in order
    std::string kind;               // wrong_kind: what it is not, "a BMP image"
    std::string detail;
};

file_fault_s file_empty();
file_fault_s file_cut(std::string detail);
file_fault_s file_of_wrong_kind(std::string kind, std::string detail);
file_fault_s file_unusable(std::string detail);
// The fault said of the file found at `file` (quoted, as vaultfile_where gives it).
file_fault_s file_at(const std::string &file, file_fault_s fault);
// The fault of a file that cannot be opened: missing, or unreadable when it is there.
file_fault_s file_not_opened(const char *name, int flags);

std::string file_fault_text(const file_fault_s &fault);

// An error of the exception_c family about one data file: its message is the loader's own text,
// ": " and the fault's text; the fault stays readable for a caller that weighs several files.
class data_file_exception_c : public exception_c
{
public:
    data_file_exception_c(const char *source_timestamp, const char *source_file, int line,
                          const std::string &message, const file_fault_s &fault);
    const file_fault_s &fault() const { return m_fault; }

private:
    file_fault_s m_fault;
};

#define ENGINE_THROW_FILE_FAULT(message, fault)                                                 \
    throw data_file_exception_c(__TIMESTAMP__, __FILE__, __LINE__, (message), (fault))
