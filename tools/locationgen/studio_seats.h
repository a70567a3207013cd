// The seats of the game's studios, as location script text for the demo data.
//
// Every studio stands its players on podiums on a circle of radius STUDIO_SEAT_RADIUS round
// the floor's centre, seat i at i x 45 degrees from +x (the floor's locators "seat<i>"), each
// figure on its podium's platform (PODIUM_TOP above the floor, feet at the model's origin)
// facing the centre. studio_seat_script(i, kind) gives the entities of seat i that the game
// names by the seat's model number i:
//   "pillar<i>" (the podium), "player<i>" (the location's player entry i, pick index i);
//   the lamp panels on the podium's front: "lamp_white<i>" (lit while the seat plays; a dark
//   podium for a seat that is out), "lamp_green<i>" and "lamp_red<i>" (hidden until their
//   relays "lamp_green<i>_relay" and "lamp_red<i>_relay" light one of them, the other going
//   out, for 2.5 seconds, with sparks over the figure, "sparks_right<i>" or "sparks_wrong<i>",
//   and the cue "cue_right" or "cue_wrong");
//   "pillar<i>_slideout_go": in a round his lamp goes dark, red sparks fly, the cue "cue_out"
//   plays and the trap "trap<i>" opens in the floor under his podium (a dark shaft in a rim of
//   light, drawn over the floor, so that what goes below it is cut off at its rim); podium,
//   lamp panels and figure sink into it together, the figure's head below the floor within
//   5 seconds, and the trap closes; the camera stands before him and tilts down with them
//   ("leave_view<i>"), then cuts to those who stay ("stay_view<i>" of the studio's choosers'
//   script), all within the 8 seconds before the next round; the trap's closing and the cut
//   are timed from the start of the sink, so that they come after his head has gone under
//   however late a long frame starts it; in the final it is the winner's moment instead:
//   the camera pushes in on his face ("winner_push<i>"), confetti falls behind him, clear of
//   the windows the game lays over the close-up, his lamp turns green, "winner_light" comes
//   up, "duel_over" (the final studio's: its fountains stop), "cue_out";
//   "revealer<i>" (shows or hides the figure), "cam_player<i>" (narrows the view of the camera
//   "camera" onto the figure and follows it);
//   camera moves of the camera "camera" that end by themselves, so that a sequence may wait for
//   them, each a cut to its first view and a move from there: "path_mover<k>" with
//   k = ((i + 7) mod 8) + 1 (a flight in from the circle's middle, high and wide, to a medium
//   close-up from the front, at eye level, 20 degrees off his axis, his face in the upper
//   third) and, for i < 7, "interp_mover<i>" (a slow push in to that close-up). The first view
//   of every move stands FIRST_VIEW_MARGIN or more from every figure and cuts no figure at the
//   frame's edge (the close-up's own subject aside).
// The winner's push-in ends on his face beside the window the game opens over it (the hiscore
// table, the winner's form) with the show's name on the big screen above that window.
// studio_chooser_script(seats, in_game) gives, for a studio showing `seats` figures, the first
// `in_game` of them still playing, "accel_mover<i>_y" for every seat i < seats: the move to the
// view of the one who chooses (his question, his topic, his opponent, his vote), from behind him
// and over his shoulder, he the figure nearest the camera, from under the light rig. In every
// moment the view serves (chooser_moments()) and in every frame of the move, through the lens it
// comes with, his head and shoulders are in the picture, clear of the panels the game lays over
// it then, and the others stand as the moment wants them: whole and apart, clear of the panels,
// where he points at one of them; none of the light rig in the picture once the camera has come
// to him. It gives the lenses too (chooser_fov() below) and, for a round's studio (in_game ==
// seats), "stay_view<i>" for every seat i: after his exit a slow push in on those who stay, from
// behind his empty place, every one of them whole in the picture and apart, clear of the prompt
// over the exit, in every frame.
// A studio script includes the seats of the players it shows and the choosers' views of its
// size; the hall it includes first gives the camera, the set and the figures' template
// "studio_figure".
#pragma once

#include <string>
#include <vector>

