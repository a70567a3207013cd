// Requests from the system to end the program: SIGTERM (kill, a session or a service manager
// ending it), SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal closed). Their default
// would end the process at once, in whatever it was doing, with nothing saved and no word in
// the log; a program that watches them ends by its own orderly path instead.
//
// Contract:
// - end_request_watch() takes the three signals from then on, for the whole process, and
//   unblocks them in the calling thread (a process may be started with them blocked). A signal
//   the process was started with ignored stays ignored: `nohup` ignores SIGHUP, a shell script
//   starts its background jobs with SIGINT ignored, and the user meant that. A handler someone
//   else set stays theirs. Calling it again changes nothing. A program calls it at its start,
//   before the threads of its libraries are made, so that none of them has the signals blocked
//   where the handler would be the only one to see them.
// - The handler does nothing but note the signal, in any thread, at any moment: the first one
//   taken counts, later ones (a second Ctrl+C, the SIGHUP a shell sends after its terminal's)
//   change nothing, so that the orderly end is not cut short. The program acts on the note
//   where it looks for the system's events (the window layer's queue, the dialog's loop).
//   System calls the signal interrupts resume by themselves (SA_RESTART).
// - end_request() is the name of the signal taken ("SIGTERM", "SIGINT" or "SIGHUP"), or null
//   while there has been none.
// The programs the process starts get default dispositions and an empty mask (shell.h), so none
// of this reaches them.
#pragma once

void end_request_watch();
const char *end_request();
