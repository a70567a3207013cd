/*
 * Implements the shell's "open" by turning the cp1251 file name into an argument vector and
 * starting it with posix_spawn, or passing it to a test hook instead. Each real start records its
 * pid in a process-wide list, and the next real start first reaps the children that have ended, so
 * none is waited for. Errors come back as errno values, which failure_code maps to ShellExecute
 * codes and result packs into an HINSTANCE.
 */
#include "platform/sys/shell.h"

#include "platform/sys/cp1251.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char **environ;

namespace {

std::function<int(const std::vector<std::string> &)> &spawn_hook()
{
    static std::function<int(const std::vector<std::string> &)> hook;
    return hook;
}

// Pids of started children not yet reaped; only real spawns add to it, never the hook.
std::vector<pid_t> &started()
{
    static std::vector<pid_t> pids;
    return pids;
}

// waitpid with WNOHANG gives 0 for a child still running; a pid or -1 drops the entry. The last
// entry is swapped in and i stays put, so it is checked next. Example: [10,11,12] with 10 ended
// becomes [12,11], and 12 is looked at before 11.
void reap_finished()
{
    std::vector<pid_t> &pids = started();
    for (size_t i = 0; i < pids.size();) {
        int status = 0;
        if (waitpid(pids[i], &status, WNOHANG) != 0) {
            pids[i] = pids.back();
            pids.pop_back();
        } else {
            ++i;
        }
    }
}

int spawn(const std::vector<std::string> &argv)
{
    // The hook takes over entirely: nothing is reaped and no pid is kept.
    if (spawn_hook())
        return spawn_hook()(argv);
    reap_finished();
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // The program starts as from a desktop: what this process ignores or blocks for itself
    // (SIGPIPE, ignored once a display is watched) is not the started program's matter. Left
    // ignored, a shell script's `yes | head -c1` would report a broken pipe.
    posix_spawnattr_t attributes;
    // A failed init is reported as ENOMEM, which failure_code turns into SE_ERR_OOM.
    if (posix_spawnattr_init(&attributes) != 0)
        return ENOMEM;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // Only a name without a slash is searched on PATH; ShellExecuteA gives every program a slash,
    // so only xdg-open is searched.
    const bool search = argv[0].find('/') == std::string::npos;
    const int error = search ? posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ)
                             : posix_spawn(&pid, args[0], nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error == 0)
        started().push_back(pid);
    return error;
}

// Bytes 0x21 to 0x7E pass; space, control bytes, DEL and every byte of a multibyte UTF-8 character
// become %XX in capitals. Example: "mailto:a b" gives "mailto:a%20b", and the byte 0xD0 gives
// "%D0".
std::string percent_encoded(const std::string &utf8)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        if (c > 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// path, or path without its ending ".exe" when only that file is there.
std::string program_path(const std::string &path)
{
    struct stat st;
    const size_t n = path.size();
    // The ending is matched in any letter case, and a name that is only ".exe" is kept as given.
    if (n > 4 && strcasecmp(path.c_str() + n - 4, ".exe") == 0 && stat(path.c_str(), &st) != 0 &&
        stat(path.substr(0, n - 4).c_str(), &st) == 0)
        return path.substr(0, n - 4);
    return path;
}

// Any errno not listed, such as EACCES, becomes SE_ERR_ACCESSDENIED.
intptr_t failure_code(int error)
{
    switch (error) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOMEM: return SE_ERR_OOM;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    default: return SE_ERR_ACCESSDENIED;
    }
}

HINSTANCE result(intptr_t code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

} // namespace

HINSTANCE ShellExecuteA(HWND, const char *operation, const char *file, const char *parameters, const char *directory,
                        int)
{
    // A null operation counts as "open"; only another string is refused.
    if (operation && std::strcmp(operation, "open") != 0)
        return result(SE_ERR_NOASSOC);
    if ((parameters && *parameters) || (directory && *directory) || !file || !*file)
        return result(SE_ERR_ACCESSDENIED);
    const std::string utf8 = cp1251_to_utf8(file);
    std::vector<std::string> argv;
    if (std::strncmp(file, "mailto:", 7) == 0)
        argv = {"xdg-open", percent_encoded(utf8)};
    else if (utf8.find('/') != std::string::npos)
        argv = {program_path(utf8)};
    else
        argv = {program_path("./" + utf8)};
    const int error = spawn(argv);
    // 33 is the smallest value above 32, which callers read as started.
    if (error == 0)
        return result(33);
    return result(failure_code(error));
}

void shell_set_spawn_hook(std::function<int(const std::vector<std::string> &argv)> hook)
{
    spawn_hook() = std::move(hook);
}
