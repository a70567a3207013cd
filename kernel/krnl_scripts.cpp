/*
 * Keeps the table of creator functions and runs .isc scripts into the object tree. Creators sit in
 * a fixed array sorted by strcmp, and find_creator's binary search both looks names up and inserts
 * new ones. create_object builds an object through it. A single scripts_c runner has
 * execute_script open a tokenizer and hand it to parse, which reads include, template and create
 * statements recursively: templates go into m_templates and objects go under the given parent.
 * Parser errors are rethrown as exception_c naming the file, and templates declared outside
 * template mode are dropped when each run ends.
 */
#include "kernel/scripts.h"

#include "basics/Tok.h"
#include "basics/console_log.h"
#include "basics/vaultfile_obj.h"
#include "basics/rect.h"
#include "basics/vec3.h"
#include "kernel/exception.h"
#include "platform/sys/systime.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The name is the caller's pointer, stored as given, so it must outlive the table.
struct creator_entry
{
    const char *name;
    creator_fn creator;
};

// Entries [0, creators_count) stay sorted by strcmp on name; find_creator shifts entries up to
// insert in place.
creator_entry creators[MAX_CREATORS];
int creators_count = 0;

constexpr int name_buffer = 128;
constexpr int include_name_buffer = 256;
constexpr int string_value_buffer = 512;
constexpr size_t max_include_path = 1022;

// Prefixes the tokenizer's position; being a parser_exception_c, it is what execute_script catches
// and wraps with the file name.
[[noreturn]] void parser_error(tok_c &tok, const std::string &what)
{
    ENGINE_THROW(parser_exception_c, tok.position_string() + what);
}

// A quoted string (a value, an include's name). The tokenizer refuses one longer than the buffer
// as if no string came; here that is said as it is, at the string's opening quote.
void read_quoted_string(tok_c &tok, char *text, int size)
{
    tok.skip_space();
    if (tok.peek_char() != '"') {
        tok.read_string(text, size);
        return;
    }
    // Slot 0 marks the opening quote, so the error reports that position rather than where parsing
    // stopped; a 512 buffer gives "at most 510 characters".
    tok.save(0);
    if (!tok.parse_string(text, size)) {
        tok.restore(0);
        ENGINE_THROW(parser_exception_c, tok.position_string() + std::string(": quoted string too long (at most ") +
                                             std::to_string(size - 2) + " characters)");
    }
}

// The folder part of a script's name, separator included ("" when it has none).
std::string script_folder(const char *script_name)
{
    // Sized to the whole name plus terminator; the c_str copy below cuts the string at
    // path_directory's terminator instead of keeping the zero padding.
    std::string folder(std::strlen(script_name) + 1, '\0');
    if (!path_directory(folder.data(), script_name))
        return std::string();
    return folder.c_str();
}

} // namespace

