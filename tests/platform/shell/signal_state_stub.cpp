// A stand-in for a program the shell starts, for the tests of what it inherits: it writes the
// SigIgn and SigBlk lines of its own /proc status, as the system set them at its start, to
// "<its name>.txt" in the current directory (written beside and renamed, so that a reader never
// sees half of it). A shell script cannot stand in: the shell clears its signal mask first.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int, char **argv)
{
    const char *slash = std::strrchr(argv[0], '/');
    const std::string marker = std::string(slash ? slash + 1 : argv[0]) + ".txt";
    std::ifstream status("/proc/self/status");
    std::string line, lines;
    while (std::getline(status, line))
        if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigBlk:", 0) == 0)
            lines += line + "\n";
    std::ofstream(marker + ".tmp") << lines;
    return std::rename((marker + ".tmp").c_str(), marker.c_str()) == 0 ? 0 : 1;
}
