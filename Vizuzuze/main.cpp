// The program Vizuzuze: fills the creator table and runs the engine with the command line.
#include "Vizuzuze/program.h"

int main(int argc, char **argv)
{
    vizuzuze_prepare();
    return vizuzuze_run(argc, argv);
}