// Binary search over the sorted table, e.g. {"abstract","clock","root"} looking for "camera":
// middle 1 "clock" is greater so high=1, middle 0 "abstract" is less so low=1; not found, and
// low=1 is where "camera" is inserted, shifting clock and root up.
creator_fn find_creator(const char *class_name, creator_fn creator)
{
    int low = 0, high = creators_count;
    while (low < high) {
        int middle = (low + high) / 2;
        int order = std::strcmp(creators[middle].name, class_name);
        if (order == 0)
            return creators[middle].creator;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // With no creator this is a pure lookup; with a full table nothing is inserted and null still
    // comes back.
    if (creator && creators_count < MAX_CREATORS) {
        for (int i = creators_count; i > low; --i)
            creators[i] = creators[i - 1];
        creators[low] = {class_name, creator};
        creators_count++;
    }
    return nullptr;
}

void register_creator(const char *class_name, creator_fn creator)
{
    // Checked before the lookup because find_creator, on a full table, returns null without
    // inserting, which would look like success.
    if (creators_count >= MAX_CREATORS) {
        print_error_text("Too many creators (%i)'\n", creators_count);
        std::exit(1);
    }
    // A non-null result means the name was already present and the new creator was not stored.
    if (find_creator(class_name, creator)) {
        print_error_text("Duplicate classnames '%s'\n", class_name);
        std::exit(1);
    }
}

int creator_count()
{
    return creators_count;
}

abstract_c *create_object(const char *class_name, abstract_c *parent, const attribute_list_c *attributes)
{
    creator_fn creator = find_creator(class_name, nullptr);
    if (!creator)
        ENGINE_THROW(exception_c,
                     std::string("Could not find creator function for classname '") + class_name + "'");
    return creator(parent, attributes);
}

scripts_c *scripts_c::m_singletone = nullptr;

scripts_c::scripts_c()
{
    // Only one runner may exist at a time, because find_template and the abstract_c template
    // constructor reach it through the static pointer.
    if (m_singletone)
        ENGINE_THROW(exception_c, "scripts_c is not unique");
    m_singletone = this;
}

scripts_c::~scripts_c() noexcept(false)
{
    if (!m_singletone) {
        // Throwing while another exception unwinds would end the program, so the error is raised
        // only when none is in flight.
        if (std::uncaught_exceptions() == 0)
            ENGINE_THROW(exception_c, "~scripts_c: m_singletone == NULL");
        return;
    }
    m_templates.clear();
    m_singletone = nullptr;
}

scripts_c *scripts_c::instance()
{
    ENGINE_ASSERT(m_singletone);
    return m_singletone;
}

// Linear search returning the first match; parse refuses duplicate names, so there is at most one.
const scripts_c::template_record *scripts_c::lookup(const char *name) const
{
    for (const auto &record : m_templates)
        if (std::strcmp(record->name.get_const_pchar(), name) == 0)
            return record.get();
    return nullptr;
}

// Static, so it needs a live runner: instance asserts one exists.
const attribute_list_c *scripts_c::find_template(const char *name)
{
    const template_record *record = instance()->lookup(name);
    if (!record)
        ENGINE_THROW(exception_c, std::string("Undeclared template '") + name + "'");
    return &record->attributes;
}

// Declared with abstract_c: an object built from a named template's attributes.
abstract_c::abstract_c(abstract_c *parent, const char *template_name)
    : abstract_c(parent, template_name ? scripts_c::find_template(template_name) : nullptr)
{
}

const attribute_list_c *scripts_c::read_base_template(tok_c &tok) const
{
    if (!tok.accept(":"))
        return nullptr;
    char name[name_buffer];
    tok.read_identifier(name, sizeof name);
    const template_record *record = lookup(name);
    if (!record)
        parser_error(tok, std::string(": undeclared template '") + name + "'");
    return &record->attributes;
}

void scripts_c::remove_local_templates()
{
    // Records flagged 1 are those declared by a run outside template mode.
    std::erase_if(m_templates, [](const std::unique_ptr<template_record> &record) { return record->local == 1; });
}

// The base's attributes are copied in first and the block's items are then set into the same list
// by id.
void scripts_c::parse_attributes(attribute_list_c &list, tok_c &tok, const attribute_list_c *base)
{
    if (base)
        copy_attributes(list, base);
    tok.expect("{");
    for (;;) {
        if (tok.accept("}"))
            return;
        // "type name =", read as scan reads the pattern "@id @id =".
        char type[name_buffer], name[name_buffer];
        tok.read_identifier(type, sizeof type);
        tok.read_identifier(name, sizeof name);
        tok.expect("=");
        uint32_t id = string_to_id(name);
        // Lengths first: most of these comparisons end there, without a call.
        const std::string_view kind(type);
        if (kind == "int") {
            set_attribute_by_id(list, id, value_c(tok.read_int()));
        } else if (kind == "float") {
            set_attribute_by_id(list, id, value_c(tok.read_float()));
        } else if (kind == "string") {
            char text[string_value_buffer];
            read_quoted_string(tok, text, sizeof text);
            set_attribute_by_id(list, id, value_c(text, value_c::STRING));
        } else if (kind == "vec2") {
            set_attribute_by_id(list, id, value_c(tok.read_vec2()));
        } else if (kind == "vec3") {
            set_attribute_by_id(list, id, value_c(tok.read_vec3()));
        } else if (kind == "rect") {
            set_attribute_by_id(list, id, value_c(tok.read_rect()));
        } else {
            // Any other type word stops the script as a parser error, before the value is read.
            parser_error(tok, ": unknown attribute typename");
        }
        tok.expect(";");
    }
}

// Local templates are removed both after a clean run and after a parser error, before the error is
// rethrown.
void scripts_c::execute_script(const char *file_name, abstract_c *parent, int template_mode)
{
    try {
        tok_c tok(file_name);
        parse(tok, file_name, parent, 0, template_mode, 0);
    } catch (const parser_exception_c &e) {
        remove_local_templates();
        ENGINE_THROW(exception_c, std::string("Executing script '") + file_name + "' failed: " + e.get_message());
    }
    remove_local_templates();
}

// depth counts children blocks and include_depth counts nested includes; each has its own limit,
// so neither an include cycle nor deep children exhaust the stack.
void scripts_c::parse(tok_c &tok, const char *script_name, abstract_c *parent, int depth, int template_mode,
                      int include_depth)
{
    char keyword[name_buffer];
    char name[name_buffer];
    for (;;) {
        if (tok.skip_space())
            return;
        // Inside a children block a "}" ends this level without being consumed; the create branch
        // then expects it.
        if (depth > 0) {
            char sym[4];
            if (tok.peek_symbol(sym) && std::strcmp(sym, "}") == 0)
                return;
        }
        tok.read_identifier(keyword, sizeof keyword);

        if (std::strcmp(keyword, "include") == 0) {
            char included[include_name_buffer];
            read_quoted_string(tok, included, sizeof included);
            tok.expect(";");
            // Resolved against the including script's folder: "scripts/init.isc" including
            // "ui.isc" reads "scripts/ui.isc".
            std::string path = script_folder(script_name) + included;
            if (path.size() > max_include_path)
                parser_error(tok, std::string(": too long include name '") + included + "'");
            if (include_depth >= MAX_INCLUDE_DEPTH)
                parser_error(tok, std::string(": includes nested deeper than ") + std::to_string(MAX_INCLUDE_DEPTH) +
                                      " at '" + included + "'");
            tok_c included_tok(path.c_str());
            // The included file builds into the same parent at the same children depth; only
            // include_depth grows.
            parse(included_tok, path.c_str(), parent, depth, template_mode, include_depth + 1);

        } else if (std::strcmp(keyword, "template") == 0) {
            if (depth > 0)
                parser_error(tok, ": Templates cannot be someone's children");
            tok.read_identifier(name, sizeof name);
            if (lookup(name))
                parser_error(tok, std::string(": Duplicate template name '") + name + "'");
            const attribute_list_c *base = read_base_template(tok);
            // The local flag is 0 in template mode, so these templates outlast the run; otherwise
            // it is 1.
            auto record = std::make_unique<template_record>(name, template_mode ? 0 : 1);
            parse_attributes(record->attributes, tok, base);
            // Stored only after its block is parsed, so a template cannot name itself as its base.
            m_templates.push_back(std::move(record));
            tok.expect(";");

        } else if (std::strcmp(keyword, "create") == 0) {
            if (template_mode)
                parser_error(tok, ": Cannot 'create' on template scripts");
            tok.read_identifier(name, sizeof name);
            const attribute_list_c *base = read_base_template(tok);
            attribute_list_c attributes;
            parse_attributes(attributes, tok, base);
            // The object exists before its children are parsed, so they are created with it as
            // their parent.
            abstract_c *object = create_object(name, parent, &attributes);
            char word[name_buffer];
            if (tok.peek_identifier(word, sizeof word) && std::strcmp(word, "children") == 0) {
                tok.read_identifier(word, sizeof word);
                tok.expect(":");
                tok.expect("{");
                if (depth >= MAX_CHILDREN_DEPTH)
                    parser_error(tok, ": children nested deeper than " + std::to_string(MAX_CHILDREN_DEPTH));
                parse(tok, script_name, object, depth + 1, 0, include_depth);
                tok.expect("}");
            }
            tok.expect(";");
            // Sent only after the children block and the closing ";", so each object hears it
            // after all its children.
            object->message(MSG_VAR(creation_finished), 0, nullptr, MSG_ARGS_END);
            report_progress(object);
        }
    }
}

void scripts_c::report_progress(abstract_c *object)
{
    // Throttles the message: with the last send at 10.0 s, an object finished at 10.2 s sends
    // nothing and one at 10.3 s sends.
    const double now = real_seconds();
    if (now - m_progress_at < SCRIPT_PROGRESS_PERIOD)
        return;
    m_progress_at = now;
    abstract_c *top = object;
    // The message goes to the tree's top, not to the parent the script builds into.
    while (top->parent())
        top = top->parent();
    top->message(MSG_VAR(loading_progress), 0, nullptr, MSG_ARGS_END);
}
