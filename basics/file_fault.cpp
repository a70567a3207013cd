/*
 * Builds file_fault_s values and renders them as words. The importers make faults holding only a
 * cause and its words; file_at then stamps where the file was found. file_not_opened asks the file
 * layer whether the name exists, to choose between missing and unreadable. file_fault_text gives
 * the words that data_file_exception_c appends after the loader's message and ": ".
 */
#include "basics/file_fault.h"

#include "basics/vaultfile_obj.h"

#include <utility>

namespace {

file_fault_s fault_of(file_fault_e cause, std::string kind, std::string detail)
{
    file_fault_s f;
    f.cause = cause;
    f.kind = std::move(kind);
    f.detail = std::move(detail);
    return f;
}

} // namespace

file_fault_s file_empty() { return fault_of(file_fault_e::empty, "", ""); }

file_fault_s file_cut(std::string detail) { return fault_of(file_fault_e::cut, "", std::move(detail)); }

file_fault_s file_of_wrong_kind(std::string kind, std::string detail)
{
    return fault_of(file_fault_e::wrong_kind, std::move(kind), std::move(detail));
}

file_fault_s file_unusable(std::string detail) { return fault_of(file_fault_e::unusable, "", std::move(detail)); }

// Takes the fault by value so that it can wrap a factory call directly, as in file_at(where,
// file_cut("header")).
file_fault_s file_at(const std::string &file, file_fault_s fault)
{
    fault.file = file;
    return fault;
}

file_fault_s file_not_opened(const char *name, int flags)
{
    file_fault_s f;
    // Empty both when the file is nowhere and when its full name is too long; both cases are
    // reported as missing.
    f.file = vaultfile_where(name, flags);
    if (f.file.empty()) {
        f.cause = file_fault_e::missing;
        // Holds one quoted name; callers that tried several names fill tried themselves.
        f.tried.push_back(vaultfile_quoted_name(name, flags));
    } else {
        f.cause = file_fault_e::unreadable;
    }
    return f;
}

namespace {

// "a", "a or b", "a, b or c".
std::string one_of(const std::vector<std::string> &names)
{
    // {"'a'","'b'","'c'"} gives "'a', 'b' or 'c'"; one name gives it alone, and none gives "".
    std::string s;
    for (size_t i = 0; i < names.size(); ++i)
        s += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return s;
}

} // namespace

std::string file_fault_text(const file_fault_s &fault)
{
    switch (fault.cause) {
    // none falls through to the empty text, so the exception's message would then end in ": ".
    case file_fault_e::none:
        break;
    case file_fault_e::missing:
        return "there is no file " + one_of(fault.tried) + " on disk or in a pack";
    case file_fault_e::unreadable:
        return fault.file + " is there but could not be read";
    case file_fault_e::empty:
        return fault.file + " is empty";
    case file_fault_e::cut:
        return fault.file + " is cut short: " + fault.detail;
    case file_fault_e::wrong_kind:
        return fault.file + " is not " + fault.kind + ": " + fault.detail;
    case file_fault_e::unusable:
        return fault.file + " cannot be used: " + fault.detail;
    }
    return "";
}

data_file_exception_c::data_file_exception_c(const char *source_timestamp, const char *source_file, int line,
                                             const std::string &message, const file_fault_s &fault)
    : exception_c(source_timestamp, source_file, line, message + ": " + file_fault_text(fault)), m_fault(fault)
{
}
