// The program's script classes: every module's creators, registered once before the entry
// function runs (see kernel/scripts.h), and the device backends the program uses.
#pragma once

// Every script class of the program (the fuzzing of scripts registers the same ones).
void vizuzuze_register_creators();
// The classes, then the backends: drawing through OpenGL.
void vizuzuze_prepare();
// Runs the engine (kernel/entry.h) with the program's arguments joined by blanks; its result.
// From its start the system's requests to end (platform/sys/end_request.h) end the program by
// the main loop's own end.
int vizuzuze_run(int argc, char **argv);
