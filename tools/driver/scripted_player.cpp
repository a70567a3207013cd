#include "tools/driver/scripted_player.h"

#include <vector>

namespace program_driver {

namespace {

constexpr uint32_t ANSWER_FIELD = 0x222b55; // game_field under the answers
constexpr uint32_t EDIT_CELLS = 0xc0c0e0;   // ui_edit, the cells of an edit field
constexpr uint64_t NO_QUESTION = 1469598103934665603ull;

box control_of(const std::string &scripts, const char *screen, const char *name)
{
    box b;
    control_box(scripts + "/" + screen, name, b);
    return b;
}

// A card of a screen, by strips of its edit fields' cells above their text (the text is centred
// in the field).
card_watch_c card_of(const std::string &scripts, const char *screen)
{
    std::vector<box> cells;
    for (const char *edit : {"player_name_edit", "character_edit", "health_edit"}) {
        const box e = control_of(scripts, screen, edit);
        cells.push_back({e.x + 8, e.y + 1, 40, 5});
    }
    return card_watch_c(cells, EDIT_CELLS);
}

} // namespace

scripted_player_c::scripted_player_c(driver_c &program, std::string scripts)
    : m_program(program), m_scripts(std::move(scripts)), m_field_gap{40, 660, 940, 6},
      m_selector(card_of(m_scripts, "screen_game.isc")), m_vote(card_of(m_scripts, "screen_vote.isc")),
      m_watch(CLICK_TAKEN_WITHIN, [&program] { return program.cpu_seconds(); })
{
    for (int i = 1; i <= 6; ++i)
        control_attribute_box(m_scripts + "/screen_game.isc", "answer_menu", "item_rect_" + std::to_string(i),
                              m_items[i]);
    // The question (or the prompt of a choice) above the answers tells one step from the next,
    // where the answers themselves read alike and change colour when chosen.
    if (!control_attribute_box(m_scripts + "/screen_game.isc", "question_multi_static", "static_rect_1",
                               m_question_text)) {
        // The text has no rectangle of its own in the script (its panel places it): its three
        // lines end a little above the answers.
        const box &first = m_items[1];
        m_question_text = {first.x, first.y - 86, 720, 0};
    }
    m_question_text.h = 3 * 24;
}

box scripted_player_c::control(const char *screen, const char *name) const
{
    return control_of(m_scripts, screen, name);
}

void scripted_player_c::click(const box &b)
{
    // Counted before the click: a program that takes it sends within the click's own pauses.
    m_sent_before_click = sent ? sent() : -1;
    click_aside(m_program, b);
}

uint64_t scripted_player_c::question_of(const shot &s) const
{
    uint64_t seen = NO_QUESTION;
    if (!mostly(s, m_field_gap, ANSWER_FIELD))
        return seen;
    const box &q = m_question_text;
    for (int y = q.y; y < q.y + q.h && y < s.height; ++y)
        for (int x = q.x; x < q.x + q.w && x < s.width; ++x)
            seen = (seen ^ (is_text(s.at(x, y)) ? (uint64_t)(y * 1024 + x) : 0)) * 1099511628211ull;
    return seen;
}

bool scripted_player_c::step()
{
    shot s;
    if (!m_program.grab(s))
        return false;
    int texts[7] = {};
    const int items = mostly(s, m_field_gap, ANSWER_FIELD) ? answers_shown(s, m_items, texts) : 0;
    const uint64_t seen = question_of(s);
    const bool stable = seen == m_last_seen;
    m_last_seen = seen;
    this->seen = "items " + std::to_string(items) + (stable ? " stable" : " changing");
    if (!m_failure.empty())
        return true;
    // Nothing more is done until the last click is seen taken, or lost.
    if (m_watch.waiting()) {
        if (!m_watch.look(s, this->seen)) {
            this->seen += "; " + m_watch.failure();
            ++lost_clicks;
            if (lost_click_fails)
                m_failure = m_watch.failure();
            else if (m_sent_before_click >= 0 && sent() == m_sent_before_click)
                m_failure = m_watch.failure() + "; the PC sent nothing after it: the program lost the click";
            m_watch.clear();
        }
        return true;
    }
    if ((items == 4 || items == 6) && stable && seen != m_acted_on) {
        m_acted_on = seen;
        // The right answer is the long line, a wrong one the shortest; of topics, the first.
        const int pick = items == 4 ? answer_by_length(texts, answers_right) : 1;
        ++(items == 6 ? topics : answers);
        click(m_items[pick]);
        this->seen += ", clicked item " + std::to_string(pick);
        // Taken: the item turns the menu's active colour at the verdict, or the step goes on.
        const box item = m_items[pick];
        m_watch.clicked(std::string(items == 6 ? "topic " : "answer ") + std::to_string(pick) + " in " +
                            m_program.location(),
                        [this, item, seen](const shot &now) {
                            return item_highlighted(now, item) || question_of(now) != seen;
                        });
        return true;
    }
    const auto act = [&](const char *screen, const char *button, int &count, card_watch_c &card) {
        click(control(screen, button));
        ++count;
        this->seen += std::string(", clicked ") + button;
        // Taken: the card closes.
        m_watch.clicked(std::string("\"") + button + "\" on its card in " + m_program.location(),
                        [&card](const shot &now) { return !card.shown(now); });
    };
    if (m_selector.due(s))
        act("screen_game.isc", "select_opponent", opponents, m_selector);
    else if (m_vote.due(s))
        act("screen_vote.isc", "vote_against", votes, m_vote);
    return true;
}

} // namespace program_driver