namespace locationgen {

constexpr int STUDIO_SEATS = 8;
constexpr float STUDIO_SEAT_RADIUS = 4.0f;
// The height of a podium's platform, where its figure's feet are.
constexpr float PODIUM_TOP = 0.6f;

enum class seat_kind {
    round,       // a round's studio: lamps, sparks, stings; leaving sinks the podium
    finalist,    // the final's: the same, and leaving is the winner's moment
    out_of_game, // the final's seats of those who left: their entities, but nothing of them
                 // shown (figure, podium, lamps, shadow), as a round's leaver is gone
};

// Seat 0 .. STUDIO_SEATS - 1; another number throws std::out_of_range.
std::string studio_seat_script(int seat, seat_kind kind = seat_kind::round);

// 1 <= in_game <= seats <= STUDIO_SEATS, else std::out_of_range.
std::string studio_chooser_script(int seats, int in_game);
// The file a studio of `seats` figures includes for them: "choosers<seats>.isc", the final's
// "final_choosers.isc".
std::string chooser_file(int seats, bool final_studio);

// The show's name on the big screen over the backdrop's middle (tools/modelgen's show_screen
// with tools/imagegen's picture of it): a box of the world facing the stage (-x).
constexpr float SHOW_NAME_X = 11.4f, SHOW_NAME_HALF_WIDTH = 2.4f, SHOW_NAME_BOTTOM = 3.95f, SHOW_NAME_TOP = 4.85f;

// The studio camera's fov (the engine's doubled vertical angle). A chooser's views are framed
// for the lens of his studio, chooser_fov(seats, in_game), wider where the others do not fit
// beside the panels from behind him at the studio's fov (round 5's four figures, 100), and the
// vote's for vote_fov(seats) (rounds 2 and 3, 110). The choosers' script gives the camera
// operators "chooser_lens" and "vote_lens" (those lenses, eased over CHOOSER_LENS_TIME) and
// "studio_lens" (STUDIO_FOV, eased alike); the game activates "chooser_lens" or "studio_lens"
// with each question's camera move (its own player's view, any other), "cue_vote" activates
// "vote_lens" as a vote opens, and "round_lens" gives the camera STUDIO_FOV at once as a player
// leaves.
constexpr float STUDIO_FOV = 90.0f;
constexpr float CHOOSER_LENS_TIME = 0.6f;
float chooser_fov(int seats, int in_game);
float vote_fov(int seats);

// The first view of every camera move keeps this far from every figure's upright axis.
constexpr float FIRST_VIEW_MARGIN = 1.5f;

// A panel of a game screen over the studio, in the user interface's 1024 x 768 space, as its
// screen script places it (data/scripts/<screen>.isc; a test holds the two together).
struct screen_panel {
    const char *screen;
    const char *what;
    float left, top, width, height;
};
const std::vector<screen_panel> &screen_panels();
// Those of one screen, in the list's order.
std::vector<screen_panel> panels_of(const char *screen);
// What a moment of a chooser's view wants of the other players in the game.
enum class others_wanted {
    anywhere,    // only the chooser must be seen (his own question in the vote's rounds)
    in_picture,  // each whole in the picture, his head seen and clear of the panels
    whole_apart, // and whole clear of the panels, no figure nearer the camera over what of him
                 // stands above his lectern (one the chooser points at)
};
// A moment a chooser's view serves: the panels the game lays over it once the camera has come to
// him (the question panel, the opponent selector, the vote's card come then) and those that stand
// over it while the camera moves (the ratings, the clock, the prompts); what it wants of the
// others; and the lens the view comes with then. In every moment the chooser's head and
// shoulders are in the picture, clear of the panels.
struct chooser_moment {
    const char *what;
    std::vector<screen_panel> panels, moving;
    others_wanted others;
    float fov;
};
// The moments of the choosers' views in a studio showing `seats` figures, `in_game` of them
// still playing (the final: 8 and 2).
std::vector<chooser_moment> chooser_moments(int seats, int in_game);
// The panel over a player's exit: the prompt that names who leaves.
std::vector<screen_panel> exit_panels();

} // namespace locationgen
