// Scripts: the input is a script file, run as the program runs its scripts, with every script
// class of the program creatable (the kernel's, the services and managers, the location, movie
// and test classes, the UI controls and screens, the game's and the network's), so that what
// each class reads of its attributes when a script makes it is reached. Two runners per input:
// one runs the game's templates, then the input in template mode (as the templates script
// does); the other runs the game's templates, then the input in normal mode under a stage in
// the Direct3D stand's tree: an empty location that seats the first eight contestants of the
// player model, as the game's locations have their players. The game's data lies beside the
// input (fuzz/game_data.h: its scripts, locations with their seats, models, fonts and sounds),
// and the services that objects look for answer: blank textures, models, fonts, input, sounds
// on the manual mixer; no device of the program's own starts, since the program starts them
// only on app_startup, which no input gets. Errors of the exception_c family (parser errors,
// unknown classes, missing attributes or files, objects that find no service) are clean
// refusals; the stage must come down cleanly after either, and no template outlives its
// runner. FUZZ_VERBOSE prints each refusal.
#include "Vizuzuze/program.h"
#include "fuzz/d3d_stand.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/game_data.h"
#include "kernel/abstract.h"
#include "kernel/exception.h"
#include "kernel/scripts.h"
#include "scenes/location.h"

#include <string>
#include <vector>

namespace {

const char *const script_name = "scripts/input.isc";
abstract_c *g_root = nullptr;
std::vector<location_player> g_players;

void run(scripts_c &scripts, const char *name, abstract_c *parent, int template_mode)
{
    try {
        scripts.execute_script(name, parent, template_mode);
    } catch (const exception_c &e) {
        fuzz::refused(e);
    }
}

} // namespace

void fuzz::harness_setup()
{
    vizuzuze_register_creators();
    g_root = fuzz::game_services();
    fuzz::put_data("locations/stage.isc", nullptr, 0);
    for (int i = 0; i < 8; ++i)
        g_players.push_back(make_location_player("models/player", ("contestant" + std::to_string(i)).c_str()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::put_data(script_name, data, size);
    {
        scripts_c templates_only;
        run(templates_only, "scripts/templates.isc", nullptr, 1);
        run(templates_only, script_name, nullptr, 1);
    }
    // A runner of its own, as the game's screens and locations find only the game's templates:
    // the templates the input defined above would make its own definitions duplicates.
    scripts_c scripts;
    run(scripts, "scripts/templates.isc", nullptr, 1);
    // Outside the handlers: a stage that cannot be made means that an earlier input left the
    // tree's state behind.
    abstract_c *stage = new location_c(g_root, "stage", g_players);
    run(scripts, script_name, stage, 0);
    stage->shutdown_tree();
    g_root->collect_dead_children();
    fuzz::d3d_stand_clear_log();
    return 0;
}
