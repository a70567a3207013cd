// The game's data and services for the harnesses that run the game's own scripts and screens
// (scripts, options). The data is seeds/game_data of the fuzz build (see fuzz/CMakeLists.txt):
// the game's scripts, locations, model definitions and sound descriptions as they stand in
// data/, with what the demo data's generators make of the rest (the set's models, the player's
// skeleton, the studio seats, the sounds, small font strips "main", "small" and "big") and
// make_seeds' light contestants. No textures: the texture manager below answers every name
// with a blank one.
#pragma once

class abstract_c;

namespace fuzz {

// The services that script objects look for, under the Direct3D stand's root (made on the
// first call, which returns that root): a texture manager whose every name is a blank
// texture, a model manager, a font manager that keeps the game's three fonts loaded, an input
// service that is never started, a DirectSound service started on the manual mixer device (it
// opens nothing) and a sound manager. First the game data is copied into the private
// directory's data folder. A location script is an input like any other, run as
// "scripts/input.isc": so that its includes ("studio/hall.isc", "sound.isc") are found from
// there as from data/locations, the location's parts are copied into data/scripts/studio and
// data/scripts too. Aborts when the data is missing: every script would stop at its first
// model or font.
abstract_c *game_services();

} // namespace fuzz
