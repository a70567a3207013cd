/*
 * Loads a score table from its registry value, changes it and writes it back, one short-lived
 * object per operation. load_table checks the bytes into m_entry_buf and m_entry_nmb, insert, read
 * and set_score act on that buffer, and save_table writes at most SCORE_TABLE_MAX entries back.
 * Where a new or changed entry goes is left to add_new and replace_entry: hiscore_table_c keeps
 * the buffer sorted by score, history_table_c puts the latest first.
 */
#include "scores/score_tables.h"

#include "kernel/assert_quoting.h"
#include "basics/console_log.h"
#include "scores/game_registry.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

int32_t add_scores(int32_t a, int32_t b)
{
    // Sums in 64 bits and clamps: 2,000,000,000 plus 500,000,000 gives 2,147,483,647 instead of
    // wrapping negative.
    const int64_t sum = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

std::vector<uint8_t> score_table_value(const hiscore_entry *entries, int count)
{
    // A negative count is stored as 0; three entries make 4 + 3 * 164 = 496 bytes.
    const int32_t n = std::max(count, 0);
    std::vector<uint8_t> bytes(sizeof n + sizeof(hiscore_entry) * size_t(n));
    std::memcpy(bytes.data(), &n, sizeof n);
    if (n > 0)
        std::memcpy(bytes.data() + sizeof n, entries, sizeof(hiscore_entry) * size_t(n));
    return bytes;
}

score_table_c::score_table_c(abstract_c *parent) : abstract_c(parent), m_entry_nmb(0)
{
}

void score_table_c::on_shutdown()
{
    // Swapping with an empty vector releases the buffer's memory, which clear() would keep.
    std::vector<hiscore_entry>().swap(m_entry_buf);
}

void score_table_c::load_table(const char *value_name)
{
    game_value_state state = GAME_VALUE_MISSING;
    const std::vector<uint8_t> bytes = game_registry_read(value_name, &state);
    m_keep_aside = state == GAME_VALUE_UNREADABLE;
    int32_t count = 0;
    if (bytes.size() >= sizeof count)
        std::memcpy(&count, bytes.data(), sizeof count);
    // Whole entries after the count word: 4 + 3 * 164 + 10 bytes hold 3, so a count of 5 reads 3
    // entries and a count of 2 reads 2.
    const size_t present = bytes.size() >= sizeof count ? (bytes.size() - sizeof count) / sizeof(hiscore_entry) : 0;
    // The count is trusted where the entries are there to back it; a count of none, or a
    // negative one, over entries that are there is the damage, not the entries.
    m_entry_nmb = count > 0 && size_t(count) <= present ? count : int32_t(present);
    // Only a value read as such is checked against the exact size its count gives; a count of 0
    // over two entries reads both yet is damaged.
    if (state == GAME_VALUE_READ && (count < 0 || bytes.size() != sizeof count + sizeof(hiscore_entry) * size_t(count))) {
        // Only the game writes the table, and always whole: its bytes were changed behind its
        // back, so they are kept for whoever wants to mend them.
        m_keep_aside = true;
        print_message("Registry value '%s' is damaged (count %ld in %lu bytes); %d entries read, the value is kept "
                      "aside before it is written again\n",
                      value_name, long(count), static_cast<unsigned long>(bytes.size()), int(m_entry_nmb));
    }
    // Room for one more, so that an insertion never has to grow the block.
    m_entry_buf.reserve(size_t(m_entry_nmb) + 1);
    m_entry_buf.resize(size_t(m_entry_nmb));
    if (m_entry_nmb > 0)
        std::memcpy(m_entry_buf.data(), bytes.data() + sizeof count, sizeof(hiscore_entry) * size_t(m_entry_nmb));
    // Ends every stored name inside its array so find_name's strcmp stays within it.
    for (hiscore_entry &e : m_entry_buf)
        e.m_name[sizeof e.m_name - 1] = '\0';
}

void score_table_c::save_table(const char *value_name)
{
    if (m_entry_nmb == 0)
        return;
    // The scores a table held are kept, if not readable or damaged, rather than lost under the
    // new one.
    if (m_keep_aside && !game_registry_keep_aside(value_name))
        return;
    const std::vector<uint8_t> bytes =
        score_table_value(m_entry_buf.data(), std::min<int32_t>(m_entry_nmb, SCORE_TABLE_MAX));
    game_registry_write(value_name, bytes.data(), bytes.size());
}

int score_table_c::find_name(const char *name) const
{
    for (int i = 0; i < m_entry_nmb; ++i)
        if (std::strcmp(m_entry_buf[size_t(i)].m_name, name) == 0)
            return i;
    return -1;
}

void score_table_c::insert_entry(const hiscore_entry &entry)
{
    hiscore_entry e = entry;
    // Terminates a copy of the caller's name first, so the lookup and the stored entry see the
    // same bytes.
    e.m_name[sizeof e.m_name - 1] = '\0';
    const int pos = find_name(e.m_name);
    if (pos >= 0) {
        replace_entry(pos, e, true);
        return;
    }
    add_new(e);
    // The count rises only after add_new, which sees the old count; a replaced entry keeps the
    // table's size, so that path leaves it.
    ++m_entry_nmb;
}

int32_t score_table_c::remove_matching(int pos, const hiscore_entry &entry)
{
    const hiscore_entry *phe = &entry;
    ENGINE_ASSERT_QUOTING(pos >= 0 && pos < m_entry_nmb && !std::strcmp(phe->m_name, m_entry_buf[size_t(pos)].m_name),
                          "!strcmp(phe->m_name, m_entry_buf[pos].m_name)");
    const int32_t score = m_entry_buf[size_t(pos)].m_score;
    // Erasing shifts later entries up; m_entry_nmb stays, because each caller pushes an entry back
    // at once.
    m_entry_buf.erase(m_entry_buf.begin() + pos);
    return score;
}

void score_table_c::insert(const char *value_name, const hiscore_entry *entry)
{
    load_table(value_name);
    insert_entry(*entry);
    save_table(value_name);
    shutdown_tree();
}

void score_table_c::read(const char *value_name, int max, hiscore_entry *out, int *count)
{
    load_table(value_name);
    // A negative max copies nothing; out needs room for n entries.
    const int n = std::clamp(max, 0, int(m_entry_nmb));
    std::copy_n(m_entry_buf.begin(), n, out);
    *count = n;
    shutdown_tree();
}

void score_table_c::set_score(const char *value_name, const char *name, int score)
{
    load_table(value_name);
    const int pos = find_name(name);
    if (pos >= 0) {
        hiscore_entry e = m_entry_buf[size_t(pos)];
        e.m_score = score;
        // add false: the score replaces the old one instead of adding, and only a found name leads
        // to a write.
        replace_entry(pos, e, false);
        save_table(value_name);
    }
    shutdown_tree();
}

hiscore_table_c::hiscore_table_c(abstract_c *parent, const char *value_name, const hiscore_entry *entry)
    : score_table_c(parent)
{
    insert(value_name, entry);
}

hiscore_table_c::hiscore_table_c(abstract_c *parent, const char *value_name, int max, hiscore_entry *out, int *count)
    : score_table_c(parent)
{
    read(value_name, max, out, count);
}

hiscore_table_c::hiscore_table_c(abstract_c *parent, const char *value_name, const char *name, int score)
    : score_table_c(parent)
{
    set_score(value_name, name, score);
}

void hiscore_table_c::rise(int pos)
{
    // Stops at an equal score, so an entry ends below its equals: 90, 70, 70 with 80 pushed last
    // swaps twice to 90, 80, 70, 70.
    for (; pos > 0 && m_entry_buf[size_t(pos) - 1].m_score < m_entry_buf[size_t(pos)].m_score; --pos)
        std::swap(m_entry_buf[size_t(pos) - 1], m_entry_buf[size_t(pos)]);
}

void hiscore_table_c::add_new(const hiscore_entry &entry)
{
    m_entry_buf.push_back(entry);
    rise(int(m_entry_buf.size()) - 1);
}

void hiscore_table_c::replace_entry(int pos, const hiscore_entry &entry, bool add)
{
    const int32_t old = remove_matching(pos, entry);
    // Pushed at the end and risen, the changed entry lands below every equal score whether its
    // score went up or down.
    m_entry_buf.push_back(entry);
    m_entry_buf.back().m_score = add ? add_scores(entry.m_score, old) : entry.m_score;
    rise(int(m_entry_buf.size()) - 1);
}

history_table_c::history_table_c(abstract_c *parent, const char *value_name, const hiscore_entry *entry)
    : score_table_c(parent)
{
    insert(value_name, entry);
}

history_table_c::history_table_c(abstract_c *parent, const char *value_name, int max, hiscore_entry *out, int *count)
    : score_table_c(parent)
{
    read(value_name, max, out, count);
}

history_table_c::history_table_c(abstract_c *parent, const char *value_name, const char *name, int score)
    : score_table_c(parent)
{
    set_score(value_name, name, score);
}

void history_table_c::add_new(const hiscore_entry &entry)
{
    m_entry_buf.insert(m_entry_buf.begin(), entry);
}

void history_table_c::replace_entry(int pos, const hiscore_entry &entry, bool add)
{
    const int32_t old = remove_matching(pos, entry);
    // The changed entry leaves its place and goes to the top, as the most recent.
    m_entry_buf.insert(m_entry_buf.begin(), entry);
    m_entry_buf.front().m_score = add ? add_scores(entry.m_score, old) : entry.m_score;
}
